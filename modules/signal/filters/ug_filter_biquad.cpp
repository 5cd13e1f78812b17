/*
 * Runs each sample through four one-pole stages in series, subtracting a scaled copy of the
 * previous output from the input to make resonance. Pitch becomes the triple k, p and scale, read
 * from two tables shared per sample rate or worked out by formula, and resonance times scale gives
 * the feedback. State changes refresh those values and pick a static routine, which holds them for
 * the block, or a modulated one, which derives them for every sample. Both load the ladder into
 * locals, call step() per sample and store it back. The side-by-side entry points do the same for
 * several units at once through lane_kernels.
 */
#include "modules/signal/filters/ug_filter_biquad.h"

#include <algorithm>
#include <cmath>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"
#include "modules/signal/lanes/lane_kernels.h"

namespace {

// One unit of pitch is 10 V, so pitch 0.3 (3 V) falls at position 153.6, between entries 153 and
// 154.
constexpr float kTableStepsPerUnit = 512.0f;
// Pitch 1.0 lands on position 512 and interpolation also reads entry 513, which is why the tables
// hold 514 entries and not 513.
constexpr float kHighestTablePitch = 1.0f;
// The tables reach half the sample rate; the direct path stops at 0.495 of it.
constexpr float kTableCutoffLimitOfRate = 0.5f;
// k = 3.6 u - 1.6 u^2 - 1 and the resonance scale exp((1 - p) x 1.386249): at p = 0 the scale
// is about 4, where the ladder starts to oscillate on its own.
constexpr float kKLinear = 3.6f;
// With both terms, u = 0.5 gives k = 1.8 - 0.4 - 1 = 0.4, and u = 1 gives k = 3.6 - 1.6 - 1 = 1.
constexpr float kKSquare = 1.6f;
constexpr float kScaleExponent = 1.386249f;
// One sixth. The clipped value v - v^3 / 6 peaks at about 0.94 for v = 1.41 and is back at 0 for v
// = 2.45.
constexpr float kSoftClipCubic = 0.16666667f;

// The cutoff as a fraction of half the sample rate.
float normalised_cutoff(float hz, float sample_rate_hz) {
    // 1 kHz at 48 kHz gives 2000 / 48000, about 0.042. A rate of zero gives 0 and avoids the
    // division.
    return sample_rate_hz > 0.0f ? 2.0f * hz / sample_rate_hz : 0.0f;
}

}  // namespace

ug_filter_biquad::ug_filter_biquad() : ug_filter(kOutputPlug) {}

std::unique_ptr<ug_base> ug_filter_biquad::create_instance() const {
    return std::make_unique<ug_filter_biquad>();
}

// The order of these entries must match the plug index constants in the header, because get_plug()
// is called with those numbers.
void ug_filter_biquad::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &signal_);
    pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      kSwitchablePitchDescription, &pitch_);
    pins.emplace_back(nullptr, "Resonance", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Emphasises the Cutoff frequency", &resonance_);
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "0", "", 0u, "", &output_);
    pins.emplace_back(&mode_, "Mode", DR_IN, DT_ENUM, "0", "4 Pole LP", IO_HIDDEN,
                      "Not used at present");
    pins.emplace_back(nullptr, "Boost/Cut", DR_IN, DT_AUDIO, "0", "10,-10,10,-10",
                      IO_HIDDEN | IO_AUDIO_INPUT_MARK,
                      "For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT",
                      &boost_cut_);
    pins.emplace_back(&freq_scale_, "Freq Scale", DR_PARAMETER, DT_ENUM, "0", kFreqScaleList, 0u,
                      kFreqScaleDescription);
}

// Setting p = (k + 1) / 2 gives every stage unit gain at 0 Hz: a steady x settles where y (1 + k)
// = 2 p x, so y = x. For u = 0.5, k = 0.4, p = 0.7 and scale = exp(0.3 x 1.386249), about 1.52.
ug_filter_biquad::coefficients ug_filter_biquad::coefficients_for(float u) {
    coefficients c;
    c.k = kKLinear * u - kKSquare * (u * u) - 1.0f;
    c.p = (c.k + 1.0f) * 0.5f;
    c.scale = std::exp((1.0f - c.p) * kScaleExponent);
    return c;
}

// The entries are always laid out at one volt per octave, whatever scale the calling unit uses,
// since units at the same rate share the tables. Readers at one volt per kHz must therefore bypass
// them.
void ug_filter_biquad::fill_tables(ULookup& scale, ULookup& kp, float sample_rate_hz) {
    scale.SetSize(kTableSize);
    kp.SetSize(kTableSize);
    // Capping the cutoff here keeps u at or below 1, so k stays within -1 to 1 for the top entries
    // even at low sample rates.
    const float top = kTableCutoffLimitOfRate * sample_rate_hz;
    for (int i = 0; i < kTableSize; ++i) {
        const float hz = pitch_to_hz(static_cast<float>(i) / kTableStepsPerUnit, kVoltPerOctave);
        const coefficients c =
            coefficients_for(normalised_cutoff(std::min(hz, top), sample_rate_hz));
        kp.SetValue(i, c.k);
        scale.SetValue(i, c.scale);
    }
    // Marked only after every entry is written, since open() skips the fill once both flags are
    // set.
    scale.set_filled(true);
    kp.set_filled(true);
}

ug_filter_biquad::coefficients ug_filter_biquad::coefficients_for_pitch(
    float pitch, float sample_rate_hz) const {
    // The three cases below are: octaves from 0 V up, read from the tables; octaves below 0 V or
    // without tables, by formula; and volts per kHz, by formula and without the 10 V cap.
    float q = sanitised(pitch);
    const bool octaves = freq_scale_ != kVoltPerKhz;
    if (octaves && q > kHighestTablePitch) {
        q = kHighestTablePitch;
    }
    if (octaves && q >= 0.0f && scale_table_ && kp_table_) {
        coefficients c;
        c.k = kp_table_->Interpolate(q);
        // p is derived from the interpolated k and not tabulated, so the two keep the relation
        // that gives the stages unit gain at 0 Hz.
        c.p = (c.k + 1.0f) * 0.5f;
        c.scale = scale_table_->Interpolate(q);
        return c;
    }
    const float hz = limit_cutoff_hz(pitch_to_hz(q, freq_scale_), sample_rate_hz);
    return coefficients_for(normalised_cutoff(hz, sample_rate_hz));
}

void ug_filter_biquad::set_coefficients(float pitch, float resonance) {
    const coefficients c = coefficients_for_pitch(pitch, rate_hz());
    k_ = c.k;
    p_ = c.p;
    scale_ = c.scale;
    // The scale falls as the cutoff rises, so one resonance setting needs less feedback higher up:
    // 0.5 gives about 2 at u = 0 but 0.5 at u = 1.
    feedback_ = sanitised(resonance) * c.scale;
}

void ug_filter_biquad::open() {
    const float rate = rate_hz();
    // The entries depend on the rate through the half-rate cap and u, so the rate is part of the
    // table's identity.
    const int key = sample_rate_key(sample_rate());
    ULookup* scale = nullptr;
    ULookup* kp = nullptr;
    // Both tables are needed together. If either lookup fails, both pointers become null and
    // coefficients_for_pitch() falls back to the formulas.
    if (get_lookup_table(kScaleTableName, scale, key) && get_lookup_table(kKpTableName, kp, key) &&
        scale && kp) {
        // One unfilled table is enough to refill the pair, so k and scale come from the same
        // calculation.
        if (!scale->is_filled() || !kp->is_filled()) {
            fill_tables(*scale, *kp, rate);
        }
        scale_table_ = scale;
        kp_table_ = kp;
    } else {
        scale_table_ = kp_table_ = nullptr;
    }

    ug_base::open();
    set_process_routine(&ug_filter_biquad::process_modulated, kModulatedLanes);
    clear_ladder();
    // Defined coefficients before "Pitch" and "Resonance" first report (unwired, they never do).
    const UPlug* pitch = get_plug(kPitchPlug);
    const UPlug* resonance = get_plug(kResonancePlug);
    // This relies on the table pointers being set above, since it reads through them.
    set_coefficients(pitch ? pitch->CurrentValue() : 0.0f,
                     resonance ? resonance->CurrentValue() : 0.0f);
    check_settled();
}

// Only the state of "Pitch" decides. In the static routine the feedback stays at the value
// set_coefficients() last left, and a missing pitch plug also selects it.
void ug_filter_biquad::choose_routine() {
    const UPlug* pitch = get_plug(kPitchPlug);
    if (pitch && pitch->state() == ST_RUN) {
        set_process_routine(&ug_filter_biquad::process_modulated, kModulatedLanes);
    } else {
        set_process_routine(&ug_filter_biquad::process_static, kStaticLanes);
    }
}

void ug_filter_biquad::on_plug_state_change(sample_time, connector* wire, state_type) {
    if (!wire) {
        return;
    }
    const UPlug* changed = wire->to;
    // These run even while the ladder is settled, so the coefficients are current when "Signal"
    // starts it filtering again.
    if (changed == get_plug(kResonancePlug) || changed == get_plug(kPitchPlug) ||
        changed == get_plug(kFreqScalePlug)) {
        const UPlug* pitch = get_plug(kPitchPlug);
        const UPlug* resonance = get_plug(kResonancePlug);
        set_coefficients(pitch ? pitch->CurrentValue() : 0.0f,
                         resonance ? resonance->CurrentValue() : 0.0f);
    }
    if (is_signal_wire(wire)) {
        on_signal_state_change();
    }
    // A settled ladder holds its output whatever the cutoff or resonance; only "Signal" brings
    // it back to filtering.
    if (!is_settled()) {
        choose_routine();
    }
}

// Each y and its m partner must stay equal between samples. Clearing them together keeps that
// rule, which to_lane() depends on.
void ug_filter_biquad::clear_ladder() {
    w0_ = y1_ = y1m_ = y2_ = y2m_ = y3_ = y3m_ = y4_ = 0.0f;
}

// The whole ladder goes, not just the output: each stage feeds on its own previous value, so a
// non-finite one left behind would keep itself alive.
void ug_filter_biquad::clear_non_finite_state() {
    if (!std::isfinite(y4_)) {
        clear_ladder();
    }
}

// At rest the unit-gain stages agree with one another, so the gaps between the first three measure
// how far the ladder still has to move. The input is not used, because feedback holds the stages
// away from it.
bool ug_filter_biquad::state_has_settled(float) const {
    return std::fabs(y2_ - y1_) + std::fabs(y3_ - y2_) < kSettleThreshold;
}

void ug_filter_biquad::hold_settled_state(float) {
    // The ladder holds its own converged output, not the input: with resonance the output
    // settles well below the input, and stepping to the input would be heard.
}

void ug_filter_biquad::write_settled_output(int start_offset, int sample_count) {
    std::fill_n(output_ + start_offset, sample_count, y4_);
}

ug_filter_biquad::ladder ug_filter_biquad::load() const {
    // The initialiser is positional, so its order must follow the member order of the ladder
    // struct.
    return ladder{w0_, y1_, y1m_, y2_, y2m_, y3_, y3m_, y4_};
}

void ug_filter_biquad::store(const ladder& s) {
    w0_ = s.w0;
    y1_ = s.y1;
    y1m_ = s.y1m;
    y2_ = s.y2;
    y2m_ = s.y2m;
    y3_ = s.y3;
    y3m_ = s.y3m;
    y4_ = s.y4;
}

// Each stage is p times the sum of its current and previous input, less k times its own previous
// output. All new values are computed from the old state before any is stored; storing earlier
// would mix two samples. The feedback uses the last y4, a delay of one sample.
template <bool Bias>
inline float ug_filter_biquad::step(ladder& s, float input, float feedback, float p, float k) {
    const float w = input - feedback * s.y4;
    const float y1 = (w + s.w0) * p - k * s.y1;
    const float y2 = (y1 + s.y1m) * p - k * s.y2;
    const float y3 = (y2 + s.y2m) * p - k * s.y3;
    const float v = (y3 + s.y3m) * p - k * s.y4;
    float y4 = v - v * v * v * kSoftClipCubic;
    // Beyond the square root of 6 the cubic folds the value over; the stage then gives 0.
    if (std::signbit(y4) != std::signbit(v)) {
        // For example v = 3 gives 3 - 4.5 = -1.5, which has the wrong sign, so the output becomes
        // 0 instead of jumping to the other side.
        y4 = 0.0f;
    }
    s.w0 = w;
    s.y1 = s.y1m = y1;
    s.y2 = s.y2m = y2;
    s.y3 = s.y3m = y3;
    // The bias goes into the stored state as well as the returned sample, so it circulates through
    // the feedback and the last stage.
    s.y4 = Bias ? denormal_bias(y4) : y4;
    return s.y4;
}

template <bool Bias>
void ug_filter_biquad::run_static(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    float* out = output_ + start_offset;
    const float feedback = feedback_;
    const float p = p_;
    const float k = k_;
    ladder s = load();
    for (int i = 0; i < sample_count; ++i) {
        out[i] = step<Bias>(s, in[i], feedback, p, k);
    }
    store(s);
}

void ug_filter_biquad::process_static(int start_offset, int sample_count) {
    if (denormals_flushed()) {
        run_static<false>(start_offset, sample_count);
    } else {
        run_static<true>(start_offset, sample_count);
    }
}

template <bool Bias, bool FromTables>
void ug_filter_biquad::run_modulated(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    const float* pitch = pitch_ + start_offset;
    const float* resonance = resonance_ + start_offset;
    float* out = output_ + start_offset;
    const float rate = rate_hz();
    // Both tables have the same points (checked before this routine is chosen), so one
    // position serves both reads; the arithmetic is ULookup::Interpolate's.
    const float* kp = FromTables ? kp_table_->data() : nullptr;
    const float* scale = FromTables ? scale_table_->data() : nullptr;
    // The largest position is size - 2, or 512 here, so that index + 1 still lies inside the
    // table.
    const float last = FromTables ? static_cast<float>(kp_table_->size() - 2) : 0.0f;
    // Starting from the members means that a call with no samples writes back the values it found.
    coefficients c{k_, p_, scale_};
    float feedback = feedback_;
    ladder s = load();
    for (int i = 0; i < sample_count; ++i) {
        const float q = sanitised(pitch[i]);
        if (FromTables && q >= 0.0f) {
            // q at or above 0: the position is 0 or more, so truncation is the floor.
            const float position =
                std::min(std::min(q, kHighestTablePitch) * kTableStepsPerUnit, last);
            const auto index = static_cast<size_t>(static_cast<int32_t>(position));
            const float fraction = position - static_cast<float>(index);
            c.k = kp[index] + fraction * (kp[index + 1] - kp[index]);
            c.p = (c.k + 1.0f) * 0.5f;
            c.scale = scale[index] + fraction * (scale[index + 1] - scale[index]);
        } else {
            // Reached for a negative pitch, or for every sample when the tables are not in use.
            c = coefficients_for_pitch(q, rate);
        }
        feedback = sanitised(resonance[i]) * c.scale;
        out[i] = step<Bias>(s, in[i], feedback, c.p, c.k);
    }
    store(s);
    // The last sample's coefficients are kept, so the members describe the point where the block
    // ended.
    k_ = c.k;
    p_ = c.p;
    scale_ = c.scale;
    feedback_ = feedback;
}

// Equal sizes let one index serve both tables, and at least two entries keep size - 2 from going
// below zero.
bool ug_filter_biquad::modulates_from_tables() const {
    return freq_scale_ != kVoltPerKhz && scale_table_ && kp_table_ && kp_table_->size() >= 2 &&
           kp_table_->size() == scale_table_->size();
}

// Neither answer changes during the call, so the choice among the four instantiations is made once
// and the loop carries no such tests.
void ug_filter_biquad::process_modulated(int start_offset, int sample_count) {
    const bool tables = modulates_from_tables();
    const bool flushed = denormals_flushed();
    if (tables && flushed) {
        run_modulated<false, true>(start_offset, sample_count);
    } else if (tables) {
        run_modulated<true, true>(start_offset, sample_count);
    } else if (flushed) {
        run_modulated<false, false>(start_offset, sample_count);
    } else {
        run_modulated<true, false>(start_offset, sample_count);
    }
}

// --- side by side ---

const lane_routine ug_filter_biquad::kStaticLanes{nullptr,
                                                  &ug_filter_biquad::run_static_side_by_side};
// The modulated routine has a test to pass before it runs in lanes. The static one has none, as
// its coefficients are already fixed and it reads no table.
const lane_routine ug_filter_biquad::kModulatedLanes{&ug_filter_biquad::can_modulate_side_by_side,
                                                     &ug_filter_biquad::run_modulated_side_by_side};

// One negative pitch anywhere in the span rules out the whole span for this unit. The unit must be
// a ug_filter_biquad, because the cast is unchecked.
bool ug_filter_biquad::can_modulate_side_by_side(const ug_base& unit, int start_offset,
                                                 int sample_count) {
    const auto& ladder = static_cast<const ug_filter_biquad&>(unit);
    if (!ladder.modulates_from_tables()) {
        return false;
    }
    // A negative pitch takes the formulas, which the lanes do not.
    return !lane_kernels::any_below(ladder.pitch_ + start_offset, sample_count, 0.0f);
}

// The m values are not copied, because they equal y1, y2 and y3 between samples. Missing tables
// leave null pointers here, which suits the static kernel only; can_modulate_side_by_side()
// refuses such units.
void ug_filter_biquad::to_lane(lane_kernels::ladder_lanes& l, int lane) const {
    l.signal[lane] = signal_;
    l.pitch[lane] = pitch_;
    l.resonance[lane] = resonance_;
    l.output[lane] = output_;
    l.kp_table[lane] = kp_table_ ? kp_table_->data() : nullptr;
    l.scale_table[lane] = scale_table_ ? scale_table_->data() : nullptr;
    l.table_last[lane] = kp_table_ ? static_cast<float>(kp_table_->size() - 2) : 0.0f;
    l.feedback[lane] = feedback_;
    l.p[lane] = p_;
    l.k[lane] = k_;
    l.scale[lane] = scale_;
    l.w0[lane] = w0_;
    l.y1[lane] = y1_;
    l.y2[lane] = y2_;
    l.y3[lane] = y3_;
    l.y4[lane] = y4_;
}

// Restores the m partners from the same lane values, so a later single-unit block continues from
// exactly this state. Coefficients and feedback come back too, since the modulated kernel changes
// them.
void ug_filter_biquad::from_lane(const lane_kernels::ladder_lanes& l, int lane) {
    feedback_ = l.feedback[lane];
    p_ = l.p[lane];
    k_ = l.k[lane];
    scale_ = l.scale[lane];
    w0_ = l.w0[lane];
    y1_ = y1m_ = l.y1[lane];
    y2_ = y2m_ = l.y2[lane];
    y3_ = y3m_ = l.y3[lane];
    y4_ = l.y4[lane];
}

// Every unit is loaded before the kernel runs and written back after it, in the same lane order.
// All of them must be of this class and share the same span of samples.
void ug_filter_biquad::run_side_by_side(ug_base* const* units, int lanes, int width,
                                        int start_offset, int sample_count, bool modulated) {
    lane_kernels::ladder_lanes l;
    l.lanes = lanes;
    for (int lane = 0; lane < lanes; ++lane) {
        static_cast<const ug_filter_biquad*>(units[lane])->to_lane(l, lane);
    }
    // The same condition process_static() and process_modulated() use, so a unit gets the same
    // denormal treatment alone or in a lane.
    const bool bias = !denormals_flushed();
    if (modulated) {
        lane_kernels::ladder_modulated(l, width, start_offset, sample_count, bias);
    } else {
        lane_kernels::ladder_static(l, width, start_offset, sample_count, bias);
    }
    for (int lane = 0; lane < lanes; ++lane) {
        static_cast<ug_filter_biquad*>(units[lane])->from_lane(l, lane);
    }
}

void ug_filter_biquad::run_static_side_by_side(ug_base* const* units, int lanes, int width,
                                               int start_offset, int sample_count) {
    run_side_by_side(units, lanes, width, start_offset, sample_count, false);
}

void ug_filter_biquad::run_modulated_side_by_side(ug_base* const* units, int lanes, int width,
                                                  int start_offset, int sample_count) {
    run_side_by_side(units, lanes, width, start_offset, sample_count, true);
}
