// A small box over the editor in place of a modal dialog: a frame on the face colour, a text
// (in a read-only field or plain), an optional line of small print, and an "OK" button that
// closes it, as do Enter, Escape and the space bar. Nothing waits for it: the callback runs
// when it closes, as the last thing the box does. Laid out in dialog units of "MS Sans Serif"
// 8 point, as the platform lays out dialog templates. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/menus/popup_presenter.h"

namespace vl::gui {

class DialogBoxPopup : public PopupClient {
public:
    // Rectangles in dialog units (left, top, width, height), as templates give them.
    struct Template {
        int width = 0;
        int height = 0;
        ui::Rect text;            // the text's field
        bool text_framed = true;  // a sunken read-only field, lines centred; else plain text
        ui::Rect button;          // "OK"
        ui::Rect footer;          // the small print, when there is one
        std::string footer_text;
    };

    DialogBoxPopup(PopupPresenter& presenter, const Template& layout, std::string text,
                   std::function<void()> closed);
    ~DialogBoxPopup() override;

    const std::string& Text() const { return text_; }
    // Pixel rectangles: the box in editor coordinates, its parts in the box's.
    ui::Rect BoxRect() const { return surface_->rect(); }
    ui::Rect ButtonRect() const;
    bool OwnWindow() const { return surface_->own_window(); }
    // Closes it as its button does.
    void Close();

    void PaintPopup(ui::DeviceContext& dc, ui::Size size) override;
    void PopupMouse(MouseMessage message, int flags, ui::Point point, int delta) override;
    void PopupKey(KeyMessage message, int key, int flags) override;

    // Dialog units to pixels in the dialog font.
    static ui::Rect ToPixels(const ui::Rect& dialog_units);

private:
    std::string text_;
    std::vector<std::string> lines_;
    Template layout_;
    ui::Rect text_rect_;
    ui::Rect button_;
    ui::Rect footer_;
    std::shared_ptr<ui::Font> font_;
    bool button_down_ = false;
    std::function<void()> closed_;
    std::unique_ptr<PopupSurface> surface_;
};

// The dialog font.
std::shared_ptr<ui::Font> dialog_font();

}  // namespace vl::gui
