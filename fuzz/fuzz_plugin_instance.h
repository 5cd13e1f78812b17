// A plug-in instance made in process the way the library's entry makes it (the project read
// from the data file beside the library path, the plug-in's own services and engine builder),
// driven through its AEffect record as a host drives it. The fuzz targets share it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/vst2/aeffect.h"

class VlVst;

namespace fuzz {

// One scratch folder per process, made on first use, removed at exit.
const std::string& scratch_folder();
void write_file(const std::string& path, std::span<const uint8_t> bytes);
// Messages are kept but not echoed to stderr, so that the fuzzer's own output stays readable.
void quiet_messages();

struct MidiNote {
    int32_t delta_frames;
    uint8_t status, data1, data2;
};

class PluginInstance {
public:
    // Writes the project as "<name>.dat" and starts the plug-in of "<name>.so" on it; Effect()
    // is none when the plug-in refused to start.
    PluginInstance(std::span<const uint8_t> project, const std::string& name);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    vl::AEffect* Effect() const { return effect_; }
    VlVst* Plugin() const { return plugin_; }
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f);
    void Resume(float rate_hz, int32_t block_frames);
    void Suspend();
    // One host block through processReplacing, with these events before it.
    void Render(int32_t frames, const std::vector<MidiNote>& notes = {});
    // The plug-in's chunk (bank, or the current program), copied.
    std::vector<uint8_t> Chunk(bool program);
    intptr_t SetChunk(std::vector<uint8_t> bytes, bool program);

private:
    VlVst* plugin_ = nullptr;
    vl::AEffect* effect_ = nullptr;
    std::vector<std::vector<float>> inputs_, outputs_;
};

// The demo synth's project, as tools/make_demo_project writes it.
std::vector<uint8_t> demo_project();
// A plug-in on the demo project, resumed at 44.1 kHz; the process stops when it does not
// start (the targets that need it have nothing to test then).
std::unique_ptr<PluginInstance> start_demo(const std::string& name, int32_t block_frames);

}  // namespace fuzz
