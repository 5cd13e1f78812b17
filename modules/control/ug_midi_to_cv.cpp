/*
 * Turns notes into gate, pitch, velocity and aftertouch signals, in two roles. At patch level,
 * on_midi_data moves the glide model, asks the voice list for a voice and queues a glide event to
 * that voice's note source. In the voice, note_on and then the glide event set the values, rates
 * and step counts that process_outputs writes out. Pitch is the sum of two independent moves,
 * glide and bend, and a rate of exactly zero means that move is at rest. Handlers that start a
 * change install process_outputs again, because it gives way to process_idle once nothing is left
 * to write.
 */
#include "modules/control/ug_midi_to_cv.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/uplug.h"
#include "engine/voice.h"
#include "engine/voice_list.h"

namespace {

constexpr uint32_t kSystemStatus = 0xF0;
constexpr uint32_t kNoteOff = 0x80;
constexpr uint32_t kNoteOn = 0x90;

constexpr int kReferenceNote = 69;                  // A 440 Hz
constexpr float kReferencePitch = 0.5f;             // 5 V
constexpr float kPitchPerSemitone = 1.0f / 120.0f;  // 1 V per octave at 1.0 = 10 V
constexpr float kPerMidiStep = 1.0f / 127.0f;
// In mono mode a new velocity ramps over (|change| + 1) x this many samples (60 to 120).
constexpr float kMonoVelocityRampSamples = 60.0f;

// Event parameters are integers, so a pitch travels as its bit pattern; a plain conversion would
// cut 0.575 down to 0. bits_to_float is the exact inverse.
intptr_t float_bits(float value) {
    return static_cast<intptr_t>(std::bit_cast<uint32_t>(value));
}

float bits_to_float(intptr_t bits) {
    return std::bit_cast<float>(static_cast<uint32_t>(bits));
}

// Far enough ahead to stand for "not in sight"; still safe to add a block to.
constexpr int kNoEnd = 1 << 30;

// Steps until a move of `distance` at `rate` per sample has arrived, rounded. A move already
// past its target (or a NaN) ends at once; one too long to count never ends.
int steps_until_end(float distance, float rate) {
    // Adding 0.5 before the cut to int rounds to the nearest step, so a quotient of 99.9999 counts
    // as 100 steps and not 99.
    const double steps = static_cast<double>(distance) / static_cast<double>(rate) + 0.5;
    // Written as a negated test so that a NaN, which fails every comparison, also lands here.
    if (!(steps >= 1.0)) {
        return 0;
    }
    return steps >= kNoEnd ? kNoEnd : static_cast<int>(steps);
}

}  // namespace

ug_midi_to_cv::ug_midi_to_cv() = default;

ug_midi_to_cv::~ug_midi_to_cv() = default;

std::unique_ptr<ug_base> ug_midi_to_cv::create_instance() const {
    return std::make_unique<ug_midi_to_cv>();
}

void ug_midi_to_cv::describe_plugs(std::vector<InterfaceObject>& pins) {
    ug_notesource::describe_plugs(pins);
    pins.emplace_back(&bend_range_, "Bend Range", DR_IN, DT_ENUM, "12", "range 0,12", 0u,
                      "Maximum MIDI bender range in semitones");
    pins.emplace_back(nullptr, "Gate", DR_OUT, DT_AUDIO, "0", "", 0u,
                      "Use this to control an envelope (ADSR)");
    pins.emplace_back(nullptr, "Pitch", DR_OUT, DT_AUDIO, "0", "", 0u,
                      "Use this to control an Oscillator or Filter Pitch", &pitch_samples_);
    pins.emplace_back(nullptr, "Velocity", DR_OUT, DT_AUDIO, "0", "", 0u,
                      "Provides MIDI velocity level (How fast you hit the key)");
    pins.emplace_back(nullptr, "Aftertouch", DR_OUT, DT_AUDIO, "0", "", 0u,
                      "Provides MIDI Aftertouch level");
    pins.emplace_back(&voice_zero_mode_, "Mono Mode", DR_IN, DT_ENUM, "0", "On=1,Off=0",
                      IO_IGNORE_PROGRAM_CHANGE,
                      "Limit sound to one voice. Enables the Retrigger option");
    pins.emplace_back(&retrigger_, "Retrigger", DR_IN, DT_ENUM, "1", "On=1,Off=0",
                      IO_IGNORE_PROGRAM_CHANGE,
                      "Retrigger Envelopes when playing legato (you hit a note before releasing "
                      "previous). Used with Mono Mode.");
    pins.emplace_back(nullptr, "Portamento Time", DR_IN, DT_AUDIO, "0", "",
                      IO_IGNORE_PROGRAM_CHANGE | IO_NOT_POLYPHONIC,
                      "Time for pitch to slide to a new note (When you play legato)",
                      &portamento_samples_);
}

void ug_midi_to_cv::open() {
    ug_notesource::open();
    gate_.bind(get_plug(kGatePlug));
    velocity_.bind(get_plug(kVelocityPlug));
    aftertouch_.bind(get_plug(kAftertouchPlug));
}

void ug_midi_to_cv::resume() {
    ug_notesource::resume();
    gate_.reload_countdown();
    velocity_.reload_countdown();
    aftertouch_.reload_countdown();
    // A countdown of zero means the static pitch is already fully written, so it stays at zero.
    if (pitch_countdown_ > 0) {
        pitch_countdown_ = block_size();
    }
}

float ug_midi_to_cv::note_pitch(int note) {
    // Note 81 gives 12 / 120 + 0.5 = 0.6, and note 57 gives 0.4.
    return static_cast<float>(note - kReferenceNote) * kPitchPerSemitone + kReferencePitch;
}

float ug_midi_to_cv::glide_seconds(float portamento) {
    // The 1/1200 octave scale of the glide-time curve: 2.5 ms at 0 V, 79 ms at 5 V, 2.52 s at 10 V.
    return std::exp2(((10.0f * portamento - 2.0f) * 12000.0f * 0.1f - 8000.0f) / 1200.0f);
}

// The result is zero when start and target agree, and both callers read that as nothing to glide.
float ug_midi_to_cv::glide_rate_per_sample(float start, float target) const {
    const float portamento = get_plug(kPortamentoPlug)->CurrentValue();
    const float samples = glide_seconds(portamento) * static_cast<float>(sample_rate());
    if (!(samples > 0.0f)) {
        // The whole distance as the rate makes steps_until_end count one step, and the division by
        // zero below is avoided.
        return target - start;  // shorter than a sample: one step
    }
    return (target - start) / samples;
}

void ug_midi_to_cv::handle_event(ug_event* event) {
    if (event->event_type == UET_GLIDE_START) {
        start_voice_glide(bits_to_float(event->parm1), bits_to_float(event->parm2));
        return;
    }
    ug_notesource::handle_event(event);
}

void ug_midi_to_cv::on_midi_data(sample_time time, uint32_t message) {
    if (!is_patch_level()) {
        return;
    }
    const uint32_t status = message & 0xFF;
    // System messages carry no channel in the low nibble, so they must leave before that nibble is
    // read as one.
    if (status >= kSystemStatus) {
        return;
    }
    const uint32_t kind = status & 0xF0;
    const int channel = static_cast<int>(status & 0x0F);
    // The status sits in the lowest byte and the data bytes above it: 0x643C90 is a note-on for
    // note 60 with velocity 100 on channel 0.
    const int note = static_cast<int>((message >> 8) & 0x7F);
    const int velocity = static_cast<int>((message >> 16) & 0x7F);
    VoiceList* voices = voice_list();

    if (kind == kNoteOn && velocity > 0) {
        note_pitch_ = note_pitch(note);
        // With no newest note down, the pitch jumps. Only the release of the newest note clears
        // last_note_, so after the release of an older key the next note still glides.
        if (last_note_ < 0) {
            model_position_ = note_pitch_;
            model_rate_ = 0.0f;
        } else if (get_plug(kPortamentoPlug)->CurrentValue() == 0.0f) {
            // The time curve still gives about 2.5 ms at zero, so zero needs its own branch to be
            // a true jump. The glide event below then has equal start and target.
            model_position_ = note_pitch_;
            model_rate_ = 0.0f;
        } else {
            // The new glide starts wherever the model stands, which may be halfway through the
            // previous one.
            start_model_glide();
        }
        last_note_ = note;
        if (!voices) {
            return;
        }
        // Mono mode forces voice 0, while -1 names no particular voice. The index may lead to no
        // voice or no note source, and then no glide event is sent.
        const int index = voices->NoteOn(time, channel, note, velocity, mono() ? 0 : -1);
        const Voice* voice = voices->voice_at(index);
        if (ug_notesource* target = voice ? voice->note_source() : nullptr) {
            // After the note-on at the same stamp: the voice glides from where the model stands.
            target->queue_event(time, UET_GLIDE_START, float_bits(model_position_),
                                float_bits(note_pitch_), 0, true);
        }
        return;
    }
    // A note-on with velocity 0 fails the first branch and is handled here as a release.
    if (kind == kNoteOn || kind == kNoteOff) {
        if (note == last_note_) {
            last_note_ = -1;
        }
        if (!voices) {
            return;
        }
        // With the pedal down the note is only marked as sustained, so the voice is not released
        // by this message.
        if (pedal_down(channel)) {
            voices->MarkSustained(time, channel, note);
        } else {
            voices->NoteOff(time, channel, note, velocity);
        }
        return;
    }
    ug_notesource::on_midi_data(time, message);
}

void ug_midi_to_cv::note_on(int channel, int note, int velocity) {
    ug_notesource::note_on(channel, note, velocity);
    wake();
    set_process_routine(&ug_midi_to_cv::process_outputs);

    const bend_entry* bends = bend_table();
    const float bend =
        bends && channel >= 0 && channel < kMidiChannels ? bends[channel].bend : 0.0f;
    // The voice takes over its channel's present bend in full instead of sliding to it: a bend of
    // 0.5 with a range of 12 gives 0.5 x 12 / 120 = 0.05. Pitch itself is not started here; the
    // glide event that follows does that.
    bend_current_ = bend * static_cast<float>(bend_range_) * kPitchPerSemitone;
    bend_target_ = bend_current_;
    bend_rate_ = 0.0f;

    const sample_time now = clock();
    // Dropping the gate now, with the rise queued for three samples later, gives an envelope a
    // fresh edge. Mono mode without retriggering skips the drop, so a gate that is already high
    // stays high through a legato note.
    if (retrigger_ != 0 || !mono()) {
        gate_.set_value(now, 0.0f, 0);
    }
    const float level = static_cast<float>(velocity) * kPerMidiStep;
    if (mono()) {
        // A step from 0.2 to 0.7 ramps over about (0.5 + 1) x 60 = 90 samples.
        const float change = std::fabs(level - velocity_.value());
        velocity_.set_value(now, level,
                            static_cast<int>((change + 1.0f) * kMonoVelocityRampSamples));
    } else {
        velocity_.set_value(now, level, 0);
    }
    // The queued call reads gate_target_ when it runs, not when it is queued. With a note-on at
    // 100 and a note-off at 102, the call due at 103 already finds 0 and the gate does not rise.
    gate_target_ = 1.0f;
    queue_function_call(now + kGateDelaySamples, &ug_midi_to_cv::apply_gate_target);
}

void ug_midi_to_cv::note_off(int, int, int) {
    wake();
    set_process_routine(&ug_midi_to_cv::process_outputs);
    // Changing the target also cancels the rise of a note-on still waiting for its queued call.
    // Pitch and velocity are left as they are, so the release keeps the note's values.
    gate_target_ = 0.0f;
    const sample_time now = clock();
    gate_.set_value(now, 0.0f, 0);
    queue_function_call(now + kGateDelaySamples, &ug_midi_to_cv::apply_gate_target);
}

// The outputs stay untouched; the stop is handed to the envelopes, stamped with the current time.
void ug_midi_to_cv::hard_stop(int channel, int note, int velocity) {
    for (ug_base* envelope : envelopes()) {
        envelope->queue_event(clock(), UET_HARD_STOP, channel, note, velocity, true);
    }
}

void ug_midi_to_cv::apply_gate_target() {
    // The outputs may have gone idle since the event that queued this call.
    set_process_routine(&ug_midi_to_cv::process_outputs);
    gate_.set_value(clock(), gate_target_, 0);
}

// A note without portamento comes through here too, with equal start and target, because this is
// what gets its static pitch written.
void ug_midi_to_cv::start_voice_glide(float start, float target) {
    glide_target_ = target;
    glide_current_ = start;
    glide_rate_ = glide_rate_per_sample(start, target);
    // The test for a zero rate keeps a glide of no distance from dividing zero by zero.
    glide_steps_left_ = glide_rate_ != 0.0f ? steps_until_end(target - start, glide_rate_) : 0;
    set_process_routine(&ug_midi_to_cv::process_outputs);
    const bool moving = glide_rate_ != 0.0f || bend_rate_ != 0.0f;
    get_plug(kPitchPlug)->TransmitState(clock(), moving ? ST_RUN : ST_ONE_OFF);
    // process_outputs writes no pitch while the countdown is zero, so even a moving pitch needs it
    // set. Once the moves end, it makes the final value fill one whole block.
    pitch_countdown_ = block_size();
}

void ug_midi_to_cv::pitch_bend(float bend) {
    wake();
    const float target = static_cast<float>(bend_range_) * bend * kPitchPerSemitone;
    const bool was_still = bend_rate_ == 0.0f;
    bend_target_ = target;
    if (target == bend_current_) {
        // Nothing to slide: a bend that was moving has arrived, a still one stays as it is.
        if (!was_still) {
            bend_rate_ = 0.0f;
            // Glide and bend share one plug, so the stop may be sent only when the glide is at
            // rest as well.
            if (glide_rate_ == 0.0f) {
                get_plug(kPitchPlug)->TransmitState(clock(), ST_STOP);
            }
        }
        return;
    }
    const float slide_samples =
        std::max(1.0f, static_cast<float>(sample_rate()) / kBendSlidesPerSecond);
    // A change that comes in mid-slide starts again from the value reached and takes the full
    // time: at 48000 Hz that is 800 samples.
    bend_rate_ = (target - bend_current_) / slide_samples;
    bend_steps_left_ = steps_until_end(target - bend_current_, bend_rate_);
    // If a bend is already moving, the routine, the countdown and the running state are still in
    // force, and only rate and step count need replacing.
    if (was_still) {
        set_process_routine(&ug_midi_to_cv::process_outputs);
        pitch_countdown_ = block_size();
        get_plug(kPitchPlug)->TransmitState(clock(), ST_RUN);
    }
}

void ug_midi_to_cv::aftertouch(float pressure) {
    set_process_routine(&ug_midi_to_cv::process_outputs);
    aftertouch_.set_value_default(clock(), pressure);
}

void ug_midi_to_cv::start_model_glide() {
    model_rate_ = glide_rate_per_sample(model_position_, note_pitch_);
    model_start_ = model_position_;
    model_start_time_ = clock();
    // Distance over rate gives back the glide time in samples; with no distance the rate is zero
    // and must not be divided by.
    model_length_ = model_rate_ != 0.0f ? (note_pitch_ - model_start_) / model_rate_ : 0.0f;
    wake();
    set_process_routine(&ug_midi_to_cv::process_outputs);
}

void ug_midi_to_cv::advance_model(int sample_count, bool& done) {
    if (model_rate_ == 0.0f) {
        return;
    }
    // The position is worked out for the end of this stretch. From 0.5 at a rate of 0.001, a
    // stretch of 64 that begins 64 samples after the start gives 0.5 + 0.001 x 128 = 0.628.
    const auto elapsed = static_cast<float>(clock() + sample_count - model_start_time_);
    if (model_length_ > elapsed) {
        model_position_ = model_start_ + model_rate_ * elapsed;
        done = false;
    } else {
        // Taking the target itself leaves no rounding error for the next glide to start from.
        model_position_ = note_pitch_;
        model_rate_ = 0.0f;
    }
}

void ug_midi_to_cv::write_moving_pitch(int start_offset, int sample_count) {
    const sample_time first_time = clock();
    float* out = pitch_samples_ + start_offset;
    int written = 0;
    while (written < sample_count) {
        const int rest = sample_count - written;
        // A move at rest counts as endless so that it never shortens a span. With 64 samples to
        // write and 20 glide steps left, the spans are 20 and 44, the second at constant pitch if
        // no bend is moving. A count of zero gives an empty span that only settles the move, so
        // the loop still gets on.
        const int glide_end = glide_rate_ != 0.0f ? glide_steps_left_ : kNoEnd;
        const int bend_end = bend_rate_ != 0.0f ? bend_steps_left_ : kNoEnd;
        const int span = std::min({rest, glide_end, bend_end});
        if (glide_rate_ != 0.0f) {
            glide_steps_left_ -= span;
        }
        if (bend_rate_ != 0.0f) {
            bend_steps_left_ -= span;
        }

        float bend = bend_current_;
        float glide = glide_current_;
        const float bend_step = bend_rate_;
        const float glide_step = glide_rate_;
        for (int i = 0; i < span; ++i) {
            // The step is added before the sample is written, so the first sample has already left
            // the start value and the last one of a move lies at its target.
            bend += bend_step;
            glide += glide_step;
            out[written + i] = bend + glide;
        }
        bend_current_ = bend;
        glide_current_ = glide;
        written += span;

        bool arrived = false;
        if (glide_end == span) {
            // Repeated adding collects rounding error, so the value is set to the exact target.
            glide_current_ = glide_target_;
            glide_rate_ = 0.0f;
            arrived = bend_rate_ == 0.0f;
        }
        if (bend_end == span) {
            bend_current_ = bend_target_;
            bend_rate_ = 0.0f;
            // If both moves end in the same span, the glide's test above still saw the bend moving
            // and this one sees both at rest, so a single stop is sent.
            arrived = arrived || glide_rate_ == 0.0f;
        }
        if (arrived) {
            get_plug(kPitchPlug)->TransmitState(first_time + written + 1, ST_STOP);
        }
    }
}

void ug_midi_to_cv::process_outputs(int start_offset, int sample_count) {
    // Starts as true, and a part that still has work clears it; no part may set it back to true.
    bool done = true;
    advance_model(sample_count, done);
    if (pitch_countdown_ > 0 && pitch_samples_) {
        // The countdown falls only while the pitch stands still. For a block of 64 cut into 3 and
        // 61 samples it goes from 64 to 61 to 0, and the pitch is then left alone.
        if (bend_rate_ == 0.0f && glide_rate_ == 0.0f) {
            std::fill_n(pitch_samples_ + start_offset, sample_count,
                        bend_current_ + glide_current_);
            pitch_countdown_ -= sample_count;
            if (pitch_countdown_ > 0) {
                done = false;
            }
        } else {
            done = false;
            write_moving_pitch(start_offset, sample_count);
        }
    }
    gate_.process(start_offset, sample_count, done);
    velocity_.process(start_offset, sample_count, done);
    aftertouch_.process(start_offset, sample_count, done);
    if (done) {
        set_process_routine(&ug_midi_to_cv::process_idle);
    }
}
