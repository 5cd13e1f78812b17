/*
 * Paints a small picture as a button and, on a press, asks for a file and writes the chosen path
 * to the bound parameter. Watch takes the file extension from the parameter, and OnValueChanged
 * keeps its text as the name the next request starts from. The answer can arrive after the button
 * is gone, so the callback reaches it only through a weak pointer.
 */
#include "gui/widgets/my_browse_button.h"

#include <array>

#include "document/generic_parameter.h"
#include "gui/widgets/file_chooser_hook.h"

namespace vl::gui {

const ui::PixelSurface& browse_button_picture() {
    // K black, Y yellow, D dark yellow, anything else white: 16 colours were all it had.
    static constexpr std::array<const char*, 21> kRows = {
        ".....................", ".....................", ".....................",
        ".....................", "............KKK......", "...........K...K.K...",
        "................KK...", "..KKKK.........KKK...", ".KYWYWK........KKKK..",
        ".KWYWYWKKKKKKK.......", ".KYWYWYWYWYWYK.......", ".KWYWYWYWYWYWK.......",
        ".KYWYWYKKKKKKKKKKK...", ".KWYWYKDDDDDDDDDDDK..", ".KYWYKDDDDDDDDDDDK...",
        ".KWYKDDDDDDDDDDDK....", ".KYKDDDDDDDDDDDK.....", ".KKDDDDDDDDDDDK......",
        ".KKKKKKKKKKKKK.......", ".....................", "....................."};
    // Built on the first call and shared by later ones. The loops read 21 characters from each of
    // 21 strings, so a picture of another size needs the table, the surface and both bounds
    // changed together.
    static const ui::PixelSurface picture = [] {
        ui::PixelSurface surface(21, 21);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x) {
                ui::ColourRef colour = ui::rgb(255, 255, 255);
                switch (kRows[size_t(y)][x]) {
                    case 'K':
                        colour = ui::rgb(0, 0, 0);
                        break;
                    case 'Y':
                        colour = ui::rgb(255, 255, 0);
                        break;
                    case 'D':
                        colour = ui::rgb(128, 128, 0);
                        break;
                    default:
                        break;
                }
                surface.set_colour(x, y, colour);
            }
        return surface;
    }();
    return picture;
}

}  // namespace vl::gui

// The shared pointer owns a small cell with the button's address, not the button itself. It goes
// away with the button, and that makes the weak copies held by pending requests expire.
CMyBrowseButton::CMyBrowseButton() : alive_(std::make_shared<CMyBrowseButton*>(this)) {}

void CMyBrowseButton::Watch(generic_parameter* parameter) {
    ParamWatcher::Watch(parameter);
    // Unbinding with null leaves the last extension in place.
    if (parameter != nullptr)
        file_extension_ = parameter->file_extension();
}

void CMyBrowseButton::OnValueChanged() {
    if (generic_parameter* bound = parameter())
        file_name_ = bound->get_text();
}

// Fetches the text again on opening, so the first request starts from the parameter's current name
// even if no change was reported before.
void CMyBrowseButton::Open() {
    WidgetWindow::Open();
    OnValueChanged();
}

void CMyBrowseButton::PaintWidget(DC& dc, const Rect& client) {
    dc.fill_solid_rect(client, vl::ui::rgb(255, 255, 255));
    const vl::ui::PixelSurface& picture = vl::gui::browse_button_picture();
    dc.blit({0, 0, picture.width(), picture.height()}, picture, {0, 0});
}

void CMyBrowseButton::OnWidgetMouse(vl::gui::MouseMessage message, int, Point, int) {
    if (message != vl::gui::MouseMessage::press)
        return;
    SelectOnClick();
    // The callback captures this copy instead of the button's address, which would dangle if the
    // button were destroyed before the answer.
    std::weak_ptr<CMyBrowseButton*> alive = alive_;
    vl::gui::request_file(*this, {true, file_extension_, file_name_, {}},
                          [alive](bool chosen, const std::string& path) {
                              // Locking fails once the button is destroyed, and the answer is then
                              // dropped; a cancelled request also leaves the name and the
                              // parameter as they were.
                              std::shared_ptr<CMyBrowseButton*> button = alive.lock();
                              if (!button || !chosen)
                                  return;
                              CMyBrowseButton& self = **button;
                              // Stored before the parameter is set and also when none is bound, so
                              // the next request starts from this file either way.
                              self.file_name_ = path;
                              if (generic_parameter* bound = self.parameter())
                                  bound->set_text(path);
                          });
}
