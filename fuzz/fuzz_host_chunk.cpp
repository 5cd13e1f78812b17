// Host chunks into a running plug-in: the demo synth, resumed once, gets each input as a bank
// chunk or a program chunk (the first byte chooses) while notes play, then gives its own
// chunk back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_plugin_instance.h"

namespace {

constexpr int32_t kBlock = 128;
std::unique_ptr<fuzz::PluginInstance> g_plugin;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_messages();
    g_plugin = fuzz::start_demo("Chunk", kBlock);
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
