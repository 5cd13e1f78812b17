// Numbers units so that every unit runs after all units that feed it: the audio master runs
// higher numbers first. Numbers grow upstream from 0 at the chain ends, in steps of 4; units
// with UGF_SORT_PLUS_200 get 200 more. A loop of wires cannot be ordered: VlException code 1
// names the unit being numbered and the unit that closes the loop.
#pragma once

#include <span>

class ug_base;

// Numbers every unit of the collection that has no number yet (sort order below 0), in the
// collection's order (the container collects its voices' units, inner containers first).
// Throws VlException(VlException::kFeedbackPath, unit, other) on a loop.
void compute_sort_order(std::span<ug_base* const> units);
