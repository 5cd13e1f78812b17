// Program (fxp) and bank (fxb) files: the format reader, a file it accepts written again and
// read back, and the file loaded into the programs of a running plug-in's top container as
// its program menu loads one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "document/cug_with_patches.h"
#include "fuzz/fuzz_plugin_instance.h"
#include "platform/fx_file.h"
#include "plugin/shell_container.h"
#include "plugin/vl_vst.h"

namespace {

constexpr int32_t kBlock = 64;
std::unique_ptr<fuzz::PluginInstance> g_plugin;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_messages();
    g_plugin = fuzz::start_demo("Programs", kBlock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vl::FxFile file;
    std::string error;
    if (vl::parse_fx_file(data, size, file, error)) {
        const std::vector<uint8_t> again = vl::encode_fx_file(file);
        vl::FxFile reread;
        if (!vl::parse_fx_file(again.data(), again.size(), reread, error))
            __builtin_trap();  // what the writer writes, the reader must read
    }

    auto* top =
        dynamic_cast<CUG_with_patches*>(&g_plugin->Plugin()->TopContainer()->DocumentObject());
    if (top == nullptr)
        __builtin_trap();
    const std::string path = fuzz::scratch_folder() + "/input.fxb";
    fuzz::write_file(path, {data, size});
    for (const bool is_program : {true, false})
        top->LoadProgramFile(is_program, path);
    g_plugin->Render(kBlock, {{0, 0x90, 60, 100}});
    g_plugin->Render(kBlock, {{0, 0x80, 60, 0}});
    return 0;
}
