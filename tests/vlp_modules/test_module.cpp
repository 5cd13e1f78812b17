// The module library the hosting and plug-in tests load: "Signal Out" is "Signal In" times
// "Gain" (2 unless set), every MIDI message on "MIDI In" and "MIDI In 2" leaves "MIDI Out" a
// fifth higher with the same time, and "Label" is a text input. Everything the host sends is
// written down in a state record the tests read through the export vlp_test_state;
// vlp_test_set_mode makes the library answer as faulty libraries do.
#include <cstdint>
#include <cstring>

#include "hosting/vlp_format.h"
#include "vlp_modules/test_module_state.h"

namespace {

VlpTestState g_state;
// What a library of some other format might hand back: no magic of ours.
VlpDescriptor g_foreign{0x12345678, nullptr, {}, nullptr, {}, nullptr};

// One call of the entry allocates this and VLP_OP_CLOSE deletes it. describe_pin hands the
// addresses of signal_in, signal_out, gain and label to the host, so the object must not move
// while it lives.
struct Instance {
    VlpDescriptor descriptor;  // first, so that the descriptor's address is the instance's
    VlpHostCallback host = nullptr;
    float* signal_in = nullptr;
    float* signal_out = nullptr;
    float gain = 2.0f;
    const char* label = nullptr;
    // The value of g_state.mains when this instance was made, so the first one after a reset is 1.
    // Calls that returned no instance are counted too.
    int number = 0;
};

constexpr int kPins = 7;
constexpr int kPinSignalIn = 0;
constexpr int kPinSignalOut = 1;
constexpr int kPinGain = 2;
constexpr int kPinMidiIn = 3;
constexpr int kPinMidiOut = 4;
constexpr int kPinLabel = 5;
constexpr int kPinSecondMidiIn = 6;
// Seven semitones, moved to the second byte of a packed MIDI message, where the note number sits.
// Note 60 with velocity 100, 0x643C90, becomes 0x644390, which is note 67.
constexpr uint32_t kFifth = 7 << 8;

Instance* instance_of(VlpDescriptor* descriptor) {
    return reinterpret_cast<Instance*>(descriptor);
}

void remember_event(const VlpEventRecord& record) {
    // The count goes on when the array is full and only the storing stops: after 300 events
    // event_count is 300 and the first 256 are kept. A reader must cap its index.
    const int n = g_state.event_count++;
    if (n < VlpTestState::kEvents)
        g_state.events[n] = record;
}

int32_t describe_pin(Instance& self, int32_t index, VlpPinRecord& pin) {
    const int mode = g_state.mode;
    // With 100000 pins, the numbers 7 to 99999 reach the default case below, and each describes
    // one more input on the same gain field.
    const int pins = mode == kVlpTestTooManyPins ? 100000 : kPins;
    if (index >= pins)
        return 0;
    switch (index) {
        case kPinSignalIn:
            pin = {&self.signal_in, VLP_DR_IN, VLP_DT_AUDIO, "Signal In", "0", "", 0, 0};
            break;
        case kPinSignalOut:
            pin = {&self.signal_out, VLP_DR_OUT, VLP_DT_AUDIO, "Signal Out", "0", "", 0, 0};
            break;
        case kPinGain:
            pin = {&self.gain, VLP_DR_IN, VLP_DT_FLOAT, "Gain", "2", "100, 0, 10, 0", 0, 0};
            break;
        case kPinMidiIn:
            pin = {nullptr, VLP_DR_IN, VLP_DT_MIDI, "MIDI In", "", "", 0, 0};
            break;
        case kPinMidiOut:
            pin = {nullptr, VLP_DR_OUT, VLP_DT_MIDI, "MIDI Out", "", "", 0, 0};
            break;
        case kPinLabel:
            pin = {&self.label, VLP_DR_IN, VLP_DT_TEXT, "Label", "", "", 0, 0};
            break;
        case kPinSecondMidiIn:
            pin = {nullptr, VLP_DR_IN, VLP_DT_MIDI, "MIDI In 2", "", "", 0, 0};
            break;
        default:
            pin = {&self.gain, VLP_DR_IN, VLP_DT_FLOAT, "Extra", "0", "", 0, 0};
            break;
    }
    if (mode == kVlpTestNullPinName && index == kPinGain)
        pin.name = nullptr;
    if (mode == kVlpTestUnknownDataType && index == kPinGain)
        pin.data_type = 9;
    // Only the reported type changes, the variable is still the float gain. The first instance
    // keeps the usual "Gain", so two instances of one library disagree.
    if (mode == kVlpTestOtherPinsPerInstance && self.number > 1 && index == kPinGain)
        pin.data_type = VLP_DT_ENUM;
    return 1;
}

int32_t dispatcher(VlpDescriptor* descriptor, int32_t opcode, int32_t index, intptr_t value,
                   void* ptr, float opt) {
    Instance& self = *instance_of(descriptor);
    if (g_state.opcode_count < VlpTestState::kOpcodes)
        g_state.opcodes[g_state.opcode_count] = opcode;
    ++g_state.opcode_count;
    switch (opcode) {
        case VLP_OP_OPEN:
            ++g_state.opens;
            g_state.open_value = static_cast<int32_t>(value);
            return 0;
        case VLP_OP_CLOSE:
            ++g_state.closes;
            // Nothing may touch self after this, and the host must not use the descriptor again.
            // g_state.last_descriptor keeps the old address.
            delete &self;
            return 0;
        case VLP_OP_SAMPLE_RATE:
            g_state.sample_rate = opt;
            return 0;
        case VLP_OP_BLOCK_SIZE:
            g_state.block_size = static_cast<int32_t>(value);
            return 0;
        case VLP_OP_GET_ID:
            std::strcpy(static_cast<char*>(ptr), "vlp.test.gain");
            return 0;
        case VLP_OP_GET_NAME:
            std::strcpy(static_cast<char*>(ptr), "Test Gain");
            return 0;
        case VLP_OP_GET_PIN:
            return describe_pin(self, index, *static_cast<VlpPinRecord*>(ptr));
        case VLP_OP_EVENT: {
            const auto& record = *static_cast<const VlpEventRecord*>(ptr);
            remember_event(record);
            // For type 0, data is a pin number. The text is copied now because self.label is only
            // a pointer. At most 63 characters are copied, so the last byte keeps its zero from
            // the reset and ends a longer label.
            if (record.type == 0 && record.data == kPinLabel && self.label != nullptr)
                std::strncpy(g_state.last_label, self.label, sizeof g_state.last_label - 1);
            if (record.type == 0 && record.data == kPinGain)
                g_state.last_gain = self.gain;
            // Type 2 carries a MIDI message, and record.data is not looked at, so both inputs are
            // treated alike. The answer leaves within this same call. The sum is unsigned so that
            // a set top bit is not sign-extended, and the time travels as a plain number in the
            // pointer argument.
            if (record.type == 2)
                self.host(descriptor, VLP_HOST_MIDI_OUT, kPinMidiOut,
                          static_cast<intptr_t>(static_cast<uint32_t>(record.value) + kFifth),
                          reinterpret_cast<void*>(static_cast<intptr_t>(record.time)), 0.0f);
            return 0;
        }
        case VLP_OP_WAKE:
            ++g_state.wakes;
            return 0;
        case VLP_OP_GET_INFO: {
            // Leaving before the record is touched means that only VLP_OP_GET_ID and
            // VLP_OP_GET_NAME give the names.
            if (g_state.mode == kVlpTestNamesByOpcode)
                return 0;
            auto& info = *static_cast<VlpInfoRecord*>(ptr);
            info.name = "Test Gain";
            info.id = "vlp.test.gain";
            info.description = "Signal Out is Signal In times Gain";
            info.flags = g_state.mode == kVlpTestPolyphonic ? 4 : 0;
            if (g_state.mode == kVlpTestNullDescription)
                info.description = nullptr;
            return 0;
        }
        case VLP_OP_MAY_SLEEP:
            return 0;
        default:
            return 0;
    }
}

void process(VlpDescriptor* descriptor, int32_t buffer_offset, int32_t frames) {
    Instance& self = *instance_of(descriptor);
    ++g_state.process_calls;
    g_state.last_offset = buffer_offset;
    g_state.last_frames = frames;
    // The offset counts samples in both buffers: offset 32 with 16 frames reads and writes samples
    // 32 to 47. The host must have set both signal pointers before this call.
    const float* in = self.signal_in + buffer_offset;
    float* out = self.signal_out + buffer_offset;
    for (int32_t i = 0; i < frames; ++i)
        out[i] = in[i] * self.gain;
    // Only the first instance asks, so the answers of later ones do not overwrite primary_seen and
    // next_clone_seen.
    if (self.number == 1 && self.host != nullptr) {
        // Ask what the host knows of this instance, as a library that copies per voice does.
        self.host(descriptor, VLP_HOST_PRIMARY, 0, 0, &g_state.primary_seen, 0.0f);
        self.host(descriptor, VLP_HOST_NEXT_CLONE, 0, 0, &g_state.next_clone_seen, 0.0f);
    }
}

VlpDescriptor* entry(VlpHostCallback host) {
    ++g_state.mains;
    if (g_state.mode == kVlpTestNoInstance)
        return nullptr;
    // Asked from inside "main", before the descriptor exists: the unit being bound answers.
    VlpDescriptor* primary = nullptr;
    g_state.answered_in_main =
        static_cast<int32_t>(host(nullptr, VLP_HOST_PRIMARY, 0, 0, &primary, 0.0f));
    if (g_state.mode == kVlpTestWrongMagic)
        return &g_foreign;
    auto* self = new Instance{};
    self->descriptor.magic = static_cast<int32_t>(VLP_MAGIC_B);
    self->descriptor.dispatcher = &dispatcher;
    self->descriptor.process = &process;
    self->host = host;
    self->number = g_state.mains;
    g_state.last_descriptor = &self->descriptor;
    return &self->descriptor;
}

}  // namespace

extern "C" {
// The label gives the function the symbol name "main", which C++ would not allow for a function of
// this signature. It has to stand on a declaration ahead of the definition.
__attribute__((visibility("default"))) VlpDescriptor* vlp_test_entry(VlpHostCallback host) __asm__(
    "main");
__attribute__((visibility("default"))) VlpDescriptor* vlp_test_entry(VlpHostCallback host) {
    return entry(host);
}

__attribute__((visibility("default"))) VlpTestState* vlp_test_state() {
    return &g_state;
}

__attribute__((visibility("default"))) void vlp_test_reset(int mode) {
    // Clears the counts and the recorded events as well. Instances already made live on with their
    // old number, while the next one made is number 1 again.
    g_state = VlpTestState{};
    g_state.mode = mode;
}
}
