/*
 * Rounds each sample down to a whole volt by going to volts and back; std::floor goes towards
 * minus infinity, so -2.5 V gives -3 V.
 */
#include "modules/signal/math/ug_math_floor.h"

#include <cmath>

#include "modules/signal/math/whole_volts.h"

std::unique_ptr<ug_base> ug_math_floor::create_instance() const {
    return std::make_unique<ug_math_floor>();
}

void ug_math_floor::process_block(int start_offset, int sample_count) {
    const float* in = in_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = whole_volts_to_sample(std::floor(volts_of(in[i])));
    }
}
