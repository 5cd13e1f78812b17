/*
 * Converts controller, channel pressure and pitch bend messages into six gliding output voltages.
 * on_midi_data scales a message to a value and passes it to ramp, which sets the target of one
 * output and switches the block routine on. That routine advances the outputs until none is
 * moving, then switches itself to idle. open must have run first, since it binds the outputs to
 * their plugs and sets the ramp length.
 */
#include "modules/control/midi/ug_midi_controllers.h"

#include "engine/helpers.h"
#include "engine/uplug.h"

namespace {

constexpr uint32_t kControlChange = 0xB0;
constexpr uint32_t kChannelPressure = 0xD0;
constexpr uint32_t kPitchBend = 0xE0;
constexpr int kLsbOffset = 32;
constexpr int kFirstNonPairedController = 64;
constexpr int kLsbMask = 0x7F;
constexpr int kMsbMask = 0x3F80;
// A controller that sends only its 7-bit part reaches exactly 1.0 at 127. With a low part of 127
// as well, the result is 16383 / 16256, about 1.008.
constexpr float kFullScale = 16256.0f;  // 127 x 128: MSB 127 with LSB 0
constexpr float kPerMidiStep = 1.0f / 127.0f;
constexpr int kBendCentre = 8192;
constexpr float kBendScale = 1.0f / 8192.0f;

const char* const kTypeHint = "Choose which MIDI controller you want converted to a Voltage output";

}  // namespace

ug_midi_controllers::ug_midi_controllers() {
    set_process_routine(&ug_midi_controllers::sub_process_ramps);
}

ug_midi_controllers::~ug_midi_controllers() = default;

std::unique_ptr<ug_base> ug_midi_controllers::create_instance() const {
    return std::make_unique<ug_midi_controllers>();
}

void ug_midi_controllers::describe_plugs(std::vector<InterfaceObject>& pins) {
    const std::string controllers(kMidiControllerIdList);
    pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0u, "");
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0", kChannelList,
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
    static const char* const kTypeDefaults[kControllerCount] = {"1", "2", "3", "4"};
    // The "Type" pins must come out as plugs 2 to 5, and the outputs below as 6 to 11 in slot
    // order, because open finds each output's plug by adding its slot to kAftertouchPlug.
    for (int k = 0; k < kControllerCount; ++k) {
        pins.emplace_back(&types_[static_cast<size_t>(k)], "Type", DR_IN, DT_ENUM, kTypeDefaults[k],
                          controllers, IO_AUDIO_INPUT_MARK, kTypeHint);
    }
    pins.emplace_back(nullptr, "Aftertouch", DR_OUT, DT_AUDIO, "", "", 0u, "");
    pins.emplace_back(nullptr, "Bender", DR_OUT, DT_AUDIO, "", "", 0u, "");
    for (int k = 0; k < kControllerCount; ++k) {
        pins.emplace_back(nullptr, "Controller", DR_OUT, DT_AUDIO, "", "", 0u, "");
    }
}

void ug_midi_controllers::open() {
    ug_base::open();
    // At 44100 Hz a ramp is 735 samples, at 48000 Hz 800.
    ramp_samples_ = static_cast<int>(sample_rate()) / kRampsPerSecond;
    for (int slot = 0; slot < kOutputCount; ++slot) {
        smart_output& out = outputs_[static_cast<size_t>(slot)];
        out.set_mode(smart_output::kLinearRamp);
        out.set_default_ramp_samples(ramp_samples_);
        out.bind(get_plug(kAftertouchPlug + slot));
    }
}

void ug_midi_controllers::resume() {
    ug_base::resume();
    for (smart_output& out : outputs_) {
        out.reload_countdown();
    }
}

void ug_midi_controllers::on_midi_data(sample_time time, uint32_t message) {
    const uint32_t kind = message & 0xF0;
    const int data1 = static_cast<int>((message >> 8) & 0x7F);
    const int data2 = static_cast<int>((message >> 16) & 0x7F);
    if ((message & 0xFF) >= 0xF0) {
        return;  // system messages pass the channel test but mean nothing here
    }
    switch (kind) {
        case kControlChange:
            // The loop does not stop at a match: several "Type" plugs may name the same
            // controller, and each then drives its own output.
            for (int k = 0; k < kControllerCount; ++k) {
                const int type = types_[static_cast<size_t>(k)];
                if (type < 0) {
                    continue;  // <none>: its LSB partner would otherwise be controller 31
                }
                int16_t& holder = holders_[static_cast<size_t>(k)];
                if (data1 == type) {
                    // Replaces the high seven bits and keeps the low ones. With 0 held, a value of
                    // 64 gives 8192, which leaves as about 0.504.
                    holder = static_cast<int16_t>((holder & kLsbMask) + 128 * data2);
                } else if (data1 == type + kLsbOffset && data1 < kFirstNonPairedController) {
                    // Replaces the low seven bits and keeps the high ones: 8192 held and a value
                    // of 5 give 8197.
                    holder = static_cast<int16_t>((holder & kMsbMask) + data2);
                } else {
                    continue;
                }
                ramp(time, kFirstControllerOutput + k, static_cast<float>(holder) / kFullScale);
            }
            break;
        case kChannelPressure:
            ramp(time, kAftertouchOutput, static_cast<float>(data1) * kPerMidiStep);
            break;
        case kPitchBend:
            // The low seven bits come first in a bend message. Data 0 and 64 give 8192, so 0.0;
            // the ends are -1.0 and 8191 / 8192, just under 1.0.
            ramp(time, kBenderOutput,
                 static_cast<float>(data1 + 128 * data2 - kBendCentre) * kBendScale);
            break;
        default:
            break;
    }
}

void ug_midi_controllers::ramp(sample_time time, int slot, float value) {
    // The routine may have gone idle after the last glide; unless it is set again here, the new
    // target would not be worked towards.
    set_process_routine(&ug_midi_controllers::sub_process_ramps);
    outputs_[static_cast<size_t>(slot)].set_value(time, value, ramp_samples_);
}

void ug_midi_controllers::sub_process_ramps(int start_offset, int sample_count) {
    // One flag goes through all six outputs, and the loop has no early exit, so that each output
    // is advanced in every block even when another is still moving.
    bool settled = true;
    for (int slot = kOutputCount - 1; slot >= 0; --slot) {
        outputs_[static_cast<size_t>(slot)].process(start_offset, sample_count, settled);
    }
    if (settled) {
        set_process_routine(&ug_midi_controllers::process_idle);
    }
}
