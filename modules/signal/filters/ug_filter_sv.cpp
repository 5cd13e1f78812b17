/*
 * Runs a two-memory recursion, low_ and band_, from which the lowpass, highpass, bandpass and
 * band-reject outputs are all taken. Opening the unit fills or picks up two shared tables, notes
 * which outputs are wired and sets starting values for the coefficient c_, the damping q_ and the
 * cap limit_. Plug reports then refresh those values and select a routine, a cheaper one where a
 * single output is wired, and the routine carries the memories from span to span. The last section
 * runs several units together by copying their state into lanes and back.
 */
#include "modules/signal/filters/ug_filter_sv.h"

#include <algorithm>
#include <cmath>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"
#include "modules/signal/lanes/lane_kernels.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTableStepsPerUnit = 512.0f;
constexpr int kTopTableEntry = 512;
// Limit table entry i = ((0.000025 i + 0.009) i + 7.8) x 0.1: 0.78 without resonance, about
// 1.893 at the top.
constexpr float kLimitSquare = 0.000025f;
constexpr float kLimitLinear = 0.009f;
constexpr float kLimitConstant = 7.8f;
constexpr float kLimitScale = 0.1f;
constexpr int kHighestLimitIndex = 511;

// The same formula fills the table and replaces it when it is absent. Entry 256, for half
// resonance: (0.0064 + 0.009) x 256 = 3.9424, plus 7.8 is 11.7424, times 0.1 is about 1.174.
float limit_entry(int i) {
    const auto x = static_cast<float>(i);
    return ((kLimitSquare * x + kLimitLinear) * x + kLimitConstant) * kLimitScale;
}

// The resonance as the damping and the limit take it: 0 for r <= 0 (and NaN), at most 0.9992.
float used_resonance(float r) {
    // Negated so that NaN leaves as 0 instead of reaching the integer conversion in limit_index,
    // where it would be undefined.
    if (!(r > 0.0f)) {
        return 0.0f;
    }
    // The cap keeps some damping at full resonance: 2 - 2 x 0.9992 = 0.0016.
    return r < ug_filter_sv::kHighestResonance ? r : ug_filter_sv::kHighestResonance;
}

int limit_index(float used) {
    return std::min(static_cast<int>(kTableStepsPerUnit * used), kHighestLimitIndex);
}

// The Chamberlin step; the caller takes the outputs it writes from low, high and band.
struct sv_step {
    float low;
    float band;
    float high;
    // The order matters: low takes the previous band, high the new low with the old band, and band
    // the new high. With c = 0.5, q = 1, empty memories and a steady input of 1, and the bias left
    // aside, the first step gives low 0, high 1, band 0.5; the second gives low 0.25, high 0.25,
    // band 0.625.
    void run(float s, float c, float q) {
        low = low + c * band;
        high = s - q * band - low;
        band = ug_filter::denormal_bias(c * high + band);
    }
};

}  // namespace

ug_filter_sv::ug_filter_sv() : ug_filter(kLowPassPlug) {
    // No settle check runs until "Signal" first changes state.
    set_settled(true);
}

std::unique_ptr<ug_base> ug_filter_sv::create_instance() const {
    return std::make_unique<ug_filter_sv>();
}

// The order must match the plug constants of the class, because get_plug is called with those
// indices.
void ug_filter_sv::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &signal_);
    pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Controls the Filter's 'Cutoff'. 1 Volt per Octave", &pitch_);
    pins.emplace_back(nullptr, "Resonance", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Emphasises the Cutoff frequency", &resonance_);
    pins.emplace_back(nullptr, "Low Pass", DR_OUT, DT_AUDIO, "0", "", 0u, "", &low_pass_);
    pins.emplace_back(nullptr, "Hi Pass", DR_OUT, DT_AUDIO, "0", "", 0u, "", &hi_pass_);
    pins.emplace_back(nullptr, "Band Pass", DR_OUT, DT_AUDIO, "0", "", 0u, "", &band_pass_);
    pins.emplace_back(nullptr, "Band Reject", DR_OUT, DT_AUDIO, "0", "", 0u, "", &band_reject_);
    pins.emplace_back(&freq_scale_, "Freq Scale", DR_PARAMETER, DT_ENUM, "0", kFreqScaleList, 0u,
                      kFreqScaleDescription);
}

// Holding the frequency at half the rate makes the entries top out at pi. That is above every
// limit entry, so callers still have to apply the cap.
void ug_filter_sv::fill_cutoff_table(ULookup& table, float sample_rate_hz) {
    table.SetSize(kTableSize);
    const double half_rate = 0.5 * sample_rate_hz;
    const double per_hz = static_cast<double>(kPi) / sample_rate_hz * 2.0;
    for (int i = 0; i < kTableSize; ++i) {
        const double hz = pitch_to_hz(static_cast<float>(i) / kTableStepsPerUnit, kVoltPerOctave);
        table.SetValue(i, static_cast<float>(std::min(hz, half_rate) * per_hz));
    }
    // Raised after the last entry is written, because open skips the filling once the flag is set.
    table.set_filled(true);
}

void ug_filter_sv::fill_limit_table(ULookup& table) {
    table.SetSize(kTableSize);
    for (int i = 0; i < kTableSize; ++i) {
        table.SetValue(i, limit_entry(i));
    }
    table.set_filled(true);
}

float ug_filter_sv::resonance_to_damping(float resonance) {
    return 2.0f - 2.0f * used_resonance(resonance);
}

// Takes the entry at or below the resonance without interpolating, so the limit moves in small
// steps.
float ug_filter_sv::resonance_limit(float resonance) const {
    const int i = limit_index(used_resonance(resonance));
    return limit_table_ ? limit_table_->GetValue(i) : limit_entry(i);
}

// j = floor(512 p), t = 512 p - j; from entry 512 on the top entry itself.
float ug_filter_sv::read_cutoff_table(float pitch) const {
    const float x = kTableStepsPerUnit * (pitch > 0.0f ? pitch : 0.0f);
    if (!cutoff_entries_) {
        const float rate = rate_hz();
        // Applies the same pitch clamp and half-rate ceiling as the table, but at the exact pitch.
        // A rate of 0 yields 0 rather than a division by zero.
        const float hz = pitch_to_hz(
            std::min(x, static_cast<float>(kTopTableEntry)) / kTableStepsPerUnit, kVoltPerOctave);
        return rate > 0.0f ? std::min(hz, 0.5f * rate) * (kPi / rate) * 2.0f : 0.0f;
    }
    // Has to precede the conversion to int, which a huge or infinite x would overflow. It also
    // holds j to 511, so j + 1 is at most the top entry.
    if (!(x < static_cast<float>(kTopTableEntry))) {
        return cutoff_entries_[kTopTableEntry];
    }
    // A pitch of 0.5009765625 gives x = 256.5, so j = 256 and t = 0.5: the result lies midway
    // between entries 256 and 257.
    const int j = static_cast<int>(x);
    const float t = x - static_cast<float>(j);
    return cutoff_entries_[j] + t * (cutoff_entries_[j + 1] - cutoff_entries_[j]);
}

// The result is not yet capped; each caller must hold it to the limit that goes with its damping.
float ug_filter_sv::modulated_coefficient(float pitch) const {
    const float p = sanitised(pitch);
    if (p >= 0.0f && freq_scale_ != kVoltPerKhz) {
        return read_cutoff_table(p);
    }
    const float rate = rate_hz();
    const float c = rate > 0.0f ? pitch_to_hz(p, freq_scale_) * kTwoPi / rate : 0.0f;
    // Below 0 the recursion would grow without bound.
    return c < kLowestCoefficient ? kLowestCoefficient : c;
}

float ug_filter_sv::pitch_to_coefficient(float pitch) const {
    const float c = modulated_coefficient(pitch);
    // limit_ must already follow the resonance when this runs. NaN fails the comparison and
    // becomes the limit.
    return c < limit_ ? c : limit_;
}

void ug_filter_sv::open() {
    const float rate = rate_hz();
    ULookup* cutoff = nullptr;
    // The key is the sample rate, since the entries depend on it; the first unit to find the table
    // unfilled fills it.
    if (get_lookup_table(kCutoffTableName, cutoff, sample_rate_key(sample_rate())) && cutoff) {
        if (!cutoff->is_filled()) {
            fill_cutoff_table(*cutoff, rate);
        }
    }
    cutoff_table_ = cutoff;
    // With a table of another size the pointer stays null: read_cutoff_table then computes its
    // value directly and can_modulate_side_by_side declines.
    cutoff_entries_ = cutoff && cutoff->size() == kTableSize ? cutoff->data() : nullptr;
    ULookup* limit = nullptr;
    if (get_lookup_table(kLimitTableName, limit, kNoRateKey) && limit) {
        if (!limit->is_filled()) {
            fill_limit_table(*limit);
        }
    }
    limit_table_ = limit && limit->size() == kTableSize ? limit : nullptr;

    ug_base::open();
    set_process_routine(&ug_filter_sv::process_all_outputs);
    lowpass_only_ = highpass_only_ = false;
    const auto connected = [this](int plug) {
        const UPlug* p = get_plug(plug);
        return p && p->IsConnected();
    };
    // Each flag says that the other output is unwired, not that its own is wired. With none of the
    // four connected both are true, and choose_routine takes the lowpass branch.
    if (!connected(kBandPassPlug) && !connected(kBandRejectPlug)) {
        lowpass_only_ = !connected(kHiPassPlug);
        highpass_only_ = !connected(kLowPassPlug);
    }
    // Starting values from the inputs as they stand, so that a coefficient computed when
    // "Pitch" reports before "Resonance" is capped by the right limit.
    const UPlug* resonance = get_plug(kResonancePlug);
    const float r = resonance ? resonance->CurrentValue() : 0.0f;
    q_ = resonance_to_damping(r);
    limit_ = resonance_limit(r);
    resonance_reported_ = false;
    const UPlug* pitch = get_plug(kPitchPlug);
    c_ = pitch_to_coefficient(pitch ? pitch->CurrentValue() : 0.0f);
    check_settled();
}

void ug_filter_sv::set_outputs_state(sample_time time, state_type state) {
    for (int plug : {kLowPassPlug, kHiPassPlug, kBandPassPlug, kBandRejectPlug}) {
        if (UPlug* out = get_plug(plug)) {
            out->TransmitState(time, state);
        }
    }
}

void ug_filter_sv::announce_outputs(sample_time time, state_type state) {
    set_outputs_state(time, state);
}

// The highpass alone has no modulated routine, so a streaming pitch there falls through to
// process_all_outputs. The static routines use c_ and q_ as last reported and read neither control
// buffer.
void ug_filter_sv::choose_routine() {
    const UPlug* pitch = get_plug(kPitchPlug);
    const bool modulated = pitch && pitch->state() == ST_RUN;
    if (lowpass_only_) {
        if (modulated) {
            set_process_routine(&ug_filter_sv::process_lowpass_modulated, kLowpassModulatedLanes);
        } else {
            set_process_routine(&ug_filter_sv::process_lowpass_static, kLowpassStaticLanes);
        }
    } else if (highpass_only_ && !modulated) {
        set_process_routine(&ug_filter_sv::process_highpass_static, kHighpassStaticLanes);
    } else {
        set_process_routine(&ug_filter_sv::process_all_outputs);
    }
}

void ug_filter_sv::on_plug_state_change(sample_time, connector* wire, state_type) {
    if (!wire) {
        return;
    }
    const UPlug* changed = wire->to;
    if (changed == get_plug(kResonancePlug)) {
        const float r = changed->CurrentValue();
        q_ = resonance_to_damping(r);
        limit_ = resonance_limit(r);
        if (!resonance_reported_) {
            // The first report after open: a coefficient that "Pitch" reported first was capped
            // by a limit that did not yet follow the resonance, so it is taken again.
            resonance_reported_ = true;
            if (const UPlug* pitch = get_plug(kPitchPlug)) {
                c_ = pitch_to_coefficient(pitch->CurrentValue());
            }
        } else if (!(c_ < limit_)) {
            // A higher limit does not raise c again: only "Pitch" recomputes it.
            c_ = limit_;
        }
    }
    if (changed == get_plug(kPitchPlug) || changed == get_plug(kFreqScalePlug)) {
        if (const UPlug* pitch = get_plug(kPitchPlug)) {
            c_ = pitch_to_coefficient(pitch->CurrentValue());
        }
    }
    // Comes before the settled test below, so that a filter woken by "Signal" gets its routine in
    // this same call.
    if (is_signal_wire(wire)) {
        on_signal_state_change();
    }
    // A settled filter holds the input on "Low Pass" and 0 elsewhere whatever its settings;
    // only "Signal" brings it back to filtering.
    if (!is_settled()) {
        choose_routine();
    }
}

// A NaN or infinity in either memory would feed back into every later step. Each is tested alone,
// so a finite partner keeps its value.
void ug_filter_sv::clear_non_finite_state() {
    if (!std::isfinite(low_)) {
        low_ = 0.0f;
    }
    if (!std::isfinite(band_)) {
        band_ = 0.0f;
    }
}

// Under a constant input the recursion rests at low = input and band = 0; this sums the distance
// from that point. NaN makes the comparison false and counts as unsettled.
bool ug_filter_sv::state_has_settled(float input) const {
    return std::fabs(low_ - input) + std::fabs(band_) < kSettleThreshold;
}

// Moves both memories exactly onto the resting point, from which later filtering continues.
void ug_filter_sv::hold_settled_state(float input) {
    low_ = input;
    band_ = 0.0f;
}

void ug_filter_sv::write_settled_output(int start_offset, int sample_count) {
    std::fill_n(low_pass_ + start_offset, sample_count, low_);
    std::fill_n(hi_pass_ + start_offset, sample_count, 0.0f);
    std::fill_n(band_pass_ + start_offset, sample_count, 0.0f);
    std::fill_n(band_reject_ + start_offset, sample_count, 0.0f);
}

void ug_filter_sv::process_lowpass_static(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    float* low_out = low_pass_ + start_offset;
    const float c = c_;
    const float q = q_;
    // The loop works on a local copy that is written back afterwards, so the next span continues
    // the recursion. The 0 for high is never used, as run computes high before it is read.
    sv_step s{low_, band_, 0.0f};
    for (int i = 0; i < sample_count; ++i) {
        s.run(in[i], c, q);
        low_out[i] = s.low;
    }
    low_ = s.low;
    band_ = s.band;
}

void ug_filter_sv::process_lowpass_modulated(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    const float* pitch = pitch_ + start_offset;
    float* low_out = low_pass_ + start_offset;
    const float q = q_;
    const float limit = limit_;
    float c = c_;
    sv_step s{low_, band_, 0.0f};
    for (int i = 0; i < sample_count; ++i) {
        c = modulated_coefficient(pitch[i]);
        // Follows the rule of pitch_to_coefficient, NaN included. The limit stays fixed over the
        // span because this routine does not read the "Resonance" buffer.
        if (!(c < limit)) {
            c = limit;
        }
        s.run(in[i], c, q);
        low_out[i] = s.low;
    }
    // Keeps the coefficient of the last sample, so a change to the static routine goes on from the
    // latest pitch.
    c_ = c;
    low_ = s.low;
    band_ = s.band;
}

void ug_filter_sv::process_highpass_static(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    float* high_out = hi_pass_ + start_offset;
    const float c = c_;
    const float q = q_;
    sv_step s{low_, band_, 0.0f};
    for (int i = 0; i < sample_count; ++i) {
        // low and band must advance although only high is written, because the next high is built
        // from them.
        s.run(in[i], c, q);
        high_out[i] = s.high;
    }
    low_ = s.low;
    band_ = s.band;
}

void ug_filter_sv::process_all_outputs(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    const float* pitch = pitch_ + start_offset;
    const float* resonance = resonance_ + start_offset;
    float* low_out = low_pass_ + start_offset;
    float* high_out = hi_pass_ + start_offset;
    float* band_out = band_pass_ + start_offset;
    float* reject_out = band_reject_ + start_offset;
    float c = c_;
    float q = q_;
    float limit = limit_;
    sv_step s{low_, band_, 0.0f};
    for (int i = 0; i < sample_count; ++i) {
        c = modulated_coefficient(pitch[i]);
        // Damping and limit come from the same clamped sample, so the cap always matches the
        // damping in use. At 0.5 they are q = 1 and about 1.174.
        const float r = used_resonance(resonance[i]);
        q = 2.0f - 2.0f * r;
        const int index = limit_index(r);
        limit = limit_table_ ? limit_table_->GetValue(index) : limit_entry(index);
        if (!(c < limit)) {
            c = limit;
        }
        s.run(in[i], c, q);
        low_out[i] = s.low;
        high_out[i] = s.high;
        band_out[i] = s.band;
        // Since high is input - q x old band - low, this sum equals the input minus q times the
        // previous band.
        reject_out[i] = s.high + s.low;
    }
    c_ = c;
    q_ = q;
    limit_ = limit;
    low_ = s.low;
    band_ = s.band;
}

// --- side by side ---

const lane_routine ug_filter_sv::kLowpassStaticLanes{nullptr,
                                                     &ug_filter_sv::run_side_by_side<true, false>};
// The static entries give no test function, as their coefficients depend on neither the pitch
// samples nor the table.
const lane_routine ug_filter_sv::kHighpassStaticLanes{
    nullptr, &ug_filter_sv::run_side_by_side<false, false>};
const lane_routine ug_filter_sv::kLowpassModulatedLanes{
    &ug_filter_sv::can_modulate_side_by_side, &ug_filter_sv::run_side_by_side<true, true>};

// The condition covers the whole span: a single negative pitch sample is enough to refuse it.
bool ug_filter_sv::can_modulate_side_by_side(const ug_base& unit, int start_offset,
                                             int sample_count) {
    const auto& filter = static_cast<const ug_filter_sv&>(unit);
    // A negative pitch takes the formula, which the lanes do not.
    return filter.freq_scale_ != kVoltPerKhz && filter.cutoff_entries_ &&
           !lane_kernels::any_below(filter.pitch_ + start_offset, sample_count, 0.0f);
}

template <bool Lowpass, bool Modulated>
void ug_filter_sv::run_side_by_side(ug_base* const* units, int lanes, int width, int start_offset,
                                    int sample_count) {
    lane_kernels::sv_lanes l;
    l.lanes = lanes;
    for (int lane = 0; lane < lanes; ++lane) {
        // The cast is unchecked, so every unit passed in must be a ug_filter_sv.
        const auto* filter = static_cast<const ug_filter_sv*>(units[lane]);
        // Buffer pointers go in without start_offset, which is handed to the kernel separately;
        // the one-unit routines add it themselves.
        l.signal[lane] = filter->signal_;
        l.pitch[lane] = filter->pitch_;
        l.output[lane] = Lowpass ? filter->low_pass_ : filter->hi_pass_;
        l.cutoff_table[lane] = filter->cutoff_entries_;
        l.limit[lane] = filter->limit_;
        l.c[lane] = filter->c_;
        l.q[lane] = filter->q_;
        l.low[lane] = filter->low_;
        l.band[lane] = filter->band_;
    }
    if (Modulated) {
        lane_kernels::sv_lowpass_modulated(l, width, start_offset, sample_count);
    } else {
        lane_kernels::sv_static(l, width, start_offset, sample_count, Lowpass);
    }
    for (int lane = 0; lane < lanes; ++lane) {
        auto* filter = static_cast<ug_filter_sv*>(units[lane]);
        // Only the coefficient and the two memories are copied back; damping and limit are inputs
        // here and keep their values in the unit.
        filter->c_ = l.c[lane];
        filter->low_ = l.low[lane];
        filter->band_ = l.band[lane];
    }
}
