/*
 * Plans and runs envelope segments whose rates and levels come from input plugs. setup_segment
 * checks which inputs stream and picks a routine to match: the base's ramps and holds, or the
 * routines here when a rate or level has to be read per sample. step_ carries the mode into
 * planning, zero for holding and nonzero for moving. A routine that reaches its target calls
 * next_segment, which plans again, while a change on a relevant input re-plans the same segment
 * from the level reached so far.
 */
#include "modules/signal/generators/ug_envelope.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/connector.h"
#include "engine/uplug.h"

namespace {

// The time law in cents: 1200 per volt, 1200 per doubling of the time, 0 V at -8000 cents.
constexpr double kVoltsPerUnit = 10.0;
constexpr double kCentsScale = 12000.0 * 0.1;
constexpr double kCentsAtZeroVolts = -8000.0;
constexpr double kDoublingsPerCent = 0.0008333333333333334;

}  // namespace

ug_envelope::ug_envelope() = default;

void ug_envelope::on_program_change(int, int) {}

double ug_envelope::full_scale_seconds(float rate) {
    const double r = std::isnan(rate) ? 0.0 : static_cast<double>(rate);
    // For rate 0.5 (5 V) this is 6000 - 8000 = -2000 cents, or -1.667 doublings, and 2^-1.667
    // gives 0.315 s.
    return std::exp2((r * kVoltsPerUnit * kCentsScale + kCentsAtZeroVolts) * kDoublingsPerCent);
}

float ug_envelope::increment_for_rate(float rate, double sample_rate_hz) {
    const double increment = 1.0 / (full_scale_seconds(rate) * sample_rate_hz);
    // Written as a negated "less than" so that infinity and NaN both take this branch. A very
    // negative rate makes the time underflow to 0 and the quotient infinite.
    if (!(increment < FLT_MAX)) {
        return FLT_MAX;
    }
    // Below FLT_MIN a float step would read as 0, and a ramp of step 0 would end at once.
    return std::max(static_cast<float>(increment), FLT_MIN);
}

float ug_envelope::rate_to_increment(float rate) const {
    return increment_for_rate(rate, sample_rate());
}

int ug_envelope::segment_index() const {
    return std::clamp<int>(current_segment_, 0, kMaxSegments - 1);
}

UPlug* ug_envelope::rate_plug(int segment) const {
    return segment >= 0 && segment < kMaxSegments ? rate_plugs_[static_cast<size_t>(segment)]
                                                  : nullptr;
}

UPlug* ug_envelope::level_plug(int segment) const {
    return segment >= 0 && segment < kMaxSegments ? level_plugs_[static_cast<size_t>(segment)]
                                                  : nullptr;
}

const float* ug_envelope::rate_samples() const {
    UPlug* rate = rate_plug(segment_index());
    return rate ? rate->GetSamples() : silent_samples();
}

const float* ug_envelope::level_samples() const {
    UPlug* level = level_plug(segment_index());
    return level ? level->GetSamples() : silent_samples();
}

void ug_envelope::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    // The end segment can be rewritten by a wired choice, so it is brought into range before the
    // code below compares against it or jumps to it.
    keep_end_segment_in_range();
    UPlug* input = wire ? wire->to : nullptr;
    if (input && input == gate_plug()) {
        if (state == ST_RUN) {
            set_process_routine(&ug_envelope_base::run_segments_gate_scan);
        } else {
            // A static gate delivers its edge here, since no scan will find it. The edge may plan
            // a new segment, and stop_gate_scan then picks the process routine from the segment
            // routine in force.
            on_gate_change(gate_value());
            stop_gate_scan();
        }
    } else if (input && (step_ != 0.0f || current_segment_ < end_segment_)) {
        // Only the current segment's inputs matter now. Those of other segments are read when
        // next_segment reaches them.
        const int s = segment_index();
        if (input == overall_level_plug() || input == rate_plug(s) || input == level_plug(s)) {
            setup_segment();
        }
    }
    // ug_control's own handling looks at its automation pins, which envelopes do not have.
    ug_base::on_plug_state_change(time, wire, state);
}

// Called both for a new segment and to re-plan one in progress, so it starts from level_ as it
// stands and must leave step_ nonzero while the envelope is still travelling.
void ug_envelope::setup_segment() {
    const int s = segment_index();
    UPlug* level_in = level_plug(s);
    UPlug* rate_in = rate_plug(s);
    const bool level_streams = level_in && level_in->state() == ST_RUN;
    const bool overall_streams = overall_level_streams();
    // A level input takes precedence over the fixed level. When it streams this is only its value
    // now, and the streaming routines read the rest.
    target_ = level_in ? level_in->CurrentValue() : fixed_levels_[static_cast<size_t>(s)];

    if (gate_streams()) {
        set_process_routine(&ug_envelope_base::run_segments_gate_scan);
    } else {
        set_process_routine(&ug_envelope_base::run_segments);
    }

    if (step_ == 0.0f) {
        if (level_streams) {
            set_segment_routine(&ug_envelope::process_follow_level);
            announce(ST_RUN);
        } else if (overall_streams && current_segment_ == sustain_segment_) {
            // A hold takes the segment's level, whoever re-planned it.
            level_ = target_;
            set_segment_routine(&ug_envelope_base::process_follow_overall);
            announce(ST_RUN);
        } else {
            overall_level_ = overall_level_value();
            level_ = target_;
            set_segment_routine(&ug_envelope_base::process_hold);
            // The countdown restarts so that process_hold writes the new constant through the
            // whole buffer before it goes idle.
            reset_sleep_countdown();
            announce_hold(overall_level_ * level_);
        }
        return;
    }

    // step_ keeps its nonzero mark on this path. The routine takes its increment from
    // static_increment_ or from the rate samples instead.
    if (level_streams) {
        rate_streams_ = rate_in && rate_in->state() == ST_RUN;
        if (!rate_streams_) {
            static_increment_ = rate_to_increment(rate_in ? rate_in->CurrentValue() : 0.0f);
        }
        set_segment_routine(&ug_envelope::process_streaming_level);
        announce(ST_RUN);
        return;
    }

    const bool rate_streams = rate_in && rate_in->state() == ST_RUN;
    bool uses_step = true;
    if (!overall_streams && !rate_streams) {
        set_segment_routine(&ug_envelope_base::process_ramp);
        step_ = rate_to_increment(rate_in ? rate_in->CurrentValue() : 0.0f);
    } else if (rate_streams) {
        set_segment_routine(&ug_envelope::process_streaming_rate);
        // With a changing rate the length can't be known in advance, so this routine compares each
        // sample with the target and needs neither step nor sample count.
        uses_step = false;
    } else {
        set_segment_routine(&ug_envelope_base::process_ramp_modulated);
        step_ = rate_to_increment(rate_in ? rate_in->CurrentValue() : 0.0f);
    }
    // The fade overrides the routine, target and step just chosen, even for a streaming rate. From
    // level 0.6 the step is about 0.04, which reaches 0 in 15 samples.
    if (fast_release_) {
        target_ = 0.0f;
        step_ = level_ * kFastReleaseStepOfLevel;
        if (overall_streams) {
            set_segment_routine(&ug_envelope_base::process_ramp_modulated);
        } else {
            set_segment_routine(&ug_envelope_base::process_ramp);
        }
        uses_step = true;
    }
    if (uses_step) {
        // Up to here step_ is a magnitude, and the distance gives it its sign. From 0.75 to 0.5
        // with an increment of 0.0078125, the step becomes -0.0078125 and the ramp lasts 32
        // samples.
        const double distance = static_cast<double>(target_) - level_;
        step_ = std::copysign(step_, static_cast<float>(distance));
        start_ramp(fast_release_ ? kFastReleaseSamples : ramp_length(distance, step_));
        overall_level_ = overall_level_value();
        // process_ramp adds up the finished output rather than the level, so the constant overall
        // level is multiplied in once here.
        output_step_ = overall_level_ * step_;
        output_value_ = overall_level_ * level_;
    }
    announce(ST_RUN);
}

void ug_envelope::process_streaming_rate(int start_offset, int sample_count) {
    const float* rate = rate_samples() + start_offset;
    const float* overall = overall_level_samples_ + start_offset;
    float* out = signal_out_ + start_offset;
    const float target = target_;
    // The direction can be worked out again on each call, because the segment ends as soon as the
    // level meets or passes the target.
    const bool rising = target >= level_;
    const double sample_rate_hz = sample_rate();
    float level = level_;
    for (int i = 0; i < sample_count; ++i) {
        const float increment = increment_for_rate(rate[i], sample_rate_hz);
        level = rising ? level + increment : level - increment;
        if (rising ? level >= target : level <= target) {
            // The next segment produces from this very sample on.
            clock_ += i;
            level_ = target;
            out[i] = target * overall[i];
            next_segment();
            return;
        }
        out[i] = level * overall[i];
    }
    level_ = level;
    clock_ += sample_count;
}

template <bool RateStreams>
void ug_envelope::streaming_level(int start_offset, int sample_count) {
    const float* targets = level_samples() + start_offset;
    const float* rate = rate_samples() + start_offset;
    const float* overall = overall_level_samples_ + start_offset;
    float* out = signal_out_ + start_offset;
    // The direction is taken from the first target of each call, so a target that moves across the
    // level within the call counts as reached.
    const bool rising = targets[0] >= level_;
    const double sample_rate_hz = sample_rate();
    float level = level_;
    for (int i = 0; i < sample_count; ++i) {
        // The template parameter settles the choice of rate source outside the loop, and a static
        // rate skips the exp2 per sample.
        const float increment =
            RateStreams ? increment_for_rate(rate[i], sample_rate_hz) : static_increment_;
        level = rising ? level + increment : level - increment;
        const float target = targets[i];
        if (rising ? level >= target : level <= target) {
            clock_ += i;
            level_ = target;
            target_ = target;
            out[i] = target * overall[i];
            next_segment();
            return;
        }
        out[i] = level * overall[i];
    }
    level_ = level;
    clock_ += sample_count;
}

void ug_envelope::process_streaming_level(int start_offset, int sample_count) {
    if (rate_streams_) {
        streaming_level<true>(start_offset, sample_count);
    } else {
        streaming_level<false>(start_offset, sample_count);
    }
}

void ug_envelope::process_follow_level(int start_offset, int sample_count) {
    const float* level = level_samples() + start_offset;
    const float* overall = overall_level_samples_ + start_offset;
    float* out = signal_out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = level[i] * overall[i];
    }
    if (sample_count > 0) {
        // Keeps level_ at the last value followed, so that the next ramp starts there without a
        // jump.
        level_ = level[sample_count - 1];
    }
    clock_ += sample_count;
}
