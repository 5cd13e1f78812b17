/*
 * Sets the polyphony-wall flag on construction and leaves the summing to the base adder.
 */
#include "modules/control/ug_voice_combiner.h"

ug_voice_combiner::ug_voice_combiner() {
    set_flag(UGF_POLYPHONY_WALL, true);
}

ug_voice_combiner::~ug_voice_combiner() = default;

std::unique_ptr<ug_base> ug_voice_combiner::create_instance() const {
    return std::make_unique<ug_voice_combiner>();
}
