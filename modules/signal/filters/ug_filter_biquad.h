// "Moog Filter": four-pole resonant lowpass, a ladder of four one-pole stages with global
// feedback and a cubic soft clip on the last stage. Also built for the obsolete "Filter obs"
// and "Filter2 obsolete" types, so that old projects load.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/filters/ug_filter.h"

class ULookup;
namespace lane_kernels {
struct ladder_lanes;
}

class ug_filter_biquad : public ug_filter {
public:
    static constexpr std::string_view kTypeName = "Moog Filter";
    static constexpr int kModuleId = 48;
    static constexpr std::string_view kObsoleteTypeName = "Filter obs";
    static constexpr int kObsoleteModuleId = 25;
    static constexpr std::string_view kObsoleteType2Name = "Filter2 obsolete";
    static constexpr int kObsoleteType2ModuleId = 21;

    // Resonance scale and stage coefficient k over pitch 0 to 10 V, one pair per sample rate.
    static constexpr std::string_view kScaleTableName = "Moog LP Scale";
    static constexpr std::string_view kKpTableName = "Moog LP kp";
    static constexpr int kTableSize = 514;

    // Pins, in order.
    static constexpr int kSignalPlug = ug_filter::kSignalPlug;
    static constexpr int kPitchPlug = 1;
    static constexpr int kResonancePlug = 2;
    static constexpr int kOutputPlug = 3;
    static constexpr int kModePlug = 4;
    static constexpr int kBoostCutPlug = 5;
    static constexpr int kFreqScalePlug = 6;

    // Stage coefficients for a cutoff u (the cutoff over half the sample rate).
    struct coefficients {
        float k;
        float p;
        float scale;  // resonance to feedback: the feedback is resonance x scale
    };
    static coefficients coefficients_for(float normalised_cutoff);

    ug_filter_biquad();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Fills the tables when needed, clears the ladder, starts modulated and runs the first
    // settle check.
    void open() override;
    // Audio thread: "Pitch", "Resonance" or "Freq Scale" recompute the coefficients; "Signal"
    // restarts the output and the settle checks; then the routine follows the state of "Pitch".
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_filter_biquad"; }

    // From the tables at one volt per octave (pitches above 10 V act as 10 V); computed
    // directly for negative pitches and at one volt per kHz.
    void set_coefficients(float pitch, float resonance);
    // Computes every entry of both tables for the rate and marks the Scale table filled.
    static void fill_tables(ULookup& scale, ULookup& kp, float sample_rate_hz);

    float output_state() const { return y4_; }
    float feedback() const { return feedback_; }
    float stage_k() const { return k_; }
    float stage_p() const { return p_; }
    float resonance_scale() const { return scale_; }

    // Process routines.
    void process_static(int start_offset, int sample_count);
    void process_modulated(int start_offset, int sample_count);

protected:
    void clear_non_finite_state() override;
    bool state_has_settled(float input) const override;
    void hold_settled_state(float input) override;
    void rest_state() override { clear_ladder(); }
    void write_settled_output(int start_offset, int sample_count) override;

private:
    // The ladder's state, copied into locals for a block and written back once.
    struct ladder {
        float w0, y1, y1m, y2, y2m, y3, y3m, y4;
    };
    coefficients coefficients_for_pitch(float pitch, float sample_rate_hz) const;
    // Without the bias where the audio thread flushes denormals (the plug-in's process calls):
    // the flush already keeps the ladder from decaying into them.
    template <bool Bias>
    static float step(ladder& s, float input, float feedback, float p, float k);
    template <bool Bias>
    void run_static(int start_offset, int sample_count);
    // Every test and coefficient that holds for the whole call is settled before the loop:
    // the table reads of one volt per octave are inlined, other pitches take the formulas.
    template <bool Bias, bool FromTables>
    void run_modulated(int start_offset, int sample_count);
    ladder load() const;
    void store(const ladder& s);
    // Where process_modulated reads its coefficients from the tables.
    bool modulates_from_tables() const;

    // Side by side (engine/voice_lanes.h): both routines, the modulated one while it reads the
    // tables over the whole span.
    static const lane_routine kStaticLanes;
    static const lane_routine kModulatedLanes;
    static bool can_modulate_side_by_side(const ug_base& unit, int start_offset, int sample_count);
    static void run_static_side_by_side(ug_base* const* units, int lanes, int width,
                                        int start_offset, int sample_count);
    static void run_modulated_side_by_side(ug_base* const* units, int lanes, int width,
                                           int start_offset, int sample_count);
    static void run_side_by_side(ug_base* const* units, int lanes, int width, int start_offset,
                                 int sample_count, bool modulated);
    void to_lane(lane_kernels::ladder_lanes& l, int lane) const;
    void from_lane(const lane_kernels::ladder_lanes& l, int lane);
    void clear_ladder();
    void choose_routine();

    int16_t mode_ = 0;  // "Mode": carried for the user, changes nothing
    float feedback_ = 0.0f;
    float w0_ = 0.0f;  // feedback-corrected input of the previous sample
    float p_ = 0.0f;
    float k_ = 0.0f;
    float y1_ = 0.0f, y1m_ = 0.0f, y2_ = 0.0f, y2m_ = 0.0f, y3_ = 0.0f, y3m_ = 0.0f;
    float y4_ = 0.0f;  // last stage, the filter's output
    float scale_ = 0.0f;
    ULookup* scale_table_ = nullptr;
    ULookup* kp_table_ = nullptr;
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* output_ = nullptr;
    float* boost_cut_ = nullptr;  // "Boost/Cut": carried for the user, changes nothing
};
