// The platform's small glyphs and pattern operations, defined to the pixel so that they can be
// drawn twice to remove them (focus and drag frames) and tested exactly.
#include <algorithm>

#include "platform/ui/device_context.h"
#include "platform/ui/system_colours.h"

namespace vl::ui {

namespace {

// The half-tone pattern takes every other device pixel, so a frame keeps its dots in place
// however it is offset.
bool halftone_covers(int device_x, int device_y) {
    return ((device_x + device_y) & 1) == 0;
}

}  // namespace

void DeviceContext::halftone_invert_frame(const Rect& device, int thickness) {
    if (device.empty() || thickness <= 0)
        return;
    const Rect inner{device.left + thickness, device.top + thickness, device.right - thickness,
                     device.bottom - thickness};
    const Rect area = device.intersect(state_.clip);
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (!inner.empty() && inner.contains({x, y}))
                continue;
            if (halftone_covers(x, y))
                invert_device(x, y);
        }
    }
}

void DeviceContext::draw_focus_rect(const Rect& rect) {
    halftone_invert_frame(to_device(rect), 1);
}

void DeviceContext::draw_drag_rect(const Rect& rect, int thickness) {
    halftone_invert_frame(to_device(rect), thickness);
}

void DeviceContext::xor_pattern(const Rect& rect, const MonoPattern8& pattern) {
    const Rect device = to_device(rect);
    const Rect tile{device.left, device.top, device.left + std::min(rect.width(), 8),
                    device.top + std::min(rect.height(), 8)};
    const Rect area = tile.intersect(state_.clip);
    const Pixel zero_bits = pixel_from_colour(state_.text_colour);
    const Pixel one_bits = pixel_from_colour(state_.background_colour);
    for (int y = area.top; y < area.bottom; ++y) {
        Pixel* row = surface_.row(y);
        for (int x = area.left; x < area.right; ++x) {
            const Pixel source =
                pattern.bit(x - device.left, y - device.top) ? one_bits : zero_bits;
            row[x] = (row[x] ^ source) & kPixelColourMask;
        }
    }
}

void DeviceContext::draw_size_grip(const Rect& rect) {
    if (rect.empty())
        return;
    fill_solid_rect(rect, system_colour(SystemColour::button_face));
    // Three ridges across the lower right triangle, each a highlight line and two shadow lines
    // counted from the corner.
    const ColourRef highlight = system_colour(SystemColour::button_highlight);
    const ColourRef shadow = system_colour(SystemColour::button_shadow);
    const int size = std::min(rect.width(), rect.height());
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const int from_corner = (rect.right - 1 - x) + (rect.bottom - 1 - y);
            if (from_corner >= size - 1)
                continue;
            switch (from_corner % 4) {
                case 1:
                    set_pixel(x, y, highlight);
                    break;
                case 2:
                case 3:
                    set_pixel(x, y, shadow);
                    break;
                default:
                    break;
            }
        }
    }
}

}  // namespace vl::ui
