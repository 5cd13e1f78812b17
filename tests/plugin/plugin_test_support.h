// Shared by the plug-in tests: a scratch folder, files, the built programs and libraries, and
// interim projects made to order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/interim_container.h"
#include "plugin/interim_parameter.h"
#include "plugin/interim_project.h"
#include "plugin/project_header.h"

namespace plugin_test {

class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);
std::string built(const std::string& relative);  // a file of the build tree
int run_program(const std::string& command, std::string* output = nullptr);

// A root with one top container of that many audio plugs, MIDI both ways, two parameters
// ("Cutoff" automatable, "Mode" not), named programs and a "Patch Select".
std::unique_ptr<InterimContainer> make_project_root(int inputs = 2, int outputs = 2,
                                                    bool midi = true, bool patch_select = true);
ProjectSettings make_settings();
std::vector<uint8_t> make_project_bytes(int inputs = 2, int outputs = 2, bool midi = true,
                                        bool patch_select = true,
                                        int32_t version = vl::Archive::kCurrentFileVersion);

}  // namespace plugin_test
