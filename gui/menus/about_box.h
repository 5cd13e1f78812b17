// The about box: the project's about text in a read-only field with "OK" below and the
// template's line of small print, laid out as dialog 164. One box at a time, holding its own copy
// of the text; it runs on the GUI thread without blocking it and goes with the editor.
#pragma once

#include <memory>
#include <string>

#include "gui/menus/dialog_box_popup.h"

namespace vl::gui {

class AboutBox {
public:
    // The template of dialog 164, in dialog units.
    static DialogBoxPopup::Template Layout();

    explicit AboutBox(PopupPresenter& presenter) : presenter_(presenter) {}

    // Nothing for an empty text, and nothing while a box is open.
    void Show(const std::string& about_text);
    bool IsOpen() const { return box_ != nullptr; }
    const DialogBoxPopup* Box() const { return box_.get(); }
    void Close() { box_.reset(); }

private:
    PopupPresenter& presenter_;
    std::unique_ptr<DialogBoxPopup> box_;
};

}  // namespace vl::gui
