#include "engine/voice_lanes.h"

#include <initializer_list>

namespace voice_lanes {

namespace {

int detect_width() {
#if defined(__x86_64__)
    // The compiler's check covers the operating system's saving of the wide registers too.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? kAvx2Lanes : kSse2Lanes;
#else
    return 1;
#endif
}

}  // namespace

int best_width() {
    static const int width = detect_width();
    return width;
}

bool width_supported(int width) {
    return width == 1 || ((width == kSse2Lanes || width == kAvx2Lanes) && width <= best_width());
}

int usable_width(int requested) {
    for (int width : {kAvx2Lanes, kSse2Lanes}) {
        if (width <= requested && width_supported(width)) {
            return width;
        }
    }
    return 1;
}

}  // namespace voice_lanes
