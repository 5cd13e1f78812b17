/*
 * Writes the magnitude of each input sample to the output, so -0.5 becomes 0.5, and keeps nothing
 * between calls.
 */
#include "modules/signal/math/ug_rectifier.h"

#include <cmath>

std::unique_ptr<ug_base> ug_rectifier::create_instance() const {
    return std::make_unique<ug_rectifier>();
}

void ug_rectifier::process_block(int start_offset, int sample_count) {
    const float* in = in_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = std::fabs(in[i]);
    }
}
