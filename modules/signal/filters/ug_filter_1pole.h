// "1 Pole LP": one-pole lowpass whose cutoff follows a pitch voltage; the base of "1 Pole HP".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/filters/ug_filter.h"

class ULookup;
namespace lane_kernels {
struct one_pole_lanes;
}

class ug_filter_1pole : public ug_filter {
public:
    static constexpr std::string_view kTypeName = "1 Pole LP";
    static constexpr int kModuleId = 58;
    // Pole position over pitch 0 to 10 V, one table per sample rate.
    static constexpr std::string_view kCoefficientTableName = "1 pole l";
    static constexpr int kTableSize = 514;

    // Pins, in order.
    static constexpr int kSignalPlug = ug_filter::kSignalPlug;
    static constexpr int kPitchPlug = 1;
    static constexpr int kOutputPlug = 2;
    static constexpr int kFreqScalePlug = 3;

    ug_filter_1pole();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Fills the coefficient table when needed, starts modulated from a zero state and runs the
    // first settle check.
    void open() override;
    // Audio thread: "Pitch" or "Freq Scale" recompute the pole; "Signal" restarts the output and
    // the settle checks; then the routine follows the state of "Pitch".
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_filter_1pole"; }

    // Pole position for a pitch value: from the table at one volt per octave (pitches above
    // 10 V act as 10 V), computed directly for negative pitches and at one volt per kHz.
    void set_pitch(float pitch);
    // exp(-2 pi f / SR) for a cutoff already limited by limit_cutoff_hz.
    static float pole_for_cutoff(float hz, float sample_rate_hz);
    // Computes every entry of "1 pole l" for the rate and marks it filled.
    static void fill_coefficient_table(ULookup& table, float sample_rate_hz);

    // The pole for a pitch value at this rate (see set_pitch).
    float pole_for_pitch(float pitch, float sample_rate_hz) const;

    bool is_lowpass() const { return lowpass_; }
    float state() const { return y_; }
    float pole() const { return a_; }

    // Process routines.
    void process_lowpass(int start_offset, int sample_count);
    void process_highpass(int start_offset, int sample_count);
    void process_lowpass_modulated(int start_offset, int sample_count);
    void process_highpass_modulated(int start_offset, int sample_count);

protected:
    // For "1 Pole HP".
    void make_highpass() { lowpass_ = false; }

    void clear_non_finite_state() override;
    bool state_has_settled(float input) const override;
    void hold_settled_state(float input) override;
    void write_settled_output(int start_offset, int sample_count) override;

private:
    template <bool Lowpass>
    void run_static(int start_offset, int sample_count);
    template <bool Lowpass>
    void run_modulated(int start_offset, int sample_count);
    void choose_routine();
    // The routine for this pass and pitch state, with its side-by-side form.
    void set_routine(bool modulated);

    // Side by side (engine/voice_lanes.h): every routine, the modulated ones while they read the
    // table over the whole span.
    static const lane_routine kLowpassLanes;
    static const lane_routine kHighpassLanes;
    static const lane_routine kLowpassModulatedLanes;
    static const lane_routine kHighpassModulatedLanes;
    static bool can_modulate_side_by_side(const ug_base& unit, int start_offset, int sample_count);
    template <bool Lowpass, bool Modulated>
    static void run_side_by_side(ug_base* const* units, int lanes, int width, int start_offset,
                                 int sample_count);

    bool lowpass_ = true;
    float y_ = 0.0f;  // lowpass output of the last sample
    float a_ = 0.0f;  // pole position
    ULookup* table_ = nullptr;
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* output_ = nullptr;
};
