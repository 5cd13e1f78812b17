/*
 * Turns a signal into a marker track: each output sample depends only on the input sample at the
 * same position, with no state kept.
 */
#include "modules/signal/math/ug_denormal_detect.h"

#include "engine/helpers.h"

std::unique_ptr<ug_base> ug_denormal_detect::create_instance() const {
    return std::make_unique<ug_denormal_detect>();
}

void ug_denormal_detect::process_block(int start_offset, int sample_count) {
    const float* in = in_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = is_denormal(in[i]) ? kDetected : 0.0f;
    }
}
