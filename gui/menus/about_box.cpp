/*
 * Supplies the about box's fixed layout and keeps at most one popup alive through box_.
 */
#include "gui/menus/about_box.h"

namespace vl::gui {

DialogBoxPopup::Template AboutBox::Layout() {
    DialogBoxPopup::Template layout;
    layout.width = 186;
    layout.height = 101;
    layout.text = {7, 7, 172, 67};
    layout.text_framed = true;
    layout.button = {156, 78, 23, 14};
    layout.footer = {8, 93, 159, 8};
    layout.footer_text = "VST Plugin Technology by Steinberg";
    return layout;
}

void AboutBox::Show(const std::string& about_text) {
    if (about_text.empty() || box_ != nullptr)
        return;
    // The callback destroys the popup from inside its own Close, which works because the popup
    // calls it last.
    box_ = std::make_unique<DialogBoxPopup>(presenter_, Layout(), about_text,
                                            [this] { box_.reset(); });
}

}  // namespace vl::gui
