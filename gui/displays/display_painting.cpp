/*
 * Helpers for painting displays: selecting a font for the life of a TtyFont, turning computed
 * values into pixel coordinates, drawing a line and padding numbers to a column.
 */
#include "gui/displays/display_painting.h"

#include <cmath>

#include "gui/font_cache_list.h"
#include "gui/skins/skin_info.h"
#include "gui/visual/visual_ob.h"
#include "platform/text_number.h"

namespace vl::gui {

namespace {

// Beyond any panel (they are cut at 8192 pixels a side), and small enough that a line to it,
// which is walked pixel by pixel, stays cheap.
constexpr double kPixelLimit = 32767.0;

// Built on first use and shared by every visual without a skin.
FontCacheList& fallback_fonts() {
    static FontCacheList fonts;
    return fonts;
}

}  // namespace

TtyFont::TtyFont(CVisualOb& visual, ui::DeviceContext& dc, int text_align) {
    if (SkinInfo* skin = visual.GetSkin())
        selector_.emplace(*skin, dc, kTtyCategory, text_align);
    else
        selector_.emplace(fallback_fonts(), fallback_font_category(), dc, text_align);
    // Must follow the selection, because the metrics are those of the font now in the context.
    char_height_ = dc.text_metrics().height;
}

void TtyFont::Restore() {
    // Emptying the selector makes a second call do nothing.
    if (selector_) {
        selector_->Restore();
        selector_.reset();
    }
}

int to_pixel(double value) {
    // NaN and infinities must go before the cast, which is undefined for values an int can't hold.
    if (!std::isfinite(value))
        return 0;
    if (value > kPixelLimit)
        return static_cast<int>(kPixelLimit);
    if (value < -kPixelLimit)
        return static_cast<int>(-kPixelLimit);
    // The cast drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int>(value);
}

void draw_line(ui::DeviceContext& dc, int x0, int y0, int x1, int y1) {
    dc.move_to(x0, y0);
    dc.line_to(x1, y1);
}

std::string format_padded(double value, int width, int decimals) {
    std::string text = format_fixed(value, decimals);
    // Compared as int so that a negative width pads nothing. Longer text is kept whole; 4
    // characters at width 6 get two leading spaces.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

std::string format_padded(int value, int width) {
    std::string text = format_int(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

}  // namespace vl::gui
