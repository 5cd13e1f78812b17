/*
 * Draws on a PixelSurface under a current state of clip, origin, pen, brush, font and text
 * settings. Public drawing calls take logical coordinates and shift them by the origin, while the
 * clip is held in surface coordinates. Pens and fills end in plot_mode, which tests the clip for
 * each pixel; the blits intersect their rectangles first and write rows directly. save and restore
 * copy the state as a whole, and the setters return the old value for undoing a single change.
 */
#include "platform/ui/device_context.h"

#include <algorithm>
#include <utility>

namespace vl::ui {

DeviceContext::DeviceContext(PixelSurface& surface) : surface_(surface) {
    state_.clip = surface_.bounds();
}

// The clip does not move with the origin: it stays on the same surface pixels, and only later
// logical coordinates are affected.
Point DeviceContext::set_viewport_origin(Point origin) {
    return std::exchange(state_.origin, origin);
}

Point DeviceContext::offset_viewport_origin(int dx, int dy) {
    const Point previous = state_.origin;
    state_.origin = {previous.x + dx, previous.y + dy};
    return previous;
}

// Returns the level to give to restore; the first save answers 1. The current state carries on
// unchanged.
int DeviceContext::save() {
    saved_.push_back(state_);
    return int(saved_.size());
}

void DeviceContext::restore(int level) {
    // Levels count from 1; anything else leaves the state as it is.
    if (level < 1 || level > int(saved_.size()))
        return;
    // Restoring a level also discards those above it: after three saves, restore(2) takes
    // saved_[1] and leaves only level 1. The copy must come before the resize, which destroys that
    // element.
    state_ = saved_[size_t(level - 1)];
    saved_.resize(size_t(level - 1));
}

// Shifts the clip back into logical coordinates: with origin (10, 5), a clip starting at (0, 0) is
// reported as starting at (-10, -5).
Rect DeviceContext::clip_box() const {
    return state_.clip.offset(-state_.origin.x, -state_.origin.y);
}

bool DeviceContext::rect_visible(const Rect& logical) const {
    return to_device(logical).intersects(state_.clip);
}

void DeviceContext::reset_clip() {
    state_.clip = surface_.bounds();
}

// Can only narrow the clip. Widening it again takes reset_clip or a restore.
void DeviceContext::intersect_clip_rect(const Rect& logical) {
    state_.clip = state_.clip.intersect(to_device(logical));
}

Pen DeviceContext::select_pen(const Pen& pen) {
    return std::exchange(state_.pen, pen);
}

Brush DeviceContext::select_brush(const Brush& brush) {
    return std::exchange(state_.brush, brush);
}

LineMode DeviceContext::set_line_mode(LineMode mode) {
    return std::exchange(state_.line_mode, mode);
}

ColourRef DeviceContext::set_text_colour(ColourRef colour) {
    return std::exchange(state_.text_colour, colour);
}

ColourRef DeviceContext::set_background_colour(ColourRef colour) {
    return std::exchange(state_.background_colour, colour);
}

BackgroundMode DeviceContext::set_background_mode(BackgroundMode mode) {
    return std::exchange(state_.background_mode, mode);
}

int DeviceContext::set_text_align(int flags) {
    return std::exchange(state_.text_align, flags);
}

// The caller receives the context's share of the old font, so dropping the result may release it.
std::shared_ptr<Font> DeviceContext::select_font(std::shared_ptr<Font> font) {
    return std::exchange(state_.font, std::move(font));
}

// Unlike the drawing calls, this does not consult the clip.
ColourRef DeviceContext::pixel(int x, int y) const {
    return surface_.colour_at(x + state_.origin.x, y + state_.origin.y);
}

// Writes the colour as given, whatever pen and line mode are selected.
void DeviceContext::set_pixel(int x, int y, ColourRef colour) {
    plot_mode(x + state_.origin.x, y + state_.origin.y, colour, LineMode::copy_pen);
}

// Takes surface coordinates. The clip test also guards the unchecked row access, which works
// because the clip starts as the surface bounds and is only intersected from there.
void DeviceContext::plot_mode(int x, int y, ColourRef colour, LineMode mode) {
    if (!state_.clip.contains({x, y}))
        return;
    Pixel& target = surface_.row(y)[x];
    switch (mode) {
        case LineMode::copy_pen:
            target = pixel_from_colour(colour);
            break;
        case LineMode::invert:
            // Flips the colour bits and keeps the spare byte 0: 0x00123456 becomes 0x00EDCBA9, and
            // a second inversion brings it back. The colour argument plays no part.
            target = (target ^ kPixelColourMask) & kPixelColourMask;
            break;
        case LineMode::xor_pen:
            target = (target ^ pixel_from_colour(colour)) & kPixelColourMask;
            break;
    }
}

void DeviceContext::plot_pen(int x, int y) {
    plot_mode(x, y, state_.pen.colour, state_.line_mode);
}

void DeviceContext::invert_device(int x, int y) {
    plot_mode(x, y, 0, LineMode::invert);
}

void DeviceContext::fill_device_rect(const Rect& device, const Brush& brush, LineMode mode) {
    if (brush.style == BrushStyle::null)
        return;
    // Clipping first keeps the loops from walking the hidden part of a large rectangle.
    const Rect area = device.intersect(state_.clip);
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (brush.style == BrushStyle::solid) {
                plot_mode(x, y, brush.colour, mode);
            } else if (hatch_covers(brush.hatch, x, y)) {
                plot_mode(x, y, brush.colour, mode);
            } else if (state_.background_mode == BackgroundMode::opaque) {
                // Gaps in the hatch are painted only in opaque mode; otherwise the pixels beneath
                // stay as they are.
                plot_mode(x, y, state_.background_colour, mode);
            }
        }
    }
}

void DeviceContext::fill_rect(const Rect& rect, const Brush& brush) {
    // Fills replace pixels even while the selected line mode is invert or xor.
    fill_device_rect(to_device(rect), brush, LineMode::copy_pen);
}

void DeviceContext::fill_solid_rect(const Rect& rect, ColourRef colour) {
    fill_rect(rect, Brush::solid(colour));
}

void DeviceContext::invert_rect(const Rect& rect) {
    const Rect area = to_device(rect).intersect(state_.clip);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            invert_device(x, y);
}

void DeviceContext::blit(const Rect& destination, const PixelSurface& source, Point source_origin,
                         BlitOp op) {
    const Rect device = to_device(destination);
    // Shift the source into surface coordinates of the destination, then take only what both
    // the source and the clip hold.
    const int dx = device.left - source_origin.x;
    // With a device left edge of 20 and a source origin of 5, dx is 15, so surface column 20 reads
    // source column 5. A source 10 wide then covers columns 15 to 24, and nothing beyond is drawn.
    const int dy = device.top - source_origin.y;
    const Rect area = device.intersect(state_.clip).intersect(source.bounds().offset(dx, dy));
    for (int y = area.top; y < area.bottom; ++y) {
        const Pixel* from = source.row(y - dy);
        Pixel* to = surface_.row(y);
        for (int x = area.left; x < area.right; ++x) {
            // Drops whatever the source holds in its spare top byte, so it cannot reach the
            // surface.
            const Pixel s = from[x - dx] & kPixelColourMask;
            Pixel& d = to[x];
            switch (op) {
                case BlitOp::copy:
                    d = s;
                    break;
                case BlitOp::and_source:
                    d = (d & s) & kPixelColourMask;
                    break;
                case BlitOp::or_source:
                    d = (d | s) & kPixelColourMask;
                    break;
                case BlitOp::xor_source:
                    d = (d ^ s) & kPixelColourMask;
                    break;
            }
        }
    }
}

void DeviceContext::blit_colour_keyed(const Rect& destination, const PixelSurface& source,
                                      Point source_origin, ColourRef key) {
    const Rect device = to_device(destination);
    const int dx = device.left - source_origin.x;
    const int dy = device.top - source_origin.y;
    const Rect area = device.intersect(state_.clip).intersect(source.bounds().offset(dx, dy));
    // The key arrives with red in the low byte while pixels hold it in the third, so rgb(255, 0,
    // 0), 0x000000FF, must become 0x00FF0000 to match.
    const Pixel key_pixel = pixel_from_colour(key);
    for (int y = area.top; y < area.bottom; ++y) {
        const Pixel* from = source.row(y - dy);
        Pixel* to = surface_.row(y);
        for (int x = area.left; x < area.right; ++x) {
            // Without the mask, stray bits in the top byte would stop a key-coloured pixel from
            // matching and it would be drawn.
            const Pixel s = from[x - dx] & kPixelColourMask;
            if (s != key_pixel)
                to[x] = s;
        }
    }
}

}  // namespace vl::ui
