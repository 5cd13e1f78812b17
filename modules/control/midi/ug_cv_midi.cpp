/*
 * Both a streaming and a static gate end in note_step, which compares the level with gate_state_
 * and sends a message only on a difference. gate_state_ lasts from block to block, so an edge that
 * falls on a block boundary is still found once. last_note_ carries the pitch from the note-on to
 * its note-off, whatever the "Pitch" input does in between.
 */
#include "modules/control/midi/ug_cv_midi.h"

#include <algorithm>
#include <cmath>

#include "engine/connector.h"
#include "engine/uplug.h"

namespace {

constexpr const char* kChannelList = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr int kNoteOffVelocity = 64;
constexpr int kHighestNote = 127;
constexpr double kVoltsPerSample = 10.0;
constexpr double kReferenceVolts = 5.0;  // 1 V per octave: 5 V is note 69
constexpr double kReferenceNote = 69.0;
constexpr double kReferenceHz = 440.0;
constexpr double kHzPerVolt = 1000.0;  // 1 V per kHz

}  // namespace

ug_cv_midi::ug_cv_midi() = default;

ug_cv_midi::~ug_cv_midi() = default;

std::unique_ptr<ug_base> ug_cv_midi::create_instance() const {
    return std::make_unique<ug_cv_midi>();
}

void ug_cv_midi::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Gate", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK,
                      "Triggers the Note on message", &gate_samples_);
    pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Sets the note pitch", &pitch_samples_);
    pins.emplace_back(nullptr, "Velocity", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Sets the note velocity", &velocity_samples_);
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0", kChannelList,
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
    pins.emplace_back(&midi_out_, "MIDI Data", DR_OUT, DT_MIDI, "", "", 0u, "");
    pins.emplace_back(&freq_scale_, "Freq Scale", DR_PARAMETER, DT_ENUM, "0",
                      "1 Volt/Octave, 1 Volt/kHz ", 0u,
                      "Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

int ug_cv_midi::note_for_pitch(float pitch, int freq_scale) {
    // Widened before the arithmetic: the kHz mode truncates, so a float product that rounds up
    // to 440 Hz would give a different note than the voltage really asks for.
    const double volts = kVoltsPerSample * static_cast<double>(pitch);
    double note = 0.0;
    if (freq_scale == kVoltPerKhz) {
        const double hz = kHzPerVolt * volts;
        // Zero and negative frequencies have no usable logarithm; the negated test catches NaN
        // too.
        if (!(hz > 0.0)) {
            return 0;
        }
        note = 12.0 * std::log2(hz / kReferenceHz) + kReferenceNote;
    } else {
        // The final cast truncates, so the added 0.5 makes this mode round to the nearest
        // semitone.
        note = (volts - kReferenceVolts) * 12.0 + kReferenceNote + 0.5;
    }
    if (!(note > 0.0)) {
        return 0;  // below note 0, or not a number
    }
    return note >= kHighestNote ? kHighestNote : static_cast<int>(note);
}

int ug_cv_midi::velocity_for_level(float level) {
    const double velocity = static_cast<double>(level) * 127.0;
    // The floor is 1 because MIDI reads a note-on with velocity 0 as a note-off. A level of 0.5
    // gives 63.5 and so 63.
    if (!(velocity >= 1.0)) {
        return 1;
    }
    return velocity >= 127.0 ? 127 : static_cast<int>(velocity);
}

void ug_cv_midi::on_plug_state_change(sample_time, connector* wire, state_type) {
    wake();
    if (!wire || wire->to != get_plug(kGatePlug)) {
        return;  // "Pitch" and "Velocity" are read at the next rising edge
    }
    if (wire->to->state() == ST_RUN) {
        set_process_routine(&ug_cv_midi::sub_process_edges);
        return;
    }
    // The sample pointers refer to the start of the block, so the offset is the distance of the
    // clock from there.
    note_step(static_cast<int>(clock() - CurrentBlockStart()), clock());
    set_process_routine(&ug_cv_midi::process_idle);
}

void ug_cv_midi::sub_process_edges(int start_offset, int sample_count) {
    const sample_time first_time = clock();
    const float* gate = gate_samples_ + start_offset;
    int k = 0;
    while (k < sample_count) {
        // Each inner loop skips samples that agree with gate_state_. note_step then flips that
        // state, so the next pass looks for the opposite edge and several edges in one block are
        // all sent.
        if (gate_state_) {
            while (k < sample_count && gate[k] > 0.0f) {
                ++k;
            }
        } else {
            // This has to be the same test as in note_step. If the two disagreed about NaN,
            // note_step would return without flipping the state and k would never advance.
            while (k < sample_count && !(gate[k] > 0.0f)) {
                ++k;
            }
        }
        if (k == sample_count) {
            return;
        }
        note_step(start_offset + k, first_time + k);
    }
}

void ug_cv_midi::note_step(int offset, sample_time time) {
    const bool high = gate_samples_[offset] > 0.0f;
    if (high == gate_state_) {
        return;
    }
    gate_state_ = high;
    // "All" is -1 and becomes nibble 0; the mask keeps the channel out of the status bits.
    const auto nibble = static_cast<uint8_t>(std::max<int>(channel_, 0) & 0x0F);
    uint32_t message = 0;
    if (high) {
        const int velocity = velocity_for_level(velocity_samples_[offset]);
        last_note_ = note_for_pitch(pitch_samples_[offset], freq_scale_);
        message = pack_midi(kNoteOn | nibble, static_cast<uint8_t>(last_note_),
                            static_cast<uint8_t>(velocity));
    } else {
        message =
            pack_midi(kNoteOff | nibble, static_cast<uint8_t>(last_note_ & 0x7F), kNoteOffVelocity);
    }
    midi_out_.push(time, message);
    // The message is already in the output when the receivers are woken.
    get_plug(kMidiDataPlug)->WakeDownstream();
}
