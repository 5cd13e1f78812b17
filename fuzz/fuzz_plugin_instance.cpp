/*
 * Plays the part of a plug-in host inside the fuzzer's process. The constructor writes a project
 * into the scratch folder and makes the plug-in on it; after that nearly all control goes through
 * the effect record, as opcodes sent by Dispatch and audio blocks sent by Render. A caller checks
 * Effect() first, calls Resume before rendering, and may then mix Render, Chunk and SetChunk
 * freely; destruction sends the close request. The scratch folder and the message sink are shared
 * by all instances in the process.
 */
#include "fuzz/fuzz_plugin_instance.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/message_sink.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst2/vst_events.h"
#include "plugin/document_engine_builder.h"
#include "plugin/document_project_services.h"
#include "plugin/vl_vst.h"
#include "tools/make_demo_project/demo_project.h"

namespace fuzz {

namespace {

// Only the version question gets a real answer; every other request from the plug-in is answered
// with 0.
intptr_t host_callback(vl::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vl::HOST_VERSION ? vl::kVstVersion : 0;
}

class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable string; the
        // result points into it and is copied to path_ before it goes away.
        std::string pattern = std::filesystem::temp_directory_path().string() + "/vl_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern.data());
        path_ = made != nullptr ? made : "/tmp";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // /tmp is the fallback when no folder could be made. It is shared with other programs, so
        // it must not be removed.
        if (path_ != "/tmp")
            std::filesystem::remove_all(path_, ignored);
    }
    std::string path_;
};

// Room for a MIDI event list of this many events.
constexpr int32_t kMaxEvents = 16;

// The plug-in receives this through a void pointer and reads it as the VST 2 event list, so the
// order and types of the members are fixed: count, reserved word, then the pointers.
struct EventList {
    int32_t numEvents = 0;
    intptr_t reserved = 0;
    vl::VstEvent* events[kMaxEvents] = {};
};

}  // namespace

const std::string& scratch_folder() {
    static const ScratchFolder folder;
    return folder.path_;
}

void write_file(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void quiet_messages() {
    vl::MessageSink::instance().set_echo(false);
}

PluginInstance::PluginInstance(std::span<const uint8_t> project, const std::string& name) {
    const std::string folder = scratch_folder() + "/";
    const std::string library = folder + name + ".so";
    // The data file must be in place before make_vl_vst runs. Nothing is written at the library
    // path; it only tells the services and the setup where the plug-in would be.
    write_file(folder + name + ".dat", project);
    VlVstSetup setup;
    setup.services = std::make_unique<DocumentProjectServices>(folder, library);
    setup.builder = std::make_unique<DocumentEngineBuilder>();
    setup.module_path = library;
    vl::AudioEffect* made = make_vl_vst(&host_callback, std::move(setup));
    plugin_ = static_cast<VlVst*>(made);
    effect_ = made != nullptr ? made->getAeffect() : nullptr;
    vl::MessageSink::instance().clear();
}

// There is no delete here: by VST 2 convention the close request ends the effect's life, so
// neither pointer may be used after it.
PluginInstance::~PluginInstance() {
    if (effect_ != nullptr)
        Dispatch(vl::PLUG_CLOSE);
}

intptr_t PluginInstance::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

// Rate and block size go in while processing is still off, so that switching it on finds both set.
void PluginInstance::Resume(float rate_hz, int32_t block_frames) {
    Dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, rate_hz);
    Dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, block_frames);
    Dispatch(vl::PLUG_MAINS_CHANGED, 0, 1);
}

void PluginInstance::Suspend() {
    Dispatch(vl::PLUG_MAINS_CHANGED, 0, 0);
}

void PluginInstance::Render(int32_t frames, const std::vector<MidiNote>& notes) {
    const auto channels = [frames](std::vector<std::vector<float>>& buffers, int32_t count) {
        buffers.resize(static_cast<size_t>(std::max(count, 0)));
        // Each block starts with a constant 0.25 in the inputs, and in the outputs too, rather
        // than silence.
        for (std::vector<float>& buffer : buffers)
            buffer.assign(static_cast<size_t>(frames), 0.25f);
    };
    channels(inputs_, effect_->numInputs);
    channels(outputs_, effect_->numOutputs);
    std::vector<float*> in, out;
    for (std::vector<float>& buffer : inputs_)
        in.push_back(buffer.data());
    for (std::vector<float>& buffer : outputs_)
        out.push_back(buffer.data());

    // The list holds pointers to these records, so both stay alive until processReplacing has
    // returned. Events past the sixteenth are dropped.
    vl::VstMidiEvent records[kMaxEvents] = {};
    EventList list;
    for (const MidiNote& note : notes) {
        if (list.numEvents == kMaxEvents)
            break;
        vl::VstMidiEvent& record = records[list.numEvents];
        record.type = vl::VST_EVENT_MIDI;
        record.byteSize = vl::kVstMidiEventByteSize;
        record.deltaFrames = note.delta_frames;
        record.midiData[0] = static_cast<char>(note.status);
        record.midiData[1] = static_cast<char>(note.data1);
        record.midiData[2] = static_cast<char>(note.data2);
        list.events[list.numEvents++] = reinterpret_cast<vl::VstEvent*>(&record);
    }
    if (list.numEvents > 0)
        Dispatch(vl::PLUG_PROCESS_EVENTS, 0, 0, &list);
    effect_->processReplacing(effect_, in.data(), out.data(), frames);
}

std::vector<uint8_t> PluginInstance::Chunk(bool program) {
    void* data = nullptr;
    const intptr_t size = Dispatch(vl::PLUG_GET_CHUNK, program ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    // This memory belongs to the plug-in, hence the copy: the result can be handed back to
    // SetChunk whatever the plug-in does with its own buffer.
    const auto* bytes = static_cast<const uint8_t*>(data);
    return {bytes, bytes + size};
}

intptr_t PluginInstance::SetChunk(std::vector<uint8_t> bytes, bool program) {
    return Dispatch(vl::PLUG_SET_CHUNK, program ? 1 : 0, static_cast<intptr_t>(bytes.size()),
                    bytes.empty() ? nullptr : bytes.data());
}

std::vector<uint8_t> demo_project() {
    const DocumentProjectServices services("", "");
    return demo::demo_project_bytes(services.Registry());
}

std::unique_ptr<PluginInstance> start_demo(const std::string& name, int32_t block_frames) {
    auto plugin = std::make_unique<PluginInstance>(demo_project(), name);
    if (plugin->Effect() == nullptr) {
        std::fprintf(stderr, "the demo project does not start\n");
        std::abort();
    }
    plugin->Resume(44100.f, block_frames);
    return plugin;
}

}  // namespace fuzz
