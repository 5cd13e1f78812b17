/*
 * Scripts a VST 2 plug-in inside the test program: the entry function fills an AEffect from the
 * settings in one static ScriptedPlugin, and the callbacks it installs read that object and record
 * in it what the host did. They find the object through g_plugin, which the entry sets, so none of
 * them may run before a load. Audio, parameter and dispatcher calls come in from the host, and a
 * process call can call back out to ask for the time and to send MIDI.
 */
#include "vst_unit_rig.h"

#include <cstring>
#include <stdexcept>

#include "platform/vst2/opcodes.h"
#include "platform/vst2/vst_records.h"

namespace vst_rig {

namespace {

ScriptedPlugin* g_plugin = nullptr;

// Writes up to max_chars characters and then a terminator, so ptr needs room for max_chars + 1
// bytes. With a limit of 24, a 30-character name arrives as its first 24 characters and a zero at
// index 24. A null ptr is ignored.
void copy_text(void* ptr, const std::string& text, size_t max_chars) {
    if (ptr == nullptr)
        return;
    const size_t n = std::min(text.size(), max_chars);
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = '\0';
}

// Sends the scripted events to the host in one list. The vector is copied first, so the pointers
// in the list refer to this call's own events and not to the script. List and events live on this
// stack frame and are valid only until the host callback returns.
void send_back(ScriptedPlugin& p) {
    if (p.host == nullptr || (p.send_back.empty() && !p.send_sysex))
        return;
    std::vector<vl::VstMidiEvent> events = p.send_back;
    vl::VstMidiEvent sysex{};
    sysex.type = 6;  // a system-exclusive event
    sysex.byteSize = 24;
    sysex.midiData[0] = static_cast<char>(0xF0);
    // The slots start in head and run on into more, which gives the list room for pointers past
    // those head declares.
    struct Block {
        vl::VstEvents head;
        vl::VstEvent* more[64];
    } block{};
    vl::VstEvent** slots = vl::vst_event_slots(&block.head);
    int32_t n = 0;
    if (p.send_sysex)
        slots[n++] = reinterpret_cast<vl::VstEvent*>(&sysex);
    for (vl::VstMidiEvent& event : events)
        slots[n++] = reinterpret_cast<vl::VstEvent*>(&event);
    block.head.numEvents = n;
    p.host(&p.effect, vl::HOST_PROCESS_EVENTS, 0, 0, &block.head, 0.0f);
}

void process_common(vl::AEffect*, float** inputs, float** outputs, int32_t frames, bool add) {
    ScriptedPlugin& p = *g_plugin;
    // Throwing before anything is recorded means a failed call leaves no entry in process_frames
    // or process_replacing.
    if (p.throw_in_process)
        throw std::runtime_error("scripted failure");
    p.process_frames.push_back(frames);
    if (p.ask_time && p.host != nullptr) {
        const auto* info = reinterpret_cast<const vl::VstTimeInfo*>(
            p.host(&p.effect, vl::HOST_GET_TIME, 0, 0, nullptr, 0.0f));
        p.sample_positions.push_back(info != nullptr ? info->samplePos : -1.0);
    }
    p.process_replacing.push_back(!add);
    for (int32_t c = 0; c < p.outputs; ++c) {
        for (int32_t i = 0; i < frames; ++i) {
            // An output with no matching input is fed silence: with 2 inputs, output 2 writes 0 x
            // 2 + 2 / 4 = 0.5.
            const float in = c < p.inputs ? inputs[c][i] : 0.0f;
            const float value = ScriptedPlugin::Output(in, c);
            if (add || p.accumulating_adds_into_replacing)
                outputs[c][i] += value;
            else
                outputs[c][i] = value;
        }
    }
    send_back(p);
}

void process_replacing(vl::AEffect* e, float** in, float** out, int32_t frames) {
    process_common(e, in, out, frames, false);
}
void process_adding(vl::AEffect* e, float** in, float** out, int32_t frames) {
    process_common(e, in, out, frames, true);
}
void set_parameter(vl::AEffect*, int32_t index, float value) {
    if (index >= 0 && static_cast<size_t>(index) < g_plugin->values.size())
        g_plugin->values[static_cast<size_t>(index)] = value;
}
float get_parameter(vl::AEffect*, int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < g_plugin->values.size())
        return g_plugin->values[static_cast<size_t>(index)];
    return 0;
}

intptr_t dispatch(vl::AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                  float opt) {
    ScriptedPlugin& p = *g_plugin;
    switch (opcode) {
        case vl::PLUG_GET_PROGRAM:
            return p.current_program;
        case vl::PLUG_SET_PROGRAM:
            if (value >= 0 && value < p.programs)
                p.current_program = static_cast<int>(value);
            return 0;
        case vl::PLUG_GET_PROGRAM_NAME:
            copy_text(ptr, p.program_names[static_cast<size_t>(p.current_program)], 24);
            return 0;
        case vl::PLUG_SET_PROGRAM_NAME:
            p.program_names[static_cast<size_t>(p.current_program)] =
                std::string(static_cast<const char*>(ptr));
            return 0;
        case vl::PLUG_GET_PARAM_NAME:
            if (index >= 0 && static_cast<size_t>(index) < p.param_names.size())
                copy_text(ptr, p.param_names[static_cast<size_t>(index)], 30);
            return 0;
        case vl::PLUG_GET_PARAM_DISPLAY:
            // The value is shown as a whole percentage with the fraction cut off: the starting
            // value 0.5 gives "50".
            copy_text(ptr, std::to_string(static_cast<int>(get_parameter(nullptr, index) * 100)),
                      30);
            return 0;
        case vl::PLUG_GET_PARAM_LABEL:
            copy_text(ptr, "%", 30);
            return 0;
        case vl::PLUG_CAN_BE_AUTOMATED:
            return index != 3 ? 1 : 0;
        case vl::PLUG_GET_VST_VERSION:
            return 2400;
        case vl::PLUG_GET_EFFECT_NAME:
            copy_text(ptr, p.name, 60);
            return 1;
        case vl::PLUG_SET_SAMPLE_RATE:
            p.sample_rate = opt;
            return 0;
        case vl::PLUG_SET_BLOCK_SIZE:
            p.block_size = static_cast<int32_t>(value);
            return 0;
        case vl::PLUG_MAINS_CHANGED:
            (value != 0 ? p.resumes : p.suspends) += 1;
            return 0;
        case vl::PLUG_PROCESS_EVENTS: {
            const auto* events = static_cast<const vl::VstEvents*>(ptr);
            const vl::VstEvent* const* slots = vl::vst_event_slots(events);
            for (int32_t i = 0; i < events->numEvents; ++i) {
                const auto* m = reinterpret_cast<const vl::VstMidiEvent*>(slots[i]);
                p.received.push_back({m->deltaFrames, static_cast<uint8_t>(m->midiData[0]),
                                      static_cast<uint8_t>(m->midiData[1]),
                                      static_cast<uint8_t>(m->midiData[2])});
            }
            return 1;
        }
        case vl::PLUG_GET_CHUNK:
            if (!p.chunks)
                return 0;
            // The chunk is the raw bytes of the values, so 4 parameters make 16 bytes. The copy is
            // held in p.chunk, which keeps the pointer given to the host valid until the next
            // request or a reset.
            p.chunk.assign(reinterpret_cast<const uint8_t*>(p.values.data()),
                           reinterpret_cast<const uint8_t*>(p.values.data() + p.values.size()));
            *static_cast<void**>(ptr) = p.chunk.data();
            return static_cast<intptr_t>(p.chunk.size());
        case vl::PLUG_SET_CHUNK:
            // Only a chunk of exactly the current size is taken, which keeps the copy inside
            // values.
            if (!p.chunks || value != static_cast<intptr_t>(p.values.size() * sizeof(float)))
                return 0;
            std::memcpy(p.values.data(), ptr, static_cast<size_t>(value));
            return 1;
        case vl::PLUG_CAN_DO:
            return p.sends_midi && std::string(static_cast<const char*>(ptr)) == "sendVstMidiEvent"
                       ? 1
                       : -1;
        default:
            return 0;
    }
}

}  // namespace

ScriptedPlugin& scripted() {
    static ScriptedPlugin plugin;
    return plugin;
}

void reset_scripted() {
    // The object is assigned over in place, so its address stays the same and g_plugin still
    // points to it.
    scripted() = ScriptedPlugin{};
}

vl::AEffect* scripted_entry(vl::HostCallback host) {
    ScriptedPlugin& p = scripted();
    g_plugin = &p;
    p.host = host;
    // Values and program names start afresh at each load, while the recorded calls and
    // current_program carry over until reset_scripted.
    p.values.assign(static_cast<size_t>(p.params), 0.5f);
    p.program_names.clear();
    for (int32_t i = 0; i < p.programs; ++i)
        p.program_names.push_back("Program " + std::to_string(i + 1));
    p.effect = vl::AEffect{};
    p.effect.magic = vl::kEffectMagic;
    p.effect.dispatcher = &dispatch;
    p.effect.process = &process_adding;
    p.effect.processReplacing = &process_replacing;
    p.effect.setParameter = &set_parameter;
    p.effect.getParameter = &get_parameter;
    p.effect.numPrograms = p.programs;
    p.effect.numParams = p.params;
    p.effect.numInputs = p.inputs;
    p.effect.numOutputs = p.outputs;
    p.effect.flags = (p.can_replace ? vl::EFFECT_CAN_REPLACE : 0) |
                     (p.chunks ? vl::EFFECT_PROGRAMS_ARE_CHUNKS : 0);
    p.effect.uniqueID = p.unique_id;
    p.effect.version = 7;
    return &p.effect;
}

}  // namespace vst_rig
