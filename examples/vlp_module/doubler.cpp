// A module library of our own module format, as a starting point for writing one: "Signal Out"
// is "Signal In" times "Gain" (2 unless the project sets it). Built as vl_example_doubler.vlp;
// put it into the plug-in's module folder (the folder named like the plug-in, beside it) or
// embed it in a project, and the module type "Doubler" appears.
//
// Everything a library needs is in hosting/vlp_format.h (and hosting/vlp-abi.md). The host asks
// "main" for one instance per module (and one per voice of a polyphonic container), describes
// its pins, opens it, then calls it once per engine block; the instance ends with close.
#include "hosting/vlp_format.h"

namespace {

// One instance: the descriptor first, then the variables the pins point at.
struct Doubler {
    VlpDescriptor descriptor;
    VlpHostCallback host;
    float* signal_in;  // the host writes each audio pin's buffer address here
    float* signal_out;
    float gain;  // the host keeps this current: wired values and the project's setting
};

Doubler* instance_of(VlpDescriptor* descriptor) {
    return reinterpret_cast<Doubler*>(descriptor);
}

// Opcode 6: one pin per index, 0 when there are no more. The texts must outlive the instance.
int32_t describe_pin(Doubler& self, int32_t index, VlpPinRecord& pin) {
    switch (index) {
        case 0:
            pin.variable = &self.signal_in;
            pin.direction = VLP_DR_IN;
            pin.data_type = VLP_DT_AUDIO;
            pin.name = "Signal In";
            pin.default_text = "0";
            pin.choice_text = "";
            return 1;
        case 1:
            pin.variable = &self.signal_out;
            pin.direction = VLP_DR_OUT;
            pin.data_type = VLP_DT_AUDIO;
            pin.name = "Signal Out";
            pin.default_text = "0";
            pin.choice_text = "";
            return 1;
        case 2:
            pin.variable = &self.gain;
            pin.direction = VLP_DR_IN;
            pin.data_type = VLP_DT_FLOAT;
            pin.name = "Gain";
            pin.default_text = "2";
            pin.choice_text = "100, 0, 10, 0";  // a knob wired to it spans 0 to 10
            return 1;
        default:
            return 0;
    }
}

int32_t dispatcher(VlpDescriptor* descriptor, int32_t opcode, int32_t index, intptr_t, void* ptr,
                   float) {
    Doubler& self = *instance_of(descriptor);
    switch (opcode) {
        case VLP_OP_GET_INFO: {
            auto& info = *static_cast<VlpInfoRecord*>(ptr);
            info.name = "Doubler";
            info.id = "example.doubler";  // how projects name the type: keep it unique
            info.description = "Signal Out is Signal In times Gain";
            info.flags = 0x4;  // copied per voice inside a polyphonic container
            return 0;
        }
        case VLP_OP_GET_PIN:
            return describe_pin(self, index, *static_cast<VlpPinRecord*>(ptr));
        case VLP_OP_CLOSE:
            delete &self;  // the last request an instance hears
            return 0;
        case VLP_OP_MAY_SLEEP:
            return 0;  // keep processing: the output follows the input every block
        default:
            // Events (7) need no handling here: the host has put new values into `gain`
            // before it sends the state change.
            return 0;
    }
}

void process(VlpDescriptor* descriptor, int32_t buffer_offset, int32_t frames) {
    Doubler& self = *instance_of(descriptor);
    const float* in = self.signal_in + buffer_offset;
    float* out = self.signal_out + buffer_offset;
    const float gain = self.gain;
    for (int32_t i = 0; i < frames; ++i)
        out[i] = in[i] * gain;
}

VlpDescriptor* create_instance(VlpHostCallback host) {
    auto* self = new Doubler{};
    self->descriptor.magic = static_cast<int32_t>(VLP_MAGIC_A);
    self->descriptor.dispatcher = &dispatcher;
    self->descriptor.process = &process;
    self->host = host;
    self->gain = 2.0f;
    return &self->descriptor;
}

}  // namespace

// The export "main" (a C++ function cannot be named main, so it takes the name by assembler).
extern "C" __attribute__((visibility("default"))) VlpDescriptor* vlp_main(
    VlpHostCallback host) __asm__("main");
extern "C" VlpDescriptor* vlp_main(VlpHostCallback host) {
    return create_instance(host);
}
