/*
 * Shows a tip once the pointer has been over the same visual for a while. OnPointer records where
 * the pointer is and ends the tip on a press; the timing is left to Idle, which looks up the tool
 * under the pointer, compares it with tool_ and creates or hides the popup. Idle must therefore
 * keep running even when no input comes. The popup wraps its text with wrap_text, measures it and
 * places itself.
 */
#include "gui/menus/tooltips.h"

#include <algorithm>
#include <sstream>

#include "gui/visual/wnd_ob.h"
#include "gui/widgets/widget_look.h"
#include "platform/ui/system_colours.h"

namespace vl::gui {

namespace {

// The tip's border and the space inside it.
constexpr int kBorder = 1;
constexpr int kPadding = 2;
// How far below the pointer the tip opens (the cursor's height).
constexpr int kBelowPointer = 20;

}  // namespace

// Fills lines word by word, starting a new one when the next word would pass max_width. If "ab cd"
// fits and "ab cd ef" does not, the result is "ab cd" and "ef". A single word that is too wide
// keeps a line of its own, unbroken. Runs of blanks become one space, a blank paragraph gives an
// empty line, and an empty text gives no lines.
std::vector<std::string> wrap_text(ui::Font& font, const std::string& text, int max_width) {
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph)) {
        std::istringstream words(paragraph);
        std::string word;
        std::string line;
        while (words >> word) {
            const std::string longer = line.empty() ? word : line + " " + word;
            if (line.empty() || font.text_extent(longer).width <= max_width) {
                line = longer;
            } else {
                lines.push_back(line);
                line = word;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// The point is turned into the owner's content coordinates before the child is looked up: x 130 in
// a window at 100 that has scrolled by 10 is content x 40. A failed step gives the empty tool,
// which Idle treats as nothing to show.
TooltipTool tooltip_tool_at(HeadlessDisplay& display, ui::Point point) {
    VirtualWindow* window = display.window_at(point);
    auto* owner = window != nullptr ? dynamic_cast<CWndOb*>(window->client()) : nullptr;
    if (owner == nullptr)
        return {};
    const ui::Point origin = window->screen_origin();
    const ui::Point scroll = owner->ScrollOffset();
    CVisualOb* target =
        owner->ChildAt({point.x - origin.x + scroll.x, point.y - origin.y + scroll.y});
    if (target == nullptr || !target->HasFlags(VF_TOOLTIP))
        return {};
    std::string text = target->GetTooltipText();
    if (text.empty())
        return {};
    return {target, std::move(text)};
}

class TooltipController::Popup : public PopupClient {
public:
    Popup(PopupPresenter& presenter, std::shared_ptr<ui::Font> font, const std::string& text,
          ui::Point pointer)
        : font_(std::move(font)), lines_(wrap_text(*font_, text, kTooltipWrapWidth)) {
        int width = 0;
        for (const std::string& line : lines_)
            width = std::max(width, font_->text_extent(line).width);
        line_height_ = font_->text_extent("M").height;
        const ui::Size size{width + 2 * (kBorder + kPadding),
                            int(lines_.size()) * line_height_ + 2 * (kBorder + kPadding)};
        const ui::Rect editor = presenter.editor_rect();
        const bool fits = size.width <= editor.width() && size.height <= editor.height();
        rect_ = place_popup({pointer.x, pointer.y + kBelowPointer}, size,
                            fits ? editor : presenter.screen_rect());
        surface_ = presenter.Show(rect_, PopupPresenter::Input::none, *this);
    }

    const std::vector<std::string>& lines() const { return lines_; }
    ui::Rect rect() const { return rect_; }

    void PaintPopup(ui::DeviceContext& dc, ui::Size size) override {
        const ui::Rect all{0, 0, size.width, size.height};
        dc.fill_solid_rect(all, ui::system_colour(ui::SystemColour::info_background));
        widget_look::draw_border(dc, all);
        const int level = dc.save();
        dc.select_font(font_);
        const ui::ColourRef ink = ui::system_colour(ui::SystemColour::info_text);
        for (size_t i = 0; i < lines_.size(); ++i) {
            const int top = kBorder + kPadding + int(i) * line_height_;
            widget_look::draw_text_line(dc, {0, top, size.width, top + line_height_},
                                        kBorder + kPadding, lines_[i], ink);
        }
        dc.restore(level);
    }

private:
    // The order of these members matters: lines_ is wrapped with font_ in the initialiser list,
    // and surface_ comes last so that it goes first, while what it paints still exists.
    std::shared_ptr<ui::Font> font_;
    std::vector<std::string> lines_;
    int line_height_ = 0;
    ui::Rect rect_;
    std::unique_ptr<PopupSurface> surface_;
};

TooltipController::TooltipController(HeadlessDisplay& display, PopupPresenter& presenter)
    : display_(display), presenter_(presenter), font_(ui::Font::create({"MS Sans Serif", 11})) {
    display_.set_pointer_listener(this);
}

TooltipController::~TooltipController() {
    // Without this the display would go on calling a listener that no longer exists.
    display_.set_pointer_listener(nullptr);
}

void TooltipController::OnPointer(MouseMessage message, ui::Point point) {
    pointer_ = point;
    pointer_inside_ = display_.surface().bounds().contains(point);
    if (message != MouseMessage::move) {
        // A press (or wheel, or menu) ends the tip; the tool stays quiet until left.
        Hide();
        suppressed_ = true;
    }
}

void TooltipController::Hide() {
    if (popup_ == nullptr)
        return;
    popup_.reset();
}

const std::vector<std::string>& TooltipController::ShownLines() const {
    // Static, so that the reference returned when no tip is shown stays valid.
    static const std::vector<std::string> none;
    return popup_ != nullptr ? popup_->lines() : none;
}

ui::Rect TooltipController::ShownRect() const {
    return popup_ != nullptr ? popup_->rect() : ui::Rect{};
}

void TooltipController::Idle() {
    const int64_t now = display_.now_ms();
    // Found again at every step: a visual may have gone, or moved under the pointer.
    const TooltipTool tool = pointer_inside_ ? tooltip_tool_at(display_, pointer_) : TooltipTool{};
    if (!(tool == tool_)) {
        // Read before Hide, which empties popup_.
        const bool was_shown = popup_ != nullptr;
        Hide();
        tool_ = tool;
        suppressed_ = false;
        // Moving straight from one tip to the next shows the next one sooner.
        tool_since_ms_ = was_shown ? now - (kInitialDelayMs - kReshowDelayMs) : now;
    }
    if (tool_.target == nullptr || suppressed_)
        return;
    if (popup_ == nullptr) {
        if (now - tool_since_ms_ >= kInitialDelayMs)
            popup_ = std::make_unique<Popup>(presenter_, font_, tool_.text, pointer_);
        return;
    }
    // The showing time is counted from the moment the initial delay ran out, not from the popup's
    // creation. Setting suppressed_ keeps the next step from opening the same tip again; it is
    // cleared when the tool changes, which includes the pointer leaving for a place with no tool.
    if (now - tool_since_ms_ - kInitialDelayMs >= kAutoPopMs) {
        Hide();
        suppressed_ = true;
    }
}

}  // namespace vl::gui
