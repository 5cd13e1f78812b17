// The smallest rectangle holding two: what repaints and window exposures collect.
#include <gtest/gtest.h>

#include "platform/ui/geometry.h"

namespace {

using vl::ui::Rect;

TEST(RectUnion, HoldsBothAndAnEmptyRectangleAddsNothing) {
    struct Case {
        Rect a, b, united;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 8}, {0, 0, 20, 10}},
        {{30, 40, 31, 41}, {0, 0, 2, 2}, {0, 0, 31, 41}},
        {{}, {3, 4, 5, 6}, {3, 4, 5, 6}},
        {{3, 4, 5, 6}, {}, {3, 4, 5, 6}},
        {{3, 4, 3, 9}, {1, 1, 2, 2}, {1, 1, 2, 2}},  // zero wide counts as empty
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.united(c.b), c.united);
        EXPECT_EQ(c.b.united(c.a), c.united);
    }
}

}  // namespace
