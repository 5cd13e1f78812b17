// A private pseudo-random generator with the classic 15-bit output range (0..32767),
// one per owner, so no instance disturbs another's sequence.
#pragma once

#include <cstdint>

namespace vl {

class Random15 {
public:
    static constexpr int kMax = 32767;

    explicit Random15(uint32_t seed = 1) : state_(seed) {}
    void seed(uint32_t seed) { state_ = seed; }
    // Next value in 0..32767 (linear congruential, multiplier 214013, increment 2531011).
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7fffu);
    }

private:
    uint32_t state_;
};

}  // namespace vl
