// A project file as the plug-in reads it beside its library: start-up, the engine built at
// resume, a note and a few blocks, the bank chunk and the program chunk read and put back, and
// a suspend.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_plugin_instance.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_messages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PluginInstance plugin({data, size}, "Project");
    if (plugin.Effect() == nullptr)
        return 0;
    constexpr int32_t kBlock = 64;
    plugin.Resume(44100.f, kBlock);
    plugin.Render(kBlock, {{0, 0x90, 60, 100}, {17, 0xB0, 1, 64}});
    for (int i = 0; i < 3; ++i)
        plugin.Render(kBlock);
    plugin.Render(kBlock, {{5, 0x80, 60, 0}});
    for (const bool program : {false, true})
        plugin.SetChunk(plugin.Chunk(program), program);
    plugin.Render(kBlock);
    plugin.Suspend();
    return 0;
}
