// Tooltips: the pointer resting on a visual that carries VF_TOOLTIP shows its tooltip text after
// the platform's hover delay, wrapped at 128 pixels, below the pointer; it goes when the pointer
// leaves the visual, on a press, or after the platform's show time. The delays run on the
// display's clock, polled from idle, so tests drive them. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/menus/popup_presenter.h"
#include "gui/visual/headless_display.h"

class CVisualOb;

namespace vl::gui {

// The width long tooltip texts wrap at.
inline constexpr int kTooltipWrapWidth = 128;

// The lines of a text in the font, each at most max_width wide where a break between words
// allows it (a longer word keeps a line of its own); line breaks in the text are kept.
std::vector<std::string> wrap_text(ui::Font& font, const std::string& text, int max_width);

// The visual whose tooltip a surface point shows, and its text: none outside every visual with
// VF_TOOLTIP, or where the text is empty.
struct TooltipTool {
    CVisualOb* target = nullptr;
    std::string text;
    bool operator==(const TooltipTool&) const = default;
};
TooltipTool tooltip_tool_at(HeadlessDisplay& display, ui::Point point);

class TooltipController : public HeadlessDisplay::PointerListener {
public:
    // The platform's defaults: the double-click time before the first tip, a fifth of it
    // between tips, ten times it before a tip goes by itself.
    static constexpr int64_t kInitialDelayMs = 500;
    static constexpr int64_t kReshowDelayMs = 100;
    static constexpr int64_t kAutoPopMs = 5000;

    TooltipController(HeadlessDisplay& display, PopupPresenter& presenter);
    ~TooltipController() override;

    void OnPointer(MouseMessage message, ui::Point point) override;
    void Idle();

    bool IsShown() const { return popup_ != nullptr; }
    const std::vector<std::string>& ShownLines() const;
    ui::Rect ShownRect() const;
    void Hide();

private:
    class Popup;

    HeadlessDisplay& display_;
    PopupPresenter& presenter_;
    std::shared_ptr<ui::Font> font_;
    ui::Point pointer_;
    bool pointer_inside_ = false;
    TooltipTool tool_;
    int64_t tool_since_ms_ = 0;
    // Pressed on this tool: no tip until the pointer reaches another.
    bool suppressed_ = false;
    std::unique_ptr<Popup> popup_;
};

}  // namespace vl::gui
