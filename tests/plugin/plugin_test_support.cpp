#include "plugin_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace plugin_test {

Scratch::Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vl-plugin-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path_ = pattern;
}

Scratch::~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string built(const std::string& relative) {
    return std::string(VELOSTRUM_BINARY_DIR) + "/" + relative;
}

int run_program(const std::string& command, std::string* output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<InterimContainer> make_project_root(int inputs, int outputs, bool midi,
                                                    bool patch_select) {
    auto root = std::make_unique<InterimContainer>();
    root->SetTitle("Main");
    auto top = std::make_unique<InterimContainer>();
    top->SetTitle("Synth Container With A Title Longer Than Thirty-One");
    top->SetAudioPlugs(inputs, outputs);
    top->SetMidiPlugs(midi, midi);
    top->SetPatchSelect(patch_select);
    top->SetProgramNameAt(0, "Init");
    top->SetProgramNameAt(1, "A program name longer than twenty-four letters");
    auto& cutoff = top->AddParameter(std::make_unique<InterimParameter>(
        "Cutoff frequency of the big ladder filter", true, "volts"));
    auto& mode = top->AddParameter(std::make_unique<InterimParameter>("Mode", false));
    for (int p = 0; p < InterimParameter::kProgramSlots; ++p) {
        cutoff.SetValueOf(p, p == 1 ? "7.5" : "2.5");
        mode.SetValueOf(p, "5");
    }
    top->AddParameter(std::make_unique<InterimParameter>("Attack", true));
    root->AddChildContainer(std::move(top));
    return root;
}

ProjectSettings make_settings() {
    ProjectSettings s;
    s.header_text = "header";
    s.flag1 = true;
    s.editable = true;
    s.copy_plugin_before_load = true;
    s.id_text = "VLts";
    s.text2 = "second";
    s.flag3 = true;
    s.about_text = "About this patch";
    s.can_mono = false;
    s.panel_width = 640;
    s.panel_height = 480;
    s.plugin_flags = kPluginFlagSynth | kPluginFlagStereoOutputs;
    s.program_count = 32;
    s.vendor_text = "A vendor whose name runs on far beyond sixty-three characters in all";
    s.text4 = "fourth";
    s.product_text = "Test Product";
    s.skins_stored = 0;
    return s;
}

std::vector<uint8_t> make_project_bytes(int inputs, int outputs, bool midi, bool patch_select,
                                        int32_t version) {
    auto root = make_project_root(inputs, outputs, midi, patch_select);
    return write_interim_project(make_settings(), *root, version);
}

}  // namespace plugin_test
