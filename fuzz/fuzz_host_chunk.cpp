// Host chunks into a running plug-in: the demo synth, resumed once, gets each input as a bank
// chunk or a program chunk (the first byte chooses) while notes play, then gives its own
// chunk back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_plugin_instance.h"
#include "plugin/document_project_services.h"
#include "tools/make_demo_project/demo_project.h"

namespace {

constexpr int32_t kBlock = 128;
std::unique_ptr<fuzz::PluginInstance> g_plugin;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_messages();
    std::vector<uint8_t> project;
    {
        const DocumentProjectServices services("", "");
        project = demo::demo_project_bytes(services.Registry());
    }
    g_plugin = std::make_unique<fuzz::PluginInstance>(project, "Chunk");
    if (g_plugin->Effect() == nullptr)
        __builtin_trap();  // the demo project itself must start
    g_plugin->Resume(44100.f, kBlock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool program = (data[0] & 1) != 0;
    g_plugin->Render(kBlock, {{3, 0x90, 64, 90}});
    g_plugin->SetChunk(std::vector<uint8_t>(data + 1, data + size), program);
    g_plugin->Render(kBlock, {{0, 0x80, 64, 0}});
    g_plugin->Chunk(program);
    return 0;
}
