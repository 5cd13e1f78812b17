/*
 * Lays out, paints and runs a small message box with one button. The constructor converts the
 * template to pixels, wraps the text into lines and only then asks the presenter for a surface.
 * Painting and mouse handling share the template's coordinates, which start inside the frame.
 * Mouse and keyboard both end in Close, which hands control to the owner's callback, and that may
 * delete the box.
 */
#include "gui/menus/dialog_box_popup.h"

#include <sstream>

#include "gui/menus/tooltips.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"

namespace vl::gui {

namespace look = widget_look;

namespace {

// The dialog font's base units: its average width of the letters and its height.
struct BaseUnits {
    int width;
    int height;
};

BaseUnits base_units() {
    // Measured once, as the dialog font is itself created once and shared.
    static const BaseUnits units = [] {
        std::shared_ptr<ui::Font> font = dialog_font();
        const int letters =
            font->text_extent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").width;
        // The string has 52 letters, so this is the average width rounded to the nearest pixel: a
        // total of 338 gives 13, then 14 / 2 = 7. The lower bound of 1 keeps a degenerate font
        // from collapsing every rectangle.
        return BaseUnits{std::max(1, (letters / 26 + 1) / 2),
                         std::max(1, font->text_extent("M").height)};
    }();
    return units;
}

// The box's frame lies outside the template's client area.
constexpr int kFrame = 2;

ui::Rect centred_in(ui::Size size, const ui::Rect& area) {
    const int x = area.left + (area.width() - size.width) / 2;
    const int y = area.top + (area.height() - size.height) / 2;
    return {x, y, x + size.width, y + size.height};
}

}  // namespace

std::shared_ptr<ui::Font> dialog_font() {
    static const std::shared_ptr<ui::Font> font = ui::Font::create({"MS Sans Serif", 11});
    return font;
}

// On input, right and bottom hold a width and a height; on output they are edges. Each edge is
// scaled from the summed units: with a base width of 6, left 156 and width 23 give 234 and 179 * 6
// / 4 = 268.
ui::Rect DialogBoxPopup::ToPixels(const ui::Rect& r) {
    const BaseUnits units = base_units();
    auto x = [&](int dlu) { return dlu * units.width / 4; };
    auto y = [&](int dlu) { return dlu * units.height / 8; };
    return {x(r.left), y(r.top), x(r.left + r.right), y(r.top + r.bottom)};
}

DialogBoxPopup::DialogBoxPopup(PopupPresenter& presenter, const Template& layout, std::string text,
                               std::function<void()> closed)
    : text_(std::move(text)), layout_(layout), font_(dialog_font()), closed_(std::move(closed)) {
    const ui::Rect box = ToPixels({0, 0, layout.width, layout.height});
    text_rect_ = ToPixels(layout.text);
    button_ = ToPixels(layout.button);
    footer_ = ToPixels(layout.footer);
    // The field's own line breaks count, then long lines wrap inside it.
    const int inner = text_rect_.width() - 6;
    std::istringstream paragraphs(text_);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph)) {
        // Splitting at the line feed leaves the carriage return of a CR LF pair at the end of the
        // paragraph.
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        for (std::string& line : wrap_text(*font_, paragraph, inner))
            lines_.push_back(std::move(line));
    }
    const ui::Size size{box.width() + 2 * kFrame, box.height() + 2 * kFrame};
    const ui::Rect editor = presenter.editor_rect();
    // A box too large for the editor in either direction is centred on the screen instead.
    const bool fits = size.width <= editor.width() && size.height <= editor.height();
    // Comes last because the presenter receives this object as its client, and painting reads the
    // lines and rectangles set above.
    surface_ = presenter.Show(centred_in(size, fits ? editor : presenter.screen_rect()),
                              PopupPresenter::Input::modal, *this);
}

// Members go in reverse order of declaration, so the surface disappears before the text, font and
// rectangles that painting uses.
DialogBoxPopup::~DialogBoxPopup() = default;

void DialogBoxPopup::Close() {
    // The callback may delete the box: it is taken out first and called last.
    std::function<void()> closed = std::move(closed_);
    // A moved-from function has an unspecified value; clearing it makes a second Close do nothing.
    closed_ = nullptr;
    if (closed)
        closed();
}

void DialogBoxPopup::PaintPopup(ui::DeviceContext& dc, ui::Size size) {
    const ui::Rect all{0, 0, size.width, size.height};
    dc.fill_solid_rect(all, look::face());
    look::draw_border(dc, all);
    look::draw_button_edge(dc, {1, 1, all.right - 1, all.bottom - 1}, false);
    const int level = dc.save();
    // From here on the template's rectangles can be used unchanged; the frame above was drawn in
    // surface coordinates.
    dc.offset_viewport_origin(kFrame, kFrame);
    dc.select_font(font_);
    const int line_height = font_->text_extent("M").height;
    if (layout_.text_framed) {
        look::draw_button_edge(dc, text_rect_, true);
        for (size_t i = 0; i < lines_.size(); ++i) {
            const int top = text_rect_.top + 3 + int(i) * line_height;
            look::draw_centred_text(dc,
                                    {text_rect_.left + 2, top, text_rect_.right - 2,
                                     std::min(top + line_height, text_rect_.bottom - 2)},
                                    lines_[i], look::window_text());
        }
    } else {
        for (size_t i = 0; i < lines_.size(); ++i) {
            const int top = text_rect_.top + int(i) * line_height;
            look::draw_text_line(dc, {text_rect_.left, top, text_rect_.right, top + line_height},
                                 text_rect_.left, lines_[i], look::window_text());
        }
    }
    if (!layout_.footer_text.empty())
        look::draw_text_line(dc, footer_, footer_.left, layout_.footer_text, look::window_text());
    // The default button: a black frame around the raised edge.
    dc.fill_solid_rect(button_, look::face());
    look::draw_border(dc, button_);
    const ui::Rect edge{button_.left + 1, button_.top + 1, button_.right - 1, button_.bottom - 1};
    look::draw_button_edge(dc, edge, button_down_);
    // The label moves one pixel right and down with the pressed edge.
    look::draw_centred_text(dc, button_down_ ? edge.offset(1, 1) : edge, "OK", look::window_text());
    dc.restore(level);
}

ui::Rect DialogBoxPopup::ButtonRect() const {
    // Adds the frame back, since button_ is kept relative to the client area.
    return button_.offset(kFrame, kFrame);
}

void DialogBoxPopup::PopupMouse(MouseMessage message, int, ui::Point at, int) {
    // Undoes the frame offset, so the point can be tested against button_.
    const ui::Point point{at.x - kFrame, at.y - kFrame};
    if (message == MouseMessage::press && button_.contains(point)) {
        button_down_ = true;
        surface_->invalidate();
    } else if (message == MouseMessage::release && button_down_) {
        // A release counts only after a press that began on the button. Letting go elsewhere just
        // raises it again. The state and repaint come before Close, because the box may no longer
        // exist after it.
        button_down_ = false;
        surface_->invalidate();
        if (button_.contains(point))
            Close();
    }
}

void DialogBoxPopup::PopupKey(KeyMessage message, int key, int) {
    // Acts on the key going down, without showing the button as pressed.
    if (message == KeyMessage::down && (key == '\r' || key == keys::kEscape || key == keys::kSpace))
        Close();
}

}  // namespace vl::gui
