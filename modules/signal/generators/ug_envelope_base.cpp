/*
 * Runs the envelope's state machine and produces its samples. A process routine hands each block
 * to the current segment routine, which writes output and moves clock_ on, and a finished segment
 * calls next_segment, which picks the next one and has the subclass plan it. Gate edges and hard
 * stops enter the same path by setting current_segment_ just before the wanted segment and then
 * calling next_segment. The clock is the shared measure of progress, so each segment routine must
 * advance it by exactly the samples it has finished.
 */
#include "modules/signal/generators/ug_envelope_base.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/ug_notesource.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"

namespace {

// Gate levels: high above 0 V; a value that is not a number is low.
bool is_high(float gate) {
    return gate > 0.0f;
}

// Largest single-precision value below 2^31, so the conversion to int stays defined.
constexpr float kLongestRampSamples = 2147483520.0f;

}  // namespace

ug_envelope_base::ug_envelope_base() {
    set_process_routine(&ug_envelope_base::run_segments);
}

ug_envelope_base::~ug_envelope_base() = default;

void ug_envelope_base::handle_event(ug_event* event) {
    if (event->event_type != UET_HARD_STOP) {
        ug_control::handle_event(event);
        return;
    }
    // Marks the note as released, so that a falling gate during or after the fade does not start
    // another release.
    released_ = true;
    if (current_segment_ < end_segment_ || level_ != 0.0f) {
        // One before the end, because next_segment increments it. With end segment 0 this is -1.
        // An envelope already resting at level 0 skips all this.
        current_segment_ = static_cast<int16_t>(end_segment_ - 1);
        fast_release_ = true;
        next_segment();
    }
}

void ug_envelope_base::resume() {
    ug_control::resume();
    level_ = 0.0f;
    step_ = 0.0f;
    current_segment_ = end_segment_;
}

void ug_envelope_base::open() {
    ug_control::open();
    if (Voice* own_voice = voice()) {
        if (ug_notesource* source = own_voice->note_source()) {
            source->register_envelope(this);
        }
    }
    keep_end_segment_in_range();
    step_ = 0.0f;
    current_segment_ = end_segment_;
    // The plugs must be bound before setup_segment, which reads their states and values and
    // announces on the output. With step_ at 0 it plans a rest, not a ramp.
    bind_engine_plugs();
    reset_sleep_countdown();
    setup_segment();
}

void ug_envelope_base::bind_engine_plugs() {
    auto index_of = [this](std::string_view name) {
        UPlug* plug = find_plug_by_name(name);
        return plug ? index_of_plug(plug) : -1;
    };
    signal_out_plug_index_ = index_of(kSignalOutName);
    gate_plug_index_ = index_of(kGateName);
    overall_level_plug_index_ = index_of(kOverallLevelName);

    UPlug* out = signal_out_plug();
    signal_out_ = out ? out->GetSamples() : nullptr;
    if (!signal_out_) {
        spare_output_ = std::make_unique<USampBlock>(block_size());
        signal_out_ = spare_output_->samples();
    }
    gate_samples_ = input_samples(gate_plug_index_);
    overall_level_samples_ = input_samples(overall_level_plug_index_);
}

const float* ug_envelope_base::input_samples(int plug_index) const {
    if (UPlug* plug = get_plug(plug_index)) {
        return plug->GetSamples();
    }
    return silent_samples();
}

const float* ug_envelope_base::silent_samples() const {
    return audio_master() ? audio_master()->SilentBlock().samples() : nullptr;
}

void ug_envelope_base::keep_end_segment_in_range() {
    // The lower bound of 0 keeps the clamp's limits in order even for a count of 0. With three
    // segments, a choice of 9 becomes 2.
    const int last = std::max(0, segment_count_ - 1);
    end_segment_ = static_cast<int16_t>(std::clamp<int>(end_segment_, 0, last));
}

void ug_envelope_base::stop_gate_scan() {
    // Only a scanning unit is switched, so one that already runs another routine keeps it.
    if (current_process_routine() !=
        static_cast<process_routine>(&ug_envelope_base::run_segments_gate_scan)) {
        return;
    }
    if (segment_routine_ == &ug_envelope_base::process_idle_segment) {
        set_process_routine(&ug_base::process_idle);
    } else {
        set_process_routine(&ug_envelope_base::run_segments);
    }
}

// Decides between resting at the end, holding at the sustain and moving on. In the ADSR a finished
// attack goes from 0 to 1, a finished decay stays at 1 while the gate is high, and a low gate
// takes it to 2.
void ug_envelope_base::next_segment() {
    step_ = 0.0f;
    bool advance = true;
    if (current_segment_ >= end_segment_) {
        // The fade runs inside the end segment, so its flag is cleared when that segment finishes,
        // not when it starts.
        fast_release_ = false;
        advance = false;
    } else if (current_segment_ == sustain_segment_) {
        advance = !is_high(gate_value()) || fast_release_;
    }
    if (advance) {
        ++current_segment_;
        // Any nonzero value will do: it tells setup_segment to plan a move, which then sets the
        // real step where one is used.
        step_ = kMovingMark;
    }
    if (!gate_streams()) {
        set_process_routine(&ug_envelope_base::run_segments);
    }
    setup_segment();
}

void ug_envelope_base::on_gate_change(float gate_value) {
    const bool high = is_high(gate_value);
    if (high == gate_high_) {
        return;
    }
    gate_high_ = high;
    if (high) {
        if (!released_) {
            return;
        }
        fast_release_ = false;
        released_ = false;
        // next_segment increments this to 0. level_ is left alone, so a retrigger ramps from the
        // present level instead of jumping to silence.
        current_segment_ = -1;
        next_segment();
        return;
    }
    if (released_) {
        return;
    }
    released_ = true;
    // Also true while still ramping towards the sustain level. With sustain 3 and end 7, a gate
    // that falls in segment 3 goes on through 4, 5 and 6, while one that falls in segment 1 jumps
    // straight to 7.
    const bool holding_at_sustain =
        current_segment_ == sustain_segment_ && sustain_segment_ < end_segment_;
    if (!holding_at_sustain) {
        current_segment_ = static_cast<int16_t>(end_segment_ - 1);
    }
    next_segment();
}

// --- runners ---

void ug_envelope_base::run_segments(int start_offset, int sample_count) {
    const sample_time end = clock_ + sample_count;
    int offset = start_offset;
    while (clock_ < end) {
        // A routine may return without moving the clock when its segment is over. The loop then
        // calls the newly planned routine for that same sample, so no gap appears.
        const sample_time before = clock_;
        (this->*segment_routine_)(offset, static_cast<int>(end - clock_));
        offset += static_cast<int>(clock_ - before);
    }
}

void ug_envelope_base::run_segments_gate_scan(int start_offset, int sample_count) {
    int done = 0;
    while (done < sample_count) {
        int edge = done;
        const float* gate = gate_samples_ + start_offset;
        while (edge < sample_count && is_high(gate[edge]) == gate_high_) {
            ++edge;
        }
        // Samples before the edge are produced first, which brings clock_ to the edge, where
        // next_segment reads the gate value. In a block of 64 with a rise at 20, this runs 20
        // samples, handles the edge, then runs 44.
        if (edge > done) {
            run_segments(start_offset + done, edge - done);
        }
        if (edge < sample_count) {
            // This updates gate_high_ to match the edge sample, so the next pass moves on by at
            // least one sample.
            on_gate_change(gate[edge]);
        }
        done = edge;
    }
}

// --- segment routines ---

void ug_envelope_base::start_ramp(int samples) {
    samples_left_ = samples;
    ramp_samples_done_ = 0;
}

void ug_envelope_base::take_ramp_origin() {
    if (ramp_samples_done_ == 0) {
        // A level that stopped being a number (a NaN level input) must not start every later
        // ramp: the new segment starts from silence instead.
        if (!std::isfinite(level_) || !std::isfinite(output_value_)) {
            level_ = 0.0f;
            output_value_ = 0.0f;
        }
        ramp_origin_level_ = level_;
        ramp_origin_output_ = output_value_;
    }
}

int ug_envelope_base::ramp_length(double distance, float step) {
    // Both operands normally share a sign. A zero distance, a quotient below 1 or a non-finite one
    // gives a one-sample ramp, so the target is still written.
    const double quotient = distance / step;
    if (!std::isfinite(quotient) || quotient < 1.0) {
        return 1;
    }
    // Compared before the conversion: a float or int conversion out of range is undefined.
    if (quotient >= kLongestRampSamples) {
        return std::numeric_limits<int32_t>::max();
    }
    return std::max(1, static_cast<int>(static_cast<float>(quotient)));
}

void ug_envelope_base::process_ramp(int start_offset, int sample_count) {
    // A ramp that ended exactly at the end of the previous call moves on only now, when there is a
    // sample for the next segment to fill.
    if (samples_left_ <= 0) {
        if (sample_count > 0) {
            next_segment();
        }
        return;
    }
    take_ramp_origin();
    const int n = std::min(sample_count, samples_left_);
    float* out = signal_out_ + start_offset;
    const float origin = ramp_origin_output_;
    const float increment = output_step_;
    const int done = ramp_samples_done_ + 1;
    for (int i = 0; i < n; ++i) {
        out[i] = origin + increment * static_cast<float>(done + i);
    }
    output_value_ = out[n - 1];
    samples_left_ -= n;
    ramp_samples_done_ += n;
    clock_ += n;
    if (samples_left_ == 0) {
        level_ = target_;
        // The last sample is set to the exact target, which removes the remainder left by rounding
        // and by truncating the length.
        out[n - 1] = overall_level_ * target_;
    } else {
        // level_ is kept up to date between calls because a re-plan in mid-ramp starts from it.
        level_ = ramp_origin_level_ + step_ * static_cast<float>(ramp_samples_done_);
    }
}

void ug_envelope_base::process_ramp_modulated(int start_offset, int sample_count) {
    if (samples_left_ <= 0) {
        if (sample_count > 0) {
            next_segment();
        }
        return;
    }
    take_ramp_origin();
    const int n = std::min(sample_count, samples_left_);
    float* out = signal_out_ + start_offset;
    const float* overall = overall_level_samples_ + start_offset;
    const float origin = ramp_origin_level_;
    const float step = step_;
    const int done = ramp_samples_done_ + 1;
    for (int i = 0; i < n; ++i) {
        // The level is computed first and scaled per sample, since a moving overall level rules
        // out the precomputed output step.
        out[i] = (origin + step * static_cast<float>(done + i)) * overall[i];
    }
    samples_left_ -= n;
    ramp_samples_done_ += n;
    clock_ += n;
    if (samples_left_ == 0) {
        level_ = target_;
        out[n - 1] = target_ * overall[n - 1];
    } else {
        level_ = origin + step * static_cast<float>(ramp_samples_done_);
    }
}

void ug_envelope_base::process_follow_overall(int start_offset, int sample_count) {
    float* out = signal_out_ + start_offset;
    const float* overall = overall_level_samples_ + start_offset;
    const float level = level_;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = level * overall[i];
    }
    clock_ += sample_count;
}

void ug_envelope_base::process_hold(int start_offset, int sample_count) {
    std::fill_n(signal_out_ + start_offset, sample_count, overall_level_ * level_);
    clock_ += sample_count;
    count_down_static(sample_count);
    if (sleep_countdown() <= 0) {
        // Every sample of the buffer now holds the value. A streaming gate keeps the unit
        // awake, but only to find the next edge.
        if (gate_streams()) {
            set_process_routine(&ug_envelope_base::run_segments_gate_scan);
        }
        set_segment_routine(&ug_envelope_base::process_idle_segment);
    }
}

void ug_envelope_base::process_idle_segment(int, int sample_count) {
    // The buffer already holds the value, but the clock must still advance or the loop in
    // run_segments would not end.
    clock_ += sample_count;
}

// --- plugs ---

bool ug_envelope_base::gate_streams() const {
    const UPlug* gate = gate_plug();
    return gate && gate->state() == ST_RUN;
}

bool ug_envelope_base::overall_level_streams() const {
    const UPlug* overall = overall_level_plug();
    return overall && overall->state() == ST_RUN;
}

float ug_envelope_base::gate_value() const {
    const UPlug* gate = gate_plug();
    // A missing gate reads as low, so it gives no rising edge.
    return gate ? gate->CurrentValue() : 0.0f;
}

float ug_envelope_base::overall_level_value() const {
    const UPlug* overall = overall_level_plug();
    // A missing overall level reads as 0 here, which silences the output.
    return overall ? overall->CurrentValue() : 0.0f;
}

void ug_envelope_base::announce(state_type state) {
    if (UPlug* out = signal_out_plug()) {
        out->TransmitState(clock_, state);
    }
}

void ug_envelope_base::announce_hold(float held_output) {
    UPlug* out = signal_out_plug();
    if (!out) {
        return;
    }
    // Read before TransmitState, which is about to announce a new state. If the output is static
    // at 0.5, a hold at 0.7 sends ST_ONE_OFF, and planning 0.7 again sends ST_STOP.
    const bool was_static = out->state() != ST_RUN;
    const bool value_changed = held_output != last_static_output_;
    out->TransmitState(clock_, was_static && value_changed ? ST_ONE_OFF : ST_STOP);
    last_static_output_ = held_output;
}
