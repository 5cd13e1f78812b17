// What the self-drawn displays share when they paint: the skin's "tty" font (the fallback
// category without a skin), solid 1-pixel pens, and the conversion of a computed coordinate to
// a pixel that survives values no display can show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/skin_font_selector.h"
#include "platform/ui/device_context.h"

class CVisualOb;

namespace vl::gui {

// The font category the editors and analysis displays write in.
inline constexpr std::string_view kTtyCategory = "tty";

// Selects the "tty" font of the visual's skin into the context for the span of a paint.
class TtyFont {
public:
    TtyFont(CVisualOb& visual, ui::DeviceContext& dc, int text_align = ui::text_align::left);
    TtyFont(const TtyFont&) = delete;
    TtyFont& operator=(const TtyFont&) = delete;
    ~TtyFont() { Restore(); }
    void Restore();
    // The height a line of the font takes.
    int CharHeight() const { return char_height_; }

private:
    std::optional<SkinFontSelector> selector_;
    int char_height_ = 0;
};

// Selects a solid pen of width 1 and puts the previous one back when it goes.
class SolidPen {
public:
    SolidPen(ui::DeviceContext& dc, ui::ColourRef colour)
        : dc_(dc), previous_(dc.select_pen({ui::PenStyle::solid, 1, colour})) {}
    SolidPen(const SolidPen&) = delete;
    SolidPen& operator=(const SolidPen&) = delete;
    ~SolidPen() { dc_.select_pen(previous_); }

private:
    ui::DeviceContext& dc_;
    ui::Pen previous_;
};

// Truncated toward zero as the displays' arithmetic does, kept within a range any surface
// clips (audio data and edited values may be huge or not numbers at all).
int to_pixel(double value);

void draw_line(ui::DeviceContext& dc, int x0, int y0, int x1, int y1);

// "%<width>.<decimals>f" and "%<width>d" in the C locale, whatever locale the host set.
std::string format_padded(double value, int width, int decimals);
std::string format_padded(int value, int width);

}  // namespace vl::gui
