// "Parametric EQ": one peaking section that boosts or cuts a band around a centre set by a pitch
// voltage. It shows the ladder's pins: "Resonance" is the bandwidth (one octave per volt) and
// "Boost/Cut" the gain (10 dB per volt); "Mode" changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/filters/ug_filter.h"

class ug_filter_eq_parametric : public ug_filter {
public:
    static constexpr std::string_view kTypeName = "Parametric EQ";
    static constexpr int kModuleId = 109;

    // Pins, in order (the ladder's).
    static constexpr int kSignalPlug = ug_filter::kSignalPlug;
    static constexpr int kPitchPlug = 1;
    static constexpr int kResonancePlug = 2;
    static constexpr int kOutputPlug = 3;
    static constexpr int kModePlug = 4;
    static constexpr int kBoostCutPlug = 5;
    static constexpr int kFreqScalePlug = 6;

    // The centre is kept between this fraction of the sample rate and 0.495 of it: at 0 Hz and
    // at half the rate the bandwidth term divides by sin(w0) = 0, and below 0 Hz the section
    // turns unstable.
    static constexpr float kLowestCentreOfRate = 1e-4f;

    // The section as the step uses it: each raw coefficient rounded to float, then divided by
    // a0.
    struct coefficients {
        float b0, b1, b2, a1, a2;  // b0/a0 .. a2/a0
    };
    // Peaking section for a centre in Hz, a bandwidth in octaves (0 or more) and a linear
    // amplitude A (the gain in dB is 40 log10 A).
    static coefficients section_for(double centre_hz, double octaves, double amplitude,
                                    double sample_rate_hz);

    ug_filter_eq_parametric();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Clears the section, starts modulated and runs the first settle check.
    void open() override;
    // Audio thread: "Pitch", "Resonance", "Boost/Cut" or "Freq Scale" recompute the section;
    // "Signal" restarts the output and the settle checks; then the routine follows "Pitch".
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_filter_eq_parametric"; }

    // pitch: the centre by the family's rule; bandwidth: 1.0 = 10 octaves (negative reads as
    // 0); gain: 1.0 = +100 dB.
    void set_coefficients(float pitch, float bandwidth, float gain);
    // The centre in Hz for a pitch, as limited for the section.
    float centre_hz(float pitch) const;

    const coefficients& section() const { return section_; }
    float held_value() const { return held_; }

    // Process routines.
    void process_static(int start_offset, int sample_count);
    void process_modulated(int start_offset, int sample_count);

protected:
    void clear_non_finite_state() override;
    bool state_has_settled(float input) const override;
    void hold_settled_state(float input) override;
    void write_settled_output(int start_offset, int sample_count) override;

private:
    struct memories {
        float s1, s2, y1, y2;
    };
    static float step(memories& m, const coefficients& c, float input);
    coefficients section_for_values(float pitch, float bandwidth, float gain) const;
    void update_from_plugs();
    void choose_routine();
    void clear_memories();

    int16_t mode_ = 0;  // "Mode": carried for the user, changes nothing
    float held_ = 0.0f;
    float s1_ = 0.0f, s2_ = 0.0f;  // the last two inputs
    float y1_ = 0.0f, y2_ = 0.0f;  // the last two outputs
    coefficients section_{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* output_ = nullptr;
    float* boost_cut_ = nullptr;
};
