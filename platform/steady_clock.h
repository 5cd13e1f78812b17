// Monotonic millisecond time for time stamps that are compared, never shown.
#pragma once

#include <chrono>
#include <cstdint>

namespace vl {

inline int64_t steady_milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The low 32 bits, for records that keep a 32-bit millisecond stamp.
inline uint32_t steady_milliseconds32() { return static_cast<uint32_t>(steady_milliseconds()); }

}  // namespace vl
