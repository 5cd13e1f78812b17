/*
 * Decides who answers when a wave unit needs a file: the installed locator if there is one, else
 * the audio master's path completion with a plain disk file.
 */
#include "modules/signal/wave_file/wave_file_locator.h"

#include <atomic>

#include "engine/vl_audio_master.h"

namespace {

std::atomic<wave_file_locator*> installed{nullptr};

}  // namespace

// The release store pairs with the acquire loads below, so a thread that sees the pointer also
// sees the locator's finished construction.
void set_wave_file_locator(wave_file_locator* locator) {
    installed.store(locator, std::memory_order_release);
}

std::unique_ptr<RiffInput> open_wave_for_reading(const VlAudioMaster* master, std::string_view name,
                                                 std::string_view extension) {
    if (wave_file_locator* locator = installed.load(std::memory_order_acquire))
        return locator->open_for_reading(name, extension);
    // Without a master the name is used as given and the extension is ignored.
    const std::string path =
        master != nullptr ? master->ResolveFilePath(name, extension) : std::string(name);
    return RiffDiskInput::open(path);
}

std::string wave_path_for_writing(const VlAudioMaster* master, std::string_view name,
                                  std::string_view extension) {
    if (wave_file_locator* locator = installed.load(std::memory_order_acquire))
        return locator->path_for_writing(name, extension);
    return master != nullptr ? master->ResolveFilePath(name, extension) : std::string(name);
}
