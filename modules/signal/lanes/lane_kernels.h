// The side-by-side sample loops of the filters and the VCA (see engine/voice_lanes.h): each takes
// the state, coefficients and buffers of up to eight voices' units, laid out lane by lane, and
// runs every lane through exactly the operations of its unit's own routine. The units fill these
// records from themselves, call the loop and take their state back.
//
// Lanes past `lanes` are padding: fill_padding copies lane 0 into them, so every lane reads real
// buffers; only the first `lanes` lanes are written.
#pragma once

#include <cstdint>

#include "engine/voice_lanes.h"

namespace lane_kernels {

inline constexpr int kMaxLanes = voice_lanes::kMaxLanes;

// Lane values of one field.
using lane_floats = float[kMaxLanes];

// The ladder ("Moog Filter").
struct ladder_lanes {
    int lanes = 0;
    const float* signal[kMaxLanes];
    const float* pitch[kMaxLanes];
    const float* resonance[kMaxLanes];
    float* output[kMaxLanes];
    // The coefficient tables and their last interpolation start (modulated routine only).
    const float* kp_table[kMaxLanes];
    const float* scale_table[kMaxLanes];
    alignas(32) lane_floats table_last;
    // Coefficients: fixed for the static routine; those of the last sample after the modulated.
    alignas(32) lane_floats feedback;
    alignas(32) lane_floats p;
    alignas(32) lane_floats k;
    alignas(32) lane_floats scale;
    // State. Between samples the memory of each of the first three stages equals its output
    // (every step sets both), so the lanes keep one value for the two.
    alignas(32) lane_floats w0;
    alignas(32) lane_floats y1;
    alignas(32) lane_floats y2;
    alignas(32) lane_floats y3;
    alignas(32) lane_floats y4;

    void fill_padding();
};

// The one-pole filters ("1 Pole LP", "1 Pole HP").
struct one_pole_lanes {
    int lanes = 0;
    const float* signal[kMaxLanes];
    const float* pitch[kMaxLanes];
    float* output[kMaxLanes];
    const float* table[kMaxLanes];  // the pole table (modulated routine only)
    alignas(32) lane_floats table_last;
    alignas(32) lane_floats pole;  // fixed, or that of the last sample after the modulated
    alignas(32) lane_floats y;

    void fill_padding();
};

// The state-variable filter ("SV Filter") with one output wired.
struct sv_lanes {
    int lanes = 0;
    const float* signal[kMaxLanes];
    const float* pitch[kMaxLanes];
    float* output[kMaxLanes];
    const float* cutoff_table[kMaxLanes];  // 514 entries (modulated routine only)
    alignas(32) lane_floats limit;
    alignas(32) lane_floats c;  // fixed, or that of the last sample after the modulated
    alignas(32) lane_floats q;
    alignas(32) lane_floats low;
    alignas(32) lane_floats band;

    void fill_padding();
};

// The VCA's curve-table routine.
struct vca_lanes {
    int lanes = 0;
    const float* signal[kMaxLanes];
    const float* volume[kMaxLanes];
    float* output[kMaxLanes];
    const float* table[kMaxLanes];
    alignas(32) lane_floats table_last;

    void fill_padding();
};

// Whether some sample of the span lies below (above) the limit; NaN lies on neither side. For the
// units' can_join tests, which look over every span a group would run.
bool any_below(const float* samples, int count, float limit);
bool any_above(const float* samples, int count, float limit);

// width: the audio master's lane width (4 or 8); a group of four lanes or fewer runs four wide.
// bias: the ladder's denormal bias (where the thread does not flush denormals).
void ladder_static(ladder_lanes& l, int width, int start_offset, int sample_count, bool bias);
void ladder_modulated(ladder_lanes& l, int width, int start_offset, int sample_count, bool bias);
// lowpass: the output is the state; otherwise the input less the state.
void one_pole_static(one_pole_lanes& l, int width, int start_offset, int sample_count,
                     bool lowpass);
void one_pole_modulated(one_pole_lanes& l, int width, int start_offset, int sample_count,
                        bool lowpass);
// lowpass: "Low Pass" is written; otherwise "Hi Pass".
void sv_static(sv_lanes& l, int width, int start_offset, int sample_count, bool lowpass);
// "Low Pass" with the cutoff read from the table sample by sample.
void sv_lowpass_modulated(sv_lanes& l, int width, int start_offset, int sample_count);
void vca_table(vca_lanes& l, int width, int start_offset, int sample_count);

}  // namespace lane_kernels
