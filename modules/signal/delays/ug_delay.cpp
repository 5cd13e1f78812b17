/*
 * Runs a circular buffer in which the slot at the write index holds the oldest sample, so a read
 * offset counts forward from there: the larger the offset, the shorter the delay. Each step reads
 * the delayed sample, outputs it, and overwrites the oldest slot with the input plus the scaled
 * feedback. open() prepares the line, the read position and one of eight routines;
 * on_plug_state_change redoes the parts that a changed pin affects. The write index carries over
 * from block to block.
 */
#include "modules/signal/delays/ug_delay.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/connector.h"
#include "engine/uplug.h"

namespace {

// Added and taken away again on every write, so that a decaying line never holds denormals.
constexpr float kDenormalBias = 1e-18f;

using Routine = ug_base::process_routine;

// Converts to the base class's member pointer type, which is valid only because the routine is
// then called on a ug_delay. The parameter order I, M, F is also the index order of kRoutines.
template <bool I, bool M, bool F>
constexpr Routine delay_routine() {
    return static_cast<Routine>(&ug_delay::sub_process<I, M, F>);
}

// [interpolate][modulation streams][feedback streams]
constexpr Routine kRoutines[2][2][2] = {
    {{delay_routine<false, false, false>(), delay_routine<false, false, true>()},
     {delay_routine<false, true, false>(), delay_routine<false, true, true>()}},
    {{delay_routine<true, false, false>(), delay_routine<true, false, true>()},
     {delay_routine<true, true, false>(), delay_routine<true, true, true>()}},
};

}  // namespace

ug_delay::ug_delay() {
    set_process_routine(kRoutines[0][0][0]);
}

ug_delay::~ug_delay() = default;

std::unique_ptr<ug_base> ug_delay::create_instance() const {
    return std::make_unique<ug_delay>();
}

// The order of the entries must match the plug index constants; ug_delay2 also picks two of them
// by index.
void ug_delay::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal In", DR_IN, DT_AUDIO, "", "", IO_NOT_POLYPHONIC, "",
                      &signal_in_);
    // The default of 5 V equals modulation_top_, so an untouched pin gives offset 0 and thus the
    // full delay time.
    pins.emplace_back(nullptr, "Modulation", DR_IN, DT_AUDIO, "5", "5,-5,5,-5", IO_AUDIO_INPUT_MARK,
                      "Varies the delay time dynamically ( -5V to +5V )", &modulation_);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &signal_out_);
    pins.emplace_back(&max_delay_seconds_, "Delay Time (secs)", DR_PARAMETER, DT_FLOAT, "0.25", "",
                      0u, "Max delay time in Seconds. Limited to maximum 10s.");
    pins.emplace_back(&interpolate_, "Interpolate Output", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Provides smoother modulation of delay time, but increases CPU load");
    pins.emplace_back(nullptr, "Feedback", DR_IN, DT_AUDIO, "0", "10,0,10,0", IO_AUDIO_INPUT_MARK,
                      "", &feedback_in_);
}

void ug_delay::open() {
    ug_base::open();
    if (UPlug* out = get_plug(kSignalOutPlug)) {
        out->TransmitState(clock(), ST_RUN);
    }
    if (!buffer_) {
        allocate_buffer();
    }
    feedback_ = current_value(kFeedbackPlug);
    // Needs the line allocated first, because the offset is scaled by length_.
    set_read_position(current_value(kModulationPlug));
    choose_routine();
}

void ug_delay::allocate_buffer() {
    const double rate = sample_rate();
    // At 44100 Hz, 0.25 s gives 11025 samples. A negative or NaN time fails both tests below and
    // leaves a length of one.
    const double wanted = rate * static_cast<double>(max_delay_seconds_);
    // Compared before the conversion: a NaN or huge time must not reach the integer cast.
    int32_t length = 1;
    const double longest = std::trunc(rate) * kMaxDelaySeconds;
    if (wanted > rate * kMaxDelaySeconds) {
        length = static_cast<int32_t>(longest);
    } else if (wanted >= 1.0) {
        length = static_cast<int32_t>(wanted);
    }
    length = std::max<int32_t>(length, 1);

    // A shorter line reuses the storage it has (no allocation for a shrinking delay time).
    if (!buffer_ || length > capacity_) {
        // Frees the old line before asking for the new one, so the two never take up memory
        // together; if the request fails, the old line is gone and one_sample_line_ serves
        // instead.
        buffer_.reset();
        buffer_.reset(new (std::nothrow) float[static_cast<size_t>(length)]);
        if (buffer_) {
            capacity_ = length;
        } else {
            capacity_ = 1;
            length = 1;
            post_message("Not enough memory for the delay line: it is one sample long.");
        }
    }
    line_ = buffer_ ? buffer_.get() : &one_sample_line_;
    std::fill_n(line_, length, 0.0f);
    length_ = length;
    // An index kept from a longer line could lie outside the new one: 900 is no slot of a line of
    // 500.
    write_index_ = 0;
}

// With 1001 samples, a top of 0.5 and 0 V, a is 500.5: offset 500 and fraction 0.5, which
// interpolation turns into a delay of 500.5 samples. On a one-sample line both clamps give offset
// 0.
ug_delay::read_position ug_delay::read_position_for(float modulation) const {
    const float a = (modulation_top_ - modulation) * static_cast<float>(length_);
    const int32_t last = length_ - 1;
    // Beyond either end of the range the delay is clamped to exactly one sample or exactly
    // the whole line: the read never looks into the slot about to be written. NaN reads as the
    // longest delay.
    if (!(a > 0.0f)) {
        return {0, 0.0f};
    }
    if (a >= static_cast<float>(last)) {
        return {last, 0.0f};
    }
    const float whole = std::floor(a);
    return {static_cast<int32_t>(whole), a - whole};
}

void ug_delay::set_read_position(float modulation) {
    const read_position position = read_position_for(modulation);
    read_offset_ = position.offset;
    fraction_ = position.fraction;
}

void ug_delay::on_plug_state_change(sample_time, connector* wire, state_type) {
    const UPlug* input = wire ? wire->to : nullptr;
    if (!input) {
        return;
    }
    if (input == get_plug(kDelayTimePlug)) {
        allocate_buffer();
        // The old offset was computed for the old length and could point past a shorter line.
        set_read_position(current_value(kModulationPlug));
        return;
    }
    if (input == get_plug(kFeedbackPlug)) {
        feedback_ = current_value(kFeedbackPlug);
    } else if (input == get_plug(kModulationPlug)) {
        set_read_position(current_value(kModulationPlug));
    }
    // Also serves a change of "Interpolate Output", which needs no branch of its own because
    // interpolate_ is read here.
    choose_routine();
}

void ug_delay::choose_routine() {
    set_process_routine(kRoutines[interpolate_ ? 1 : 0][streams(kModulationPlug) ? 1 : 0]
                                 [streams(kFeedbackPlug) ? 1 : 0]);
}

bool ug_delay::streams(int plug) const {
    const UPlug* p = get_plug(plug);
    return p && p->state() == ST_RUN;
}

float ug_delay::current_value(int plug) const {
    const UPlug* p = get_plug(plug);
    return p ? p->CurrentValue() : 0.0f;
}

template <bool Interpolate, bool ModulationStreams, bool FeedbackStreams>
void ug_delay::sub_process(int start_offset, int sample_count) {
    const float* in = signal_in_ + start_offset;
    const float* modulation = modulation_ + start_offset;
    const float* feedback = feedback_in_ + start_offset;
    float* out = signal_out_ + start_offset;
    float* const line = line_;
    const int32_t length = length_;
    int32_t write = write_index_;
    int32_t offset = read_offset_;
    float fraction = fraction_;
    const float fixed_feedback = feedback_;

    for (int i = 0; i < sample_count; ++i) {
        if constexpr (ModulationStreams) {
            const read_position position = read_position_for(modulation[i]);
            offset = position.offset;
            fraction = position.fraction;
        }
        // Both terms are below length, so one subtraction is enough to wrap. With length 1000,
        // write 900 and offset 500, p becomes 400, the slot written 500 samples ago.
        int32_t p = write + offset;
        if (p >= length) {
            p -= length;
        }
        // Must come before the write below: at offset 0 this is the very slot about to be
        // overwritten.
        float y = line[p];
        if constexpr (Interpolate) {
            const int32_t next = p + 1 == length ? 0 : p + 1;
            // Leans towards the next slot, which is one sample newer. At the largest offset that
            // slot is the oldest sample, but the fraction is then 0 and it adds nothing.
            y = (1.0f - fraction) * y + fraction * line[next];
        }
        out[i] = y;
        const float g = FeedbackStreams ? feedback[i] : fixed_feedback;
        // What the line keeps must be a number: a NaN or an infinity would come round for good
        // (even a feedback of 0 keeps it: 0 x NaN is NaN), so the line takes silence instead.
        const float kept = ((y * g + in[i]) + kDenormalBias) - kDenormalBias;
        line[write] = std::isfinite(kept) ? kept : 0.0f;
        if (++write == length) {
            write = 0;
        }
    }
    write_index_ = write;
    if constexpr (ModulationStreams) {
        // Keeps the position of the last sample, so that read_offset() and delay_samples() follow
        // a streaming modulation.
        read_offset_ = offset;
        fraction_ = fraction;
    }
}
