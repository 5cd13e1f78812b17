#include "modules/signal/math/ug_denormal_stop.h"

#include <bit>
#include <cstdint>

namespace {

// An exponent field of 0 is a zero or a subnormal number, whatever the sign.
float clean_subnormal(float value) {
    constexpr uint32_t kExponentBits = 0x7F800000u;
    return (std::bit_cast<uint32_t>(value) & kExponentBits) == 0 ? 0.0f : value;
}

}  // namespace

std::unique_ptr<ug_base> ug_denormal_stop::create_instance() const {
    return std::make_unique<ug_denormal_stop>();
}

void ug_denormal_stop::process_block(int start_offset, int sample_count) {
    const float* in = in_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = clean_subnormal(in[i]);
    }
}
