/*
 * Turns value changes into samples. set_value either stores a jump at once or loads a glide's
 * differences, and process, called span by span, adds them up into the plug's buffer. A glide ends
 * in finish_ramp, which arms the same one-block countdown that a jump arms, so that the whole
 * block is overwritten before process stops writing. Without a bound plug, changes are still
 * recorded but nothing is written or announced.
 */
#include "engine/smart_output.h"

#include <algorithm>

#include "engine/ug_base.h"
#include "engine/uplug.h"

smart_output::smart_output(int mode, int default_ramp_samples)
    : default_ramp_samples_(default_ramp_samples), mode_(mode) {}

int smart_output::engine_block_size() const {
    return plug_ && plug_->owner() ? plug_->owner()->block_size() : 1;
}

void smart_output::bind(UPlug* plug) {
    plug_ = plug;
    countdown_ = engine_block_size();
}

void smart_output::set_value(sample_time time, float value, int samples) {
    if (value == value_) {
        return;
    }
    const int mode = samples > 0 ? mode_ : kJump;
    if (mode != kLinearRamp && mode != kCubicRamp) {
        // A jump replaces any glide still running: the receivers see the new value at once.
        ramp_.active = false;
        value_ = value;
        if (plug_) {
            plug_->TransmitState(time, ST_ONE_OFF);
        }
    } else {
        // ST_RUN goes out only when a glide starts; a retarget finds the receivers already told.
        if (!ramp_.active) {
            ramp_.active = true;
            if (plug_) {
                plug_->TransmitState(time, ST_RUN);
            }
        }
        // Between spans the output's value is the ramp's, so a retarget continues smoothly.
        const double from = value_;
        const double distance = static_cast<double>(value) - from;
        const double length = samples;
        ramp_.current = value_;
        ramp_.target = value;
        // A linear glide from 0 to 1 over 4 samples has step 0.25 and remaining 3: it writes 0.25,
        // 0.5 and 0.75, and the fourth decrement gives -1, where finish_ramp writes 1.
        ramp_.remaining = samples - 1;
        if (mode == kLinearRamp) {
            ramp_.step = static_cast<float>(distance / length);
            ramp_.second_difference = 0.0f;
            ramp_.third_difference = 0.0f;
        } else {
            // Forward differences of a + D (3u^2 - 2u^3), u = t / d, at t = 0.
            const double scale = distance / (length * length * length);
            ramp_.step = static_cast<float>(scale * (3.0 * length - 2.0));
            ramp_.second_difference = static_cast<float>(6.0 * scale * (length - 2.0));
            ramp_.third_difference = static_cast<float>(-12.0 * scale);
        }
    }
    countdown_ = engine_block_size();
}

void smart_output::reload_countdown() {
    // A countdown that has run out is left alone, so an idle output does not start writing again.
    if (countdown_ > 0) {
        countdown_ = engine_block_size();
    }
}

void smart_output::finish_ramp(float* samples, int index) {
    // The exact target replaces the running sum, which float rounding may have left slightly off.
    samples[index] = ramp_.target;
    value_ = ramp_.target;
    ramp_.current = ramp_.target;
    ramp_.active = false;
    countdown_ = engine_block_size();
    plug_->TransmitState(index + plug_->owner()->CurrentBlockStart(), ST_STOP);
}

void smart_output::process(int offset, int count, bool& settled) {
    if (!plug_ || count <= 0) {
        return;
    }
    float* samples = plug_->GetSamples();
    if (!samples) {
        return;
    }
    const int end = offset + count;
    if (ramp_.active) {
        settled = false;
        float current = ramp_.current;
        float step = ramp_.step;
        float second = ramp_.second_difference;
        const float third = ramp_.third_difference;
        int32_t remaining = ramp_.remaining;
        for (int i = offset; i < end; ++i) {
            current += step;
            step += second;
            second += third;
            samples[i] = current;
            if (--remaining < 0) {
                finish_ramp(samples, i);
                std::fill(samples + i + 1, samples + end, value_);
                return;
            }
        }
        ramp_.current = current;
        ramp_.step = step;
        ramp_.second_difference = second;
        ramp_.remaining = remaining;
        value_ = current;
        return;
    }
    if (countdown_ <= 0) {
        return;
    }
    std::fill(samples + offset, samples + end, value_);
    // May pass below zero: with a block of 64, spans of 40 and 40 leave 24 and then -16, which
    // counts as idle.
    countdown_ -= count;
    settled = false;
}
