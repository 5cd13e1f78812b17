// What a scroll decorator asks of an ancestor that decides how it scrolls (a sub-panel): the
// scroll-bar mode the decorator takes as its own.
#pragma once

#include <cstdint>

class ScrollModeSource {
public:
    virtual ~ScrollModeSource() = default;
    virtual int32_t ImposedScrollMode() = 0;
};
