// The focus frame and size grip a windowless visual draws by default, and when it draws none.
#include <gtest/gtest.h>

#include "gui/paint_object_decorations.h"
#include "platform/ui/system_colours.h"
#include "tests/platform_ui/surface_test_support.h"

namespace {

using namespace vl;
using namespace vl::gui;

// Paints the decorations over a white 40 by 30 surface and collects the pixels that are no longer
// white, so an empty set means that nothing was drawn.
ui_test::PixelSet drawn(const DecorationState& state) {
    ui::PixelSurface surface = ui_test::white_surface(40, 30);
    ui::DeviceContext dc(surface);
    paint_focus_and_grip(dc, {0, 0, 40, 30}, state);
    return ui_test::pixels_not(surface, 0xFFFFFF);
}

TEST(PaintObjectDecorations, FocusFrameOnlyInAnEditableLayout) {
    const struct {
        const char* name;
        DecorationState state;
        bool frame;
    } cases[] = {
        {"focused", {true, true, false, false, false}, true},
        {"locked layout", {false, true, true, true, true}, false},
        {"selected and selectable", {true, false, true, true, false}, true},
        {"selected, not selectable", {true, false, true, false, false}, false},
        {"neither", {true, false, false, true, true}, false},
    };
    for (const auto& c : cases) {
        const auto pixels = drawn(c.state);
        // Emptiness rules out the grip as well as the frame: "locked layout" and "neither" both
        // set the last flag, the one the grip test sets, and still expect no pixel at all.
        EXPECT_EQ(!pixels.empty(), c.frame) << c.name;
        if (c.frame) {
            EXPECT_TRUE(pixels.contains({0, 0})) << c.name;
        }
    }
}

TEST(PaintObjectDecorations, SizeGripSitsOnePixelAboveTheBottomEdge) {
    // The rectangle is 10 by 10 and touches the right edge. Its bottom is 30 - 1 = 29, which
    // leaves row 29 to the focus frame.
    EXPECT_EQ(size_grip_rect({0, 0, 40, 30}), (ui::Rect{30, 19, 40, 29}));
    ui::PixelSurface surface = ui_test::white_surface(40, 30);
    ui::DeviceContext dc(surface);
    paint_focus_and_grip(dc, {0, 0, 40, 30}, {true, true, false, false, true});
    const ui::ColourRef face = ui::system_colour(ui::SystemColour::button_face);
    EXPECT_EQ(surface.colour_at(30, 19), face);
    // Right and bottom are exclusive, so y = 28 is the grip's last row.
    EXPECT_EQ(surface.colour_at(38, 28), ui::system_colour(ui::SystemColour::button_highlight));
    EXPECT_EQ(surface.colour_at(35, 29), ui::ColourRef(0));  // the focus frame's bottom row dot
    // One pixel left of the grip's left edge at 30 the surface is still white.
    EXPECT_EQ(surface.colour_at(29, 25), ui::ColourRef(0xFFFFFF));
}

}  // namespace
