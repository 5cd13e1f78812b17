// Voices side by side. Where several voices of a container run the same unit in the same routine
// over the same span of a block, the audio master hands all of them to one call of that routine's
// side-by-side form, which runs them in the lanes of the vector unit: one voice's serial chain of
// dependent operations (a recursive filter's update) then overlaps with the others' instead of
// leaving the core idle. Each lane does exactly the operations its voice would do alone, in the
// same order and precision, so the samples are the same to the bit; what changes is only how
// many run at once.
//
// The lane width is a property of the processor: 4 with SSE2 (every x86-64), 8 where AVX2 is
// there, found once when the library loads; 1 runs every unit alone. An audio master may be set
// to a narrower width (tests force each path).
#pragma once

class ug_base;

namespace voice_lanes {

inline constexpr int kMaxLanes = 8;
inline constexpr int kSse2Lanes = 4;
inline constexpr int kAvx2Lanes = 8;

// The widest width this processor runs (found once, at load).
int best_width();
// Whether this processor runs that width (1 always).
bool width_supported(int width);
// The width an audio master uses when asked for `requested`: the widest supported width not
// above it, at least 1.
int usable_width(int requested);

}  // namespace voice_lanes

// The side-by-side form of one process routine of one unit class. A unit that chooses a routine
// which has one names it with the routine (ug_base::set_process_routine); every other choice
// clears it.
struct lane_routine {
    // Whether the unit, in this routine, may run the next sample_count samples from start_offset
    // side by side: everything its routine would do there must be in the side-by-side form (no
    // branch into a path the lanes do not take, nothing that changes the routine). None: always.
    bool (*can_join)(const ug_base& unit, int start_offset, int sample_count);
    // Runs sample_count samples from start_offset on units[0 .. lanes), each exactly as its own
    // routine would have. All are of the class and in the routine this form belongs to, at one
    // clock, with no event due in the span; lanes is 2 to width, width 4 or 8. The span may end
    // before the piece does, at the units' next event: the audio master then runs the rest of the
    // piece of each unit as ug_base::run_block does, so a class with a side-by-side form keeps
    // ug_base's run_block.
    void (*run)(ug_base* const* units, int lanes, int width, int start_offset, int sample_count);
};
