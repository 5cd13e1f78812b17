/*
 * Flips the sign of each sample on its own, so 0.3 becomes -0.3 and +0.0 becomes -0.0.
 */
#include "modules/signal/math/ug_inverter.h"

std::unique_ptr<ug_base> ug_inverter::create_instance() const {
    return std::make_unique<ug_inverter>();
}

void ug_inverter::process_block(int start_offset, int sample_count) {
    const float* in = in_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = -in[i];
    }
}
