/*
 * Hosts a child window and draws the last load given to SetLoad as a bar. The bar's rows and its
 * 100-pixel scale are fixed and do not follow the size of the window.
 */
#include "gui/widgets/my_cpu_load_wnd.h"

#include "gui/visual/headless_display.h"
#include "platform/ui/system_colours.h"

namespace vl::gui {

namespace {

constexpr int kBarTop = 7;
constexpr int kBarBottom = 15;
constexpr int kBarLength = 100;

// Cuts the fraction, then keeps the lowest byte, so values wrap instead of saturating: 256 gives 0
// and -1 gives 255.
uint8_t low_8_bits(float value) {
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu);
}

}  // namespace

void CMyCpuLoadWnd::Create(VirtualWindow& parent, const ui::Rect& rect) {
    if (window_ != nullptr && window_->parent() == &parent) {
        window_->move(rect);
        return;
    }
    window_ = std::make_unique<VirtualWindow>(parent.display(), &parent, rect, this);
}

void CMyCpuLoadWnd::SetLoad(float percent) {
    if (percent == load_)
        return;
    // Stored even without a window, so one created later paints the current load.
    load_ = percent;
    if (window_ != nullptr)
        window_->invalidate();
}

void CMyCpuLoadWnd::OnWindowPaint(ui::DeviceContext& dc) {
    if (window_ != nullptr)
        paint_load_bar(dc, window_->client_rect(), load_);
}

void paint_load_bar(ui::DeviceContext& dc, const ui::Rect& client, float load) {
    dc.fill_solid_rect(client, ui::system_colour(ui::SystemColour::button_face));
    const int filled = static_cast<int>(load);
    const ui::ColourRef colour =
        ui::rgb(low_8_bits(load + 155.0f), low_8_bits(255.0f - 2.0f * load), 0);
    // At load 40 the colour is rgb(195, 175, 0) on columns 0 to 39; column 40 keeps the face
    // colour and black runs from 41 to 99.
    dc.fill_solid_rect({client.left, kBarTop, filled, kBarBottom}, colour);
    if (filled + 1 < kBarLength)
        dc.fill_solid_rect({filled + 1, kBarTop, kBarLength, kBarBottom}, ui::rgb(0, 0, 0));
}

}  // namespace vl::gui
