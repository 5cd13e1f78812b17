// How the wave units reach the files a project names. The application installs a locator that
// knows the module registry (files on disk in the data folder, then files embedded in the
// project); without one, names are completed by the audio master and read from disk.
// Installed once before any engine runs; called only on non-audio threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/riff_chunk_reader.h"

class VlAudioMaster;

class wave_file_locator {
public:
    virtual ~wave_file_locator() = default;
    // The file to read: on disk, else an embedded file of that name; none when neither exists.
    virtual std::unique_ptr<RiffInput> open_for_reading(std::string_view name,
                                                        std::string_view extension) = 0;
    // The full path of a file to create.
    virtual std::string path_for_writing(std::string_view name, std::string_view extension) = 0;
};

// Process-wide; none restores the default. The locator must outlive every engine.
void set_wave_file_locator(wave_file_locator* locator);

// The installed locator's answers, or the audio master's path completion (ResolveFilePath) and
// a disk file.
std::unique_ptr<RiffInput> open_wave_for_reading(const VlAudioMaster* master, std::string_view name,
                                                 std::string_view extension);
std::string wave_path_for_writing(const VlAudioMaster* master, std::string_view name,
                                  std::string_view extension);

// A RiffInput that owns the file object it reads (the registry hands out files its caller owns).
template <class File>
class owning_riff_input : public RiffFileInput<File> {
public:
    explicit owning_riff_input(std::unique_ptr<File> file)
        : RiffFileInput<File>(*file), file_(std::move(file)) {}

private:
    std::unique_ptr<File> file_;
};

// The locator over the module registry, for the application to install:
//     static registry_wave_file_locator<Module_Registry> locator(registry);
//     set_wave_file_locator(&locator);
// Reading opens the registry's file (disk first, then the project's embedded files); writing
// completes the name with the registry's path rule. A template, so this library needs no link
// to the document model.
template <class Registry>
class registry_wave_file_locator : public wave_file_locator {
public:
    explicit registry_wave_file_locator(Registry& registry) : registry_(registry) {}

    std::unique_ptr<RiffInput> open_for_reading(std::string_view name,
                                                std::string_view extension) override {
        auto file = registry_.OpenFile(name, extension);
        if (!file)
            return nullptr;
        using File = typename decltype(file)::element_type;
        return std::make_unique<owning_riff_input<File>>(std::move(file));
    }
    std::string path_for_writing(std::string_view name, std::string_view extension) override {
        return registry_.DefaultPath(name, extension);
    }

private:
    Registry& registry_;
};
