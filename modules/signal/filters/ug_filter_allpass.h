// "All Pass": a second-order all-pass. Every frequency passes at unit gain while the phase turns
// through 360 degrees around a centre set by a pitch voltage, over a band whose width a second
// voltage sets. It has no settle test, so it never sleeps once "Signal" has changed state.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/filters/ug_filter.h"

class ULookup;

class ug_filter_allpass : public ug_filter {
public:
    static constexpr std::string_view kTypeName = "All Pass";
    static constexpr int kModuleId = 67;
    // exp(-2 pi u) and 2 cos(2 pi u) over u = 0 to 1 in 512 steps; one pair for every rate.
    static constexpr std::string_view kTableAName = "ug_filter_allpass A";
    static constexpr std::string_view kTableBName = "ug_filter_allpass B";
    static constexpr int kTableSize = 514;

    // Pins, in order.
    static constexpr int kSignalPlug = ug_filter::kSignalPlug;
    static constexpr int kPitchPlug = 1;
    static constexpr int kResonancePlug = 2;
    static constexpr int kOutputPlug = 3;
    static constexpr int kFreqScalePlug = 4;

    // A centre this far below the sample rate keeps both poles strictly inside the unit circle;
    // at 0 Hz they sit on it and the inner state grows without bound.
    static constexpr float kLowestNormalisedFrequency = 1e-4f;

    struct coefficients {
        float c1;
        float c2;
    };
    // The band factor m = 1.5 r + 0.5, held between 0.5 and 4.
    static float band_factor(float resonance);
    // c1 = 2 exp(-pi fn m) cos(2 pi fn), c2 = exp(-2 pi fn m), worked out directly.
    static coefficients direct_coefficients(float normalised_frequency, float band_factor);
    // Computes every entry of both tables and marks them filled.
    static void fill_tables(ULookup& a, ULookup& b);

    ug_filter_allpass();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Fills the tables when needed, clears the state and starts modulated.
    void open() override;
    // Audio thread: "Pitch", "Resonance" or "Freq Scale" recompute the coefficients; "Signal"
    // announces the output streaming; then the routine follows the state of "Pitch".
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_filter_allpass"; }

    // From the tables for a pitch of 0 V or more, directly for a negative pitch.
    void set_coefficients(float pitch, float resonance);
    // The centre over the sample rate for a pitch, as the coefficients take it (0 to 0.5).
    float normalised_frequency(float pitch) const;

    float coefficient1() const { return c1_; }
    float coefficient2() const { return c2_; }
    float state1() const { return s1_; }
    float state2() const { return s2_; }

    // Process routines.
    void process_static(int start_offset, int sample_count);
    void process_modulated(int start_offset, int sample_count);

protected:
    void clear_non_finite_state() override;
    bool state_has_settled(float input) const override;
    void hold_settled_state(float input) override;
    void rest_state() override { s1_ = s2_ = 0.0f; }
    void write_settled_output(int start_offset, int sample_count) override;

private:
    coefficients coefficients_for(float pitch, float resonance) const;
    void choose_routine();
    void update_from_plugs();

    float s1_ = 0.0f;  // inner value of the last sample
    float s2_ = 0.0f;  // and of the one before
    float c1_ = 0.0f;
    float c2_ = 0.0f;
    ULookup* table_a_ = nullptr;
    ULookup* table_b_ = nullptr;
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* output_ = nullptr;
};
