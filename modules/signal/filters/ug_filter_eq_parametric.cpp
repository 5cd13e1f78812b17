#include "modules/signal/filters/ug_filter_eq_parametric.h"

#include <algorithm>
#include <cmath>

#include "engine/connector.h"
#include "engine/uplug.h"

namespace {

// ln(2) / 2: the bandwidth in octaves inside the hyperbolic sine.
constexpr double kHalfLn2 = 0.34657359027997264;
constexpr double kOctavesPerUnit = 10.0;
// A = 10^(g x 100 x 0.025): 10 V of gain is +100 dB.
constexpr double kGainExponentPerUnit = 100.0 * 0.025;

}  // namespace

ug_filter_eq_parametric::ug_filter_eq_parametric() : ug_filter(kOutputPlug) {}

std::unique_ptr<ug_base> ug_filter_eq_parametric::create_instance() const {
    return std::make_unique<ug_filter_eq_parametric>();
}

void ug_filter_eq_parametric::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &signal_);
    pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      kSwitchablePitchDescription, &pitch_);
    pins.emplace_back(nullptr, "Resonance", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Emphasises the Cutoff frequency", &resonance_);
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "0", "", 0u, "", &output_);
    pins.emplace_back(&mode_, "Mode", DR_IN, DT_ENUM, "0", "4 Pole LP", 0u, "Not used at present");
    pins.emplace_back(
        nullptr, "Boost/Cut", DR_IN, DT_AUDIO, "0", "10,-10,10,-10", IO_AUDIO_INPUT_MARK,
        "For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT", &boost_cut_);
    pins.emplace_back(&freq_scale_, "Freq Scale", DR_PARAMETER, DT_ENUM, "0", kFreqScaleList, 0u,
                      kFreqScaleDescription);
}

ug_filter_eq_parametric::coefficients ug_filter_eq_parametric::section_for(double centre_hz,
                                                                           double octaves,
                                                                           double amplitude,
                                                                           double rate) {
    const double w0 = static_cast<double>(kTwoPi) * centre_hz / rate;
    const double sin_w0 = std::sin(w0);
    const double cos_w0 = std::cos(w0);
    const double alpha = sin_w0 * std::sinh(kHalfLn2 * octaves * w0 / sin_w0);
    const auto b0 = static_cast<float>(1.0 + alpha * amplitude);
    const auto b1 = static_cast<float>(-2.0 * cos_w0);
    const auto b2 = static_cast<float>(1.0 - alpha * amplitude);
    const auto a0 = static_cast<float>(1.0 + alpha / amplitude);
    const auto a1 = static_cast<float>(-2.0 * cos_w0);
    const auto a2 = static_cast<float>(1.0 - alpha / amplitude);
    const double inverse = 1.0 / static_cast<double>(a0);
    coefficients c;
    c.b0 = static_cast<float>(b0 * inverse);
    c.b1 = static_cast<float>(b1 * inverse);
    c.b2 = static_cast<float>(b2 * inverse);
    c.a1 = static_cast<float>(a1 * inverse);
    c.a2 = static_cast<float>(a2 * inverse);
    return c;
}

float ug_filter_eq_parametric::centre_hz(float pitch) const {
    const float rate = rate_hz();
    const float hz = pitch_to_hz(sanitised(pitch), freq_scale_);
    const float lowest = kLowestCentreOfRate * rate;
    const float highest = kCutoffLimitOfRate * rate;
    if (!(hz < highest)) {
        return highest;
    }
    return hz > lowest ? hz : lowest;
}

ug_filter_eq_parametric::coefficients ug_filter_eq_parametric::section_for_values(
    float pitch, float bandwidth, float gain) const {
    const double rate = rate_hz();
    if (!(rate > 0.0)) {
        return coefficients{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    }
    // A negative bandwidth would put the poles outside the unit circle.
    const double octaves = std::max(0.0, kOctavesPerUnit * sanitised(bandwidth));
    const double amplitude =
        std::pow(10.0, static_cast<double>(sanitised(gain)) * kGainExponentPerUnit);
    return section_for(centre_hz(pitch), octaves, amplitude, rate);
}

void ug_filter_eq_parametric::set_coefficients(float pitch, float bandwidth, float gain) {
    section_ = section_for_values(pitch, bandwidth, gain);
}

void ug_filter_eq_parametric::update_from_plugs() {
    const UPlug* pitch = get_plug(kPitchPlug);
    const UPlug* bandwidth = get_plug(kResonancePlug);
    const UPlug* gain = get_plug(kBoostCutPlug);
    set_coefficients(pitch ? pitch->CurrentValue() : 0.0f,
                     bandwidth ? bandwidth->CurrentValue() : 0.0f,
                     gain ? gain->CurrentValue() : 0.0f);
}

void ug_filter_eq_parametric::clear_memories() {
    s1_ = s2_ = y1_ = y2_ = 0.0f;
}

void ug_filter_eq_parametric::open() {
    ug_base::open();
    set_process_routine(&ug_filter_eq_parametric::process_modulated);
    clear_memories();
    held_ = 0.0f;
    // Defined coefficients before the inputs first report (unwired, they never do).
    update_from_plugs();
    check_settled();
}

void ug_filter_eq_parametric::choose_routine() {
    const UPlug* pitch = get_plug(kPitchPlug);
    if (pitch && pitch->state() == ST_RUN) {
        set_process_routine(&ug_filter_eq_parametric::process_modulated);
    } else {
        set_process_routine(&ug_filter_eq_parametric::process_static);
    }
}

void ug_filter_eq_parametric::on_plug_state_change(sample_time, connector* wire, state_type) {
    if (!wire) {
        return;
    }
    const UPlug* changed = wire->to;
    if (changed == get_plug(kBoostCutPlug) || changed == get_plug(kResonancePlug) ||
        changed == get_plug(kPitchPlug) || changed == get_plug(kFreqScalePlug)) {
        update_from_plugs();
    }
    if (is_signal_wire(wire)) {
        on_signal_state_change();
    }
    // A settled section holds its input value whatever its settings (it passes 0 Hz at unit
    // gain); only "Signal" brings it back to filtering.
    if (!is_settled()) {
        choose_routine();
    }
}

void ug_filter_eq_parametric::clear_non_finite_state() {
    if (!std::isfinite(s1_) || !std::isfinite(s2_) || !std::isfinite(y1_) || !std::isfinite(y2_)) {
        clear_memories();
    }
}

// At rest when the input memories hold the input and one more step would leave the output
// where it is. Float coefficients put the section's own resting output a little off the input
// at low centres (their rounding against 2 - 2 cos w0), so the output is compared with itself,
// not with the input; the settled section then holds the input value.
bool ug_filter_eq_parametric::state_has_settled(float input) const {
    memories m{s1_, s2_, y1_, y2_};
    const float next = step(m, section_, input);
    const float measure = std::fabs(s1_ - input) + std::fabs(s2_ - input) + std::fabs(y1_ - y2_) +
                          std::fabs(next - y1_);
    return measure < kSettleThreshold;
}

void ug_filter_eq_parametric::hold_settled_state(float input) {
    held_ = input;
    s1_ = s2_ = y1_ = y2_ = input;
}

void ug_filter_eq_parametric::write_settled_output(int start_offset, int sample_count) {
    std::fill_n(output_ + start_offset, sample_count, held_);
}

// The direct form I sum, with each input memory paired with the output memory of the same age:
// where the section is near transparent (little gain, or far from the centre) the pairs nearly
// cancel, and subtracting them first keeps the rounding of the big terms out of the output.
inline float ug_filter_eq_parametric::step(memories& m, const coefficients& c, float input) {
    const float y = c.b0 * input + (c.b1 * m.s1 - c.a1 * m.y1) + (c.b2 * m.s2 - c.a2 * m.y2);
    m.s2 = m.s1;
    m.s1 = input;
    m.y2 = m.y1;
    m.y1 = y;
    return y;
}

void ug_filter_eq_parametric::process_static(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    float* out = output_ + start_offset;
    const coefficients c = section_;
    memories m{s1_, s2_, y1_, y2_};
    for (int i = 0; i < sample_count; ++i) {
        out[i] = step(m, c, in[i]);
    }
    s1_ = m.s1;
    s2_ = m.s2;
    y1_ = m.y1;
    y2_ = m.y2;
}

void ug_filter_eq_parametric::process_modulated(int start_offset, int sample_count) {
    const float* in = signal_ + start_offset;
    const float* pitch = pitch_ + start_offset;
    const float* bandwidth = resonance_ + start_offset;
    const float* gain = boost_cut_ + start_offset;
    float* out = output_ + start_offset;
    coefficients c = section_;
    memories m{s1_, s2_, y1_, y2_};
    for (int i = 0; i < sample_count; ++i) {
        c = section_for_values(pitch[i], bandwidth[i], gain[i]);
        out[i] = step(m, c, in[i]);
    }
    section_ = c;
    s1_ = m.s1;
    s2_ = m.s2;
    y1_ = m.y1;
    y2_ = m.y2;
}
