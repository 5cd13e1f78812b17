// "SV Filter": a resonant two-pole state-variable filter with lowpass, highpass, bandpass and
// band-reject outputs at once. The frequency coefficient is capped by a limit that grows with
// the resonance, which keeps the recursion stable at every setting; when only the lowpass or
// only the highpass output is wired, cheaper routines run.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/filters/ug_filter.h"

class ULookup;
namespace lane_kernels {
struct sv_lanes;
}

class ug_filter_sv : public ug_filter {
public:
    static constexpr std::string_view kTypeName = "SV Filter";
    static constexpr int kModuleId = 12;
    // 2 pi f / SR over pitch 0 to 10 V (f held at half the rate), one table per sample rate.
    static constexpr std::string_view kCutoffTableName = "ug_filter_sv Cutoff";
    // The highest coefficient allowed over resonance 0 to 10 V, one table for every rate.
    static constexpr std::string_view kLimitTableName = "ug_filter_sv Resonance Limit";
    static constexpr int kTableSize = 514;

    // Pins, in order.
    static constexpr int kSignalPlug = ug_filter::kSignalPlug;
    static constexpr int kPitchPlug = 1;
    static constexpr int kResonancePlug = 2;
    static constexpr int kLowPassPlug = 3;
    static constexpr int kHiPassPlug = 4;
    static constexpr int kBandPassPlug = 5;
    static constexpr int kBandRejectPlug = 6;
    static constexpr int kFreqScalePlug = 7;
    // The output a one-output test bench records.
    static constexpr int kOutputPlug = kLowPassPlug;

    // The resonance is used up to this value (the single-precision 0.9992).
    static constexpr float kHighestResonance = 0.9991999864578247f;
    // The lowest frequency coefficient: below it (and below 0, which would make the recursion
    // unstable) the coefficient is raised to it.
    static constexpr float kLowestCoefficient = 0.00001f;

    // q = 2 - 2 x min(r, 0.9992) for r > 0, else 2 (NaN included).
    static float resonance_to_damping(float resonance);
    // The limit table's entry at trunc(512 x r'), r' the resonance held to 0 .. 0.9992.
    float resonance_limit(float resonance) const;
    // The cutoff table read at a pitch (see the .cpp); no reading past entry 512.
    float read_cutoff_table(float pitch) const;
    // c for a pitch: from the table at one volt per octave and p >= 0, else 2 pi f / SR raised
    // to kLowestCoefficient; then lowered to the current limit.
    float pitch_to_coefficient(float pitch) const;
    static void fill_cutoff_table(ULookup& table, float sample_rate_hz);
    static void fill_limit_table(ULookup& table);

    ug_filter_sv();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Fills the tables when needed, decides the output usage from the wiring, starts with every
    // output and runs the first settle check (which only clears non-finite states: the filter
    // starts out settled).
    void open() override;
    // Audio thread: "Resonance" sets the damping and the limit; "Pitch" and "Freq Scale" the
    // coefficient; "Signal" announces the outputs streaming and restarts the settle checks;
    // then the routine follows the output usage and the state of "Pitch".
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_filter_sv"; }

    // Transmits the state on the four outputs, in pin order.
    void set_outputs_state(sample_time time, state_type state);

    float coefficient() const { return c_; }
    float damping() const { return q_; }
    float limit() const { return limit_; }
    float low_state() const { return low_; }
    float band_state() const { return band_; }
    bool lowpass_only() const { return lowpass_only_; }
    bool highpass_only() const { return highpass_only_; }

    // Process routines.
    void process_lowpass_static(int start_offset, int sample_count);
    void process_lowpass_modulated(int start_offset, int sample_count);
    void process_highpass_static(int start_offset, int sample_count);
    void process_all_outputs(int start_offset, int sample_count);

protected:
    void clear_non_finite_state() override;
    bool state_has_settled(float input) const override;
    void hold_settled_state(float input) override;
    void write_settled_output(int start_offset, int sample_count) override;
    void announce_outputs(sample_time time, state_type state) override;
    // The four outputs are announced static at the end of the samples just written.
    sample_time settled_stop_time(int sample_count) const override {
        return clock() + sample_count;
    }

private:
    // c for a streaming pitch sample, before the limit.
    float modulated_coefficient(float pitch) const;
    void choose_routine();

    // Side by side (engine/voice_lanes.h): the routines of one wired output, the modulated one
    // while it reads the table over the whole span.
    static const lane_routine kLowpassStaticLanes;
    static const lane_routine kHighpassStaticLanes;
    static const lane_routine kLowpassModulatedLanes;
    static bool can_modulate_side_by_side(const ug_base& unit, int start_offset, int sample_count);
    template <bool Lowpass, bool Modulated>
    static void run_side_by_side(ug_base* const* units, int lanes, int width, int start_offset,
                                 int sample_count);

    float band_ = 0.0f;
    float low_ = 0.0f;
    ULookup* cutoff_table_ = nullptr;
    ULookup* limit_table_ = nullptr;
    float limit_ = 0.0f;
    bool lowpass_only_ = false;
    bool highpass_only_ = false;
    bool resonance_reported_ = false;  // "Resonance" has reported since open
    const float* cutoff_entries_ = nullptr;
    float c_ = 0.0f;
    float q_ = 2.0f;
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* low_pass_ = nullptr;
    float* hi_pass_ = nullptr;
    float* band_pass_ = nullptr;
    float* band_reject_ = nullptr;
};
