/*
 * Runs a one-pole recursion, y = s + a (y - s), and outputs either y or the remainder s - y. The
 * pole a comes from pitch, through a table shared per sample rate or directly from the formula.
 * Each pass has a routine for a fixed pole and one that works the pole out for each sample; the
 * state of "Pitch" picks between them. Every routine also has a form that runs several units in
 * lanes, loading their poles and states first and storing them back afterwards. Once settled, the
 * base class's holding routine takes over until "Signal" changes state.
 */
#include "modules/signal/filters/ug_filter_1pole.h"

#include <algorithm>
#include <cmath>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"
#include "modules/signal/lanes/lane_kernels.h"

namespace {

// The table spans pitch 0 to 1.0 (10 V) in 512 steps.
constexpr float kTableStepsPerUnit = 512.0f;
constexpr float kHighestTablePitch = 1.0f;

}  // namespace

ug_filter_1pole::ug_filter_1pole() : ug_filter(kOutputPlug) {}

std::unique_ptr<ug_base> ug_filter_1pole::create_instance() const {
    return std::make_unique<ug_filter_1pole>();
}

void ug_filter_1pole::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &signal_);
    pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      kSwitchablePitchDescription, &pitch_);
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "0", "", 0u, "", &output_);
    pins.emplace_back(&freq_scale_, "Freq Scale", DR_PARAMETER, DT_ENUM, "0", kFreqScaleList,
                      IO_AUDIO_INPUT_MARK, kFreqScaleDescription);
}

float ug_filter_1pole::pole_for_cutoff(float hz, float sample_rate_hz) {
    // Without a usable rate the pole is 0, so y = s and the lowpass passes its input straight
    // through. NaN takes this branch too.
    if (!(sample_rate_hz > 0.0f)) {
        return 0.0f;
    }
    // For 440 Hz at 44100 Hz the exponent is about -0.0627 and the pole about 0.939. A cutoff of 0
    // Hz gives exactly 1, which leaves y where it is.
    return static_cast<float>(std::exp(-static_cast<double>(kTwoPi) * hz / sample_rate_hz));
}

void ug_filter_1pole::fill_coefficient_table(ULookup& table, float sample_rate_hz) {
    table.SetSize(kTableSize);
    for (int i = 0; i < kTableSize; ++i) {
        // Entry 256 is pitch 0.5, or 440 Hz, and entry 512 is pitch 1.0, or 14080 Hz. Entry 513
        // lies one step beyond, so that pitch 1.0 still has an upper neighbour to interpolate
        // with.
        const float hz = pitch_to_hz(static_cast<float>(i) / kTableStepsPerUnit, kVoltPerOctave);
        table.SetValue(i, pole_for_cutoff(limit_cutoff_hz(hz, sample_rate_hz), sample_rate_hz));
    }
    table.set_filled(true);
}

float ug_filter_1pole::pole_for_pitch(float pitch, float sample_rate_hz) const {
    float p = sanitised(pitch);
    // Any setting other than kVoltPerKhz counts as one volt per octave. The table was filled on
    // that scale, so the kHz scale must not read it.
    const bool octaves = freq_scale_ != kVoltPerKhz;
    if (octaves && p > kHighestTablePitch) {
        p = kHighestTablePitch;
    }
    // The pitch has already been capped at the top of the table, so only a negative pitch or the
    // lack of a table sends the octave scale to the formula.
    if (octaves && p >= 0.0f && table_) {
        return table_->Interpolate(p);
    }
    return pole_for_cutoff(limit_cutoff_hz(pitch_to_hz(p, freq_scale_), sample_rate_hz),
                           sample_rate_hz);
}

void ug_filter_1pole::set_pitch(float pitch) {
    a_ = pole_for_pitch(pitch, rate_hz());
}

void ug_filter_1pole::open() {
    const float rate = rate_hz();
    ULookup* table = nullptr;
    if (get_lookup_table(kCoefficientTableName, table, sample_rate_key(sample_rate())) && table) {
        if (!table->is_filled()) {
            fill_coefficient_table(*table, rate);
        }
    }
    table_ = table;

    ug_base::open();
    set_routine(true);
    y_ = 0.0f;
    // A defined pole before "Pitch" first reports (it never does when unwired).
    if (const UPlug* pitch = get_plug(kPitchPlug)) {
        set_pitch(pitch->CurrentValue());
    }
    // The check measures y_ against the input, so the state must be zeroed first. A static input
    // of 0 settles here at once, and output_settled then replaces the routine set above.
    check_settled();
}

void ug_filter_1pole::choose_routine() {
    const UPlug* pitch = get_plug(kPitchPlug);
    set_routine(pitch && pitch->state() == ST_RUN);
}

void ug_filter_1pole::set_routine(bool modulated) {
    // Each process routine is installed together with its own lane form; a mismatched pair would
    // make a voice sound different when it runs in lanes.
    if (lowpass_) {
        if (modulated) {
            set_process_routine(&ug_filter_1pole::process_lowpass_modulated,
                                kLowpassModulatedLanes);
        } else {
            set_process_routine(&ug_filter_1pole::process_lowpass, kLowpassLanes);
        }
    } else if (modulated) {
        set_process_routine(&ug_filter_1pole::process_highpass_modulated, kHighpassModulatedLanes);
    } else {
        set_process_routine(&ug_filter_1pole::process_highpass, kHighpassLanes);
    }
}

void ug_filter_1pole::on_plug_state_change(sample_time, connector* wire, state_type) {
    if (!wire) {
        return;
    }
    const UPlug* changed = wire->to;
    // The pole is recomputed even while the filter is settled, so that it is current when "Signal"
    // wakes the filter.
    if (changed == get_plug(kPitchPlug) || changed == get_plug(kFreqScalePlug)) {
        if (const UPlug* pitch = get_plug(kPitchPlug)) {
            set_pitch(pitch->CurrentValue());
        }
    }
    // This has to come before the settled test below: it clears the flag, and only then does
    // choose_routine put a filtering routine back in place of the holding one.
    if (is_signal_wire(wire)) {
        on_signal_state_change();
    }
    // A settled filter outputs its input (or 0) whatever the cutoff, so a new pitch leaves it
    // holding and asleep; only "Signal" brings it back to filtering.
    if (!is_settled()) {
        choose_routine();
    }
}

void ug_filter_1pole::clear_non_finite_state() {
    // An infinite or NaN y feeds into its own next value, so the recursion cannot be relied on to
    // recover by itself.
    if (!std::isfinite(y_)) {
        y_ = 0.0f;
    }
}

bool ug_filter_1pole::state_has_settled(float input) const {
    // A NaN input makes the comparison false, so the filter does not settle on it.
    return std::fabs(input - y_) < kSettleThreshold;
}

void ug_filter_1pole::hold_settled_state(float input) {
    y_ = input;
}

void ug_filter_1pole::write_settled_output(int start_offset, int sample_count) {
    // In the settled state y_ equals the input, so the highpass, input minus y_, is exactly 0.
    std::fill_n(output_ + start_offset, sample_count, lowpass_ ? y_ : 0.0f);
}

// With a fixed pole the state runs in double within the call: a float state stalls when the
// per-sample step falls below half a unit in the last place, which at low cutoffs happens
// far from the input value and would keep the filter from ever settling.
template <bool Lowpass>
void ug_filter_1pole::run_static(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    float* out = output_ + start_offset;
    const double a = a_;
    const double bias = kDenormalBias;
    double y = y_;
    for (int i = 0; i < sample_count; ++i) {
        const double s = in[i];
        // With a = 0.9, y = 0 and a constant input of 1, y becomes 0.1 and then 0.19, while the
        // highpass gives 0.9 and then 0.81.
        y = s + a * (y - s);
        y = (y + bias) - bias;
        out[i] = Lowpass ? static_cast<float>(y) : static_cast<float>(s - y);
    }
    y_ = static_cast<float>(y);
}

template <bool Lowpass>
void ug_filter_1pole::run_modulated(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    const float* pitch = pitch_ + start_offset;
    float* out = output_ + start_offset;
    const float rate = rate_hz();
    // Starting from the stored pole means that an empty span writes back the same value.
    float a = a_;
    float y = y_;
    for (int i = 0; i < sample_count; ++i) {
        // The pole is worked out before the sample is filtered, so each sample uses its own pitch.
        a = pole_for_pitch(pitch[i], rate);
        const float s = in[i];
        y = denormal_bias(s + a * (y - s));
        out[i] = Lowpass ? y : s - y;
    }
    a_ = a;
    y_ = y;
}

void ug_filter_1pole::process_lowpass(int start_offset, int sample_count) {
    run_static<true>(start_offset, sample_count);
}

void ug_filter_1pole::process_highpass(int start_offset, int sample_count) {
    run_static<false>(start_offset, sample_count);
}

void ug_filter_1pole::process_lowpass_modulated(int start_offset, int sample_count) {
    run_modulated<true>(start_offset, sample_count);
}

void ug_filter_1pole::process_highpass_modulated(int start_offset, int sample_count) {
    run_modulated<false>(start_offset, sample_count);
}

// --- side by side ---

const lane_routine ug_filter_1pole::kLowpassLanes{nullptr,
                                                  &ug_filter_1pole::run_side_by_side<true, false>};
const lane_routine ug_filter_1pole::kHighpassLanes{
    nullptr, &ug_filter_1pole::run_side_by_side<false, false>};
const lane_routine ug_filter_1pole::kLowpassModulatedLanes{
    &ug_filter_1pole::can_modulate_side_by_side, &ug_filter_1pole::run_side_by_side<true, true>};
const lane_routine ug_filter_1pole::kHighpassModulatedLanes{
    &ug_filter_1pole::can_modulate_side_by_side, &ug_filter_1pole::run_side_by_side<false, true>};

bool ug_filter_1pole::can_modulate_side_by_side(const ug_base& unit, int start_offset,
                                                int sample_count) {
    const auto& filter = static_cast<const ug_filter_1pole&>(unit);
    // The modulated lanes read the pole from the table alone, so they need the octave scale and at
    // least two entries to interpolate between. When this returns false, the unit has to take its
    // ordinary routine.
    if (filter.freq_scale_ == kVoltPerKhz || !filter.table_ || filter.table_->size() < 2) {
        return false;
    }
    // A negative pitch takes the formula, which the lanes do not.
    return !lane_kernels::any_below(filter.pitch_ + start_offset, sample_count, 0.0f);
}

template <bool Lowpass, bool Modulated>
void ug_filter_1pole::run_side_by_side(ug_base* const* units, int lanes, int width,
                                       int start_offset, int sample_count) {
    lane_kernels::one_pole_lanes l;
    l.lanes = lanes;
    for (int lane = 0; lane < lanes; ++lane) {
        const auto* filter = static_cast<const ug_filter_1pole*>(units[lane]);
        l.signal[lane] = filter->signal_;
        l.pitch[lane] = filter->pitch_;
        l.output[lane] = filter->output_;
        // The static forms have no precondition, so a unit without a table can arrive here and
        // must not be dereferenced.
        l.table[lane] = filter->table_ ? filter->table_->data() : nullptr;
        // The last index that still has a right-hand neighbour: 512 for the 514 entries.
        l.table_last[lane] = filter->table_ ? static_cast<float>(filter->table_->size() - 2) : 0.0f;
        l.pole[lane] = filter->a_;
        l.y[lane] = filter->y_;
    }
    if (Modulated) {
        lane_kernels::one_pole_modulated(l, width, start_offset, sample_count, Lowpass);
    } else {
        lane_kernels::one_pole_static(l, width, start_offset, sample_count, Lowpass);
    }
    // Pole and state go back to each unit, so the next call can run it alone or in different lanes
    // without a break in the signal.
    for (int lane = 0; lane < lanes; ++lane) {
        auto* filter = static_cast<ug_filter_1pole*>(units[lane]);
        filter->a_ = l.pole[lane];
        filter->y_ = l.y[lane];
    }
}
