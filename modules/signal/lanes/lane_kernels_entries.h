// The entry points that each instruction set's build of lane_kernels_impl.h offers, for the
// dispatch in lane_kernels.cpp.
#pragma once

#include "modules/signal/lanes/lane_kernels.h"

namespace lane_kernels_sse2 {
// The padding must be filled before any of these calls: four lanes of each field are loaded even
// when l.lanes is smaller.
void run_ladder_static(lane_kernels::ladder_lanes& l, int start, int count, bool bias);
// Pitches must be 0 or more, or NaN, since the loop clamps only from above: -0.01 would give
// position -5.12 and read before the table.
void run_ladder_modulated(lane_kernels::ladder_lanes& l, int start, int count, bool bias);
void run_one_pole_static(lane_kernels::one_pole_lanes& l, int start, int count, bool lowpass);
void run_one_pole_modulated(lane_kernels::one_pole_lanes& l, int start, int count, bool lowpass);
void run_sv_static(lane_kernels::sv_lanes& l, int start, int count, bool lowpass);
void run_sv_lowpass_modulated(lane_kernels::sv_lanes& l, int start, int count);
void run_vca_table(lane_kernels::vca_lanes& l, int start, int count);
}  // namespace lane_kernels_sse2

namespace lane_kernels_avx2 {
// These need a processor with AVX2, hence the width test before the call. With five voices, lanes
// 5 to 7 are still loaded and computed, but their output is dropped.
void run_ladder_static(lane_kernels::ladder_lanes& l, int start, int count, bool bias);
void run_ladder_modulated(lane_kernels::ladder_lanes& l, int start, int count, bool bias);
void run_one_pole_static(lane_kernels::one_pole_lanes& l, int start, int count, bool lowpass);
void run_one_pole_modulated(lane_kernels::one_pole_lanes& l, int start, int count, bool lowpass);
void run_sv_static(lane_kernels::sv_lanes& l, int start, int count, bool lowpass);
void run_sv_lowpass_modulated(lane_kernels::sv_lanes& l, int start, int count);
void run_vca_table(lane_kernels::vca_lanes& l, int start, int count);
}  // namespace lane_kernels_avx2
