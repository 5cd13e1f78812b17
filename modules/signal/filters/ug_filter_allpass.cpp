/*
 * Runs a second-order all-pass, which leaves the level of every frequency alone and shifts its
 * phase around a centre set by pitch. Pitch becomes a frequency as a fraction of the sample rate,
 * resonance becomes a bandwidth factor, and the two together give the coefficients c1 and c2. They
 * come from two shared tables or, for negative pitches, from the formulas. The static routine uses
 * the stored pair, which plug changes refresh; the modulated one works out a new pair for each
 * sample. Both carry the two-sample history s1_ and s2_ from call to call.
 */
#include "modules/signal/filters/ug_filter_allpass.h"

#include <algorithm>
#include <cmath>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTableStepsPerUnit = 512.0f;
constexpr float kLowestBandFactor = 0.5f;
constexpr float kHighestBandFactor = 4.0f;
constexpr float kHighestNormalisedFrequency = 0.5f;
constexpr float kHighestTableArgument = 1.0f;

}  // namespace

ug_filter_allpass::ug_filter_allpass() : ug_filter(kOutputPlug) {}

std::unique_ptr<ug_base> ug_filter_allpass::create_instance() const {
    return std::make_unique<ug_filter_allpass>();
}

void ug_filter_allpass::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &signal_);
    pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Controls the Filter's 'Cutoff'. 1 Volt per Octave", &pitch_);
    pins.emplace_back(nullptr, "Resonance", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Controls the rollover frequency band width", &resonance_);
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "0", "", 0u, "", &output_);
    pins.emplace_back(&freq_scale_, "Freq Scale", DR_PARAMETER, DT_ENUM, "0", kFreqScaleList, 0u,
                      kFreqScaleDescription);
}

float ug_filter_allpass::band_factor(float resonance) {
    // Resonance 0 gives 0.5, 0.5 (5 V) gives 1.25 and 1.0 (10 V) gives 2.0. The upper limit of 4
    // is reached at about 2.33.
    const float m = 1.5f * resonance + 0.5f;
    // Written so that NaN lands on the lowest factor.
    if (!(m > kLowestBandFactor)) {
        return kLowestBandFactor;
    }
    return m < kHighestBandFactor ? m : kHighestBandFactor;
}

ug_filter_allpass::coefficients ug_filter_allpass::direct_coefficients(float fn, float m) {
    // The radius and angle of the pole pair: c1 is 2 r cos(angle), and c2 is r squared, written as
    // a single exponential. For fn = 0.25 and m = 1, r is about 0.456, c1 is practically 0 and c2
    // is about 0.208.
    const double radius = std::exp(-static_cast<double>(kPi) * fn * m);
    const double angle = static_cast<double>(kTwoPi) * fn;
    coefficients c;
    c.c1 = static_cast<float>(2.0 * radius * std::cos(angle));
    c.c2 = static_cast<float>(std::exp(-static_cast<double>(kTwoPi) * fn * m));
    return c;
}

// Both tables are indexed by a fraction of the sample rate rather than by Hz, so one pair serves
// every rate; open asks for them with kNoRateKey for that reason.
void ug_filter_allpass::fill_tables(ULookup& a, ULookup& b) {
    a.SetSize(kTableSize);
    b.SetSize(kTableSize);
    for (int i = 0; i < kTableSize; ++i) {
        const double u = static_cast<double>(i) / kTableStepsPerUnit;
        a.SetValue(i, static_cast<float>(std::exp(-static_cast<double>(kTwoPi) * u)));
        b.SetValue(i, static_cast<float>(2.0 * std::cos(static_cast<double>(kTwoPi) * u)));
    }
    a.set_filled(true);
    b.set_filled(true);
}

float ug_filter_allpass::normalised_frequency(float pitch) const {
    float hz = pitch_to_hz(pitch, freq_scale_);
    if (freq_scale_ == kVoltPerKhz && !(hz > 0.0f)) {
        hz = 0.0f;
    }
    const float rate = rate_hz();
    float fn = rate > 0.0f ? hz / rate : kHighestNormalisedFrequency;
    // Half the sample rate is the highest frequency that can be represented. The negated test
    // sends NaN there as well.
    if (!(fn < kHighestNormalisedFrequency)) {
        fn = kHighestNormalisedFrequency;
    }
    // The floor is applied last, so 0 Hz is raised too. At fn = 0 the pole radius would be exp(0)
    // = 1, and the history would ring on without decaying.
    return std::max(fn, kLowestNormalisedFrequency);
}

ug_filter_allpass::coefficients ug_filter_allpass::coefficients_for(float pitch,
                                                                    float resonance) const {
    const float p = sanitised(pitch);
    const float m = band_factor(sanitised(resonance));
    const float fn = normalised_frequency(p);
    // On the octave scale a negative pitch lies below 13.75 Hz, close to the start of the tables,
    // and is computed exactly instead. A NaN pitch has become 0 by now and reads the tables.
    if (p < 0.0f || !table_a_ || !table_b_) {
        return direct_coefficients(fn, m);
    }
    float t = fn * m;
    // fn goes up to 0.5 and m up to 4, so t could reach 2, past the last argument the tables are
    // read at. At the cap c2 is already down to about 0.002.
    if (!(t < kHighestTableArgument)) {
        t = kHighestTableArgument;
    }
    coefficients c;
    // Table a holds exp(-2 pi u), so reading it at t / 2 gives the radius exp(-pi t), and at t its
    // square. Table b supplies 2 cos(2 pi fn). These are the same two values that
    // direct_coefficients computes.
    c.c1 = table_a_->Interpolate(t * 0.5f) * table_b_->Interpolate(fn);
    c.c2 = table_a_->Interpolate(t);
    return c;
}

void ug_filter_allpass::set_coefficients(float pitch, float resonance) {
    const coefficients c = coefficients_for(pitch, resonance);
    c1_ = c.c1;
    c2_ = c.c2;
}

void ug_filter_allpass::update_from_plugs() {
    const UPlug* pitch = get_plug(kPitchPlug);
    const UPlug* resonance = get_plug(kResonancePlug);
    set_coefficients(pitch ? pitch->CurrentValue() : 0.0f,
                     resonance ? resonance->CurrentValue() : 0.0f);
}

void ug_filter_allpass::open() {
    ULookup* a = nullptr;
    ULookup* b = nullptr;
    if (get_lookup_table(kTableAName, a, kNoRateKey) &&
        get_lookup_table(kTableBName, b, kNoRateKey) && a && b) {
        // fill_tables fills and marks both tables together, so the flag of the first answers for
        // the second.
        if (!a->is_filled()) {
            fill_tables(*a, *b);
        }
        table_a_ = a;
        table_b_ = b;
    } else {
        table_a_ = table_b_ = nullptr;
    }

    ug_base::open();
    // The history starts at zero, so the first samples depend on the input alone.
    s1_ = s2_ = 0.0f;
    set_process_routine(&ug_filter_allpass::process_modulated);
    // Defined coefficients before "Pitch" and "Resonance" first report (unwired, they never do).
    update_from_plugs();
}

void ug_filter_allpass::choose_routine() {
    const UPlug* pitch = get_plug(kPitchPlug);
    if (pitch && pitch->state() == ST_RUN) {
        set_process_routine(&ug_filter_allpass::process_modulated);
    } else {
        set_process_routine(&ug_filter_allpass::process_static);
    }
}

void ug_filter_allpass::on_plug_state_change(sample_time, connector* wire, state_type) {
    if (!wire) {
        return;
    }
    const UPlug* changed = wire->to;
    if (changed == get_plug(kResonancePlug) || changed == get_plug(kPitchPlug) ||
        changed == get_plug(kFreqScalePlug)) {
        // Both coefficients depend on pitch, resonance and scale together, so a change of any one
        // of them recomputes the pair.
        update_from_plugs();
    }
    if (is_signal_wire(wire)) {
        on_signal_state_change();
    }
    choose_routine();
}

// Nothing sets the settled flag, so the settle check never runs; a history that is no longer
// finite is cleared at the end of the block instead (see the routines).
void ug_filter_allpass::clear_non_finite_state() {
    // Each history value feeds into the other within a sample or two, so both are cleared even
    // when only one has gone bad.
    if (!std::isfinite(s1_) || !std::isfinite(s2_)) {
        s1_ = s2_ = 0.0f;
    }
}

bool ug_filter_allpass::state_has_settled(float) const {
    return false;
}

void ug_filter_allpass::hold_settled_state(float) {}

void ug_filter_allpass::write_settled_output(int start_offset, int sample_count) {
    std::fill_n(output_ + start_offset, sample_count, 0.0f);
}

namespace {

// w = c1 s1 + s - c2 s2; out = c2 w + s2 - c1 s1: denominator 1 - c1 z^-1 + c2 z^-2 with the
// mirrored numerator, so the gain is 1 at every frequency whatever the rounding of c1 and c2.
inline float allpass_step(float s, float c1, float c2, float& s1, float& s2) {
    // With c1 = 0, c2 = 0.208 and an empty history, a single 1 followed by zeros comes out as
    // 0.208, 0 and about 0.957: most of it arrives two samples late.
    const float w = c1 * s1 + s - c2 * s2;
    const float out = c2 * w + s2 - c1 * s1;
    // The old s1 has to move into s2 before w overwrites it, and the output above must be computed
    // from the history as it was.
    s2 = s1;
    s1 = w;
    return out;
}

}  // namespace

void ug_filter_allpass::process_static(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    float* out = output_ + start_offset;
    const float c1 = c1_;
    const float c2 = c2_;
    float s1 = s1_;
    float s2 = s2_;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = allpass_step(in[i], c1, c2, s1, s2);
    }
    s1_ = s1;
    s2_ = s2;
    // A non-finite input would otherwise stay in the recursion for good.
    clear_non_finite_state();
}

void ug_filter_allpass::process_modulated(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    const float* pitch = pitch_ + start_offset;
    const float* resonance = resonance_ + start_offset;
    float* out = output_ + start_offset;
    // Starting from the stored pair leaves it unchanged when the span is empty.
    coefficients c{c1_, c2_};
    float s1 = s1_;
    float s2 = s2_;
    for (int i = 0; i < sample_count; ++i) {
        c = coefficients_for(pitch[i], resonance[i]);
        out[i] = allpass_step(in[i], c.c1, c.c2, s1, s2);
    }
    c1_ = c.c1;
    c2_ = c.c2;
    s1_ = s1;
    s2_ = s2;
    // The test reads the members, so it must follow the write-back. Samples already written in
    // this call stay as they are; the next call starts from a zero history.
    clear_non_finite_state();
}
