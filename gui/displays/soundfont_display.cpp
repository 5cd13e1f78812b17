/*
 * Shows the control's text lines and selector arrows, and turns clicks on them into changes of the
 * control. A press selects the module; the action follows on release. An arrow click stores its
 * row in menu_row_ and opens a menu, and the command that comes back is decoded against that row.
 * Loading a bank goes through the file chooser, whose answer may arrive after this display is
 * gone.
 */
#include "gui/displays/soundfont_display.h"

#include "gui/displays/display_file_chooser.h"
#include "gui/displays/display_painting.h"
#include "gui/displays/my_owner_drawn.h"
#include "gui/visual/popup_menu.h"

namespace {

// These indices hold only when a bank is loaded and at least kLinesWithBank lines exist; Paint
// checks both before using them.
constexpr size_t kChannelLine = 0;
constexpr size_t kSwitchLine = 1;
constexpr size_t kBankLine = 2;
constexpr size_t kPatchLine = 3;
constexpr size_t kStatusLine = 4;
// "CH", switch, bank, patch, "[LOAD]", and the status between the last two when it is shown.
constexpr size_t kLinesWithBank = 5;

}  // namespace

SoundfontDisplay::SoundfontDisplay(Ctl_Soundfont_base& control)
    : hasOwnerDrawn(control), control_(control) {}

vl::ui::Size SoundfontDisplay::GetSize() {
    return {Ctl_Soundfont_base::kDisplayWidth, Ctl_Soundfont_base::kDisplayHeight};
}

void SoundfontDisplay::OnLButtonDown(CMyOwnerDrawn& window, int, int, int) {
    SelectModule(window);
}

void SoundfontDisplay::ChooseBankFile(CMyOwnerDrawn& window) {
    vl::gui::DisplayFileChooser* chooser = vl::gui::DisplayFileChooser::installed();
    if (chooser == nullptr)
        return;
    // The callback captures a raw this, so it also carries a weak reference that expires together
    // with the display.
    std::weak_ptr<bool> alive = alive_;
    chooser->ChooseFileToOpen(window, "sf2", control_.FileName(),
                              [this, alive](const std::string& path) {
                                  // The expiry test must come first, since Owner() already reads
                                  // the display. An empty path leaves the current bank in place.
                                  if (alive.expired() || Owner() == nullptr || path.empty())
                                      return;
                                  control_.set_text(path);
                              });
}

void SoundfontDisplay::OnLButtonUp(CMyOwnerDrawn& window, int, int x, int y) {
    const vl::ui::Point point{x, y};
    // Tested before the bank check, because loading has to work while there is no bank. The switch
    // and the arrows need one.
    if (kLoadArea.contains(point)) {
        ChooseBankFile(window);
        return;
    }
    if (control_.Bank() == nullptr)
        return;
    if (kSwitchArea.contains(point)) {
        control_.ToggleChannelEnabled();
        return;
    }
    for (const auto& [row_y, row] : control_.SelectorRows()) {
        if (!ArrowArea(row_y).contains(point))
            continue;
        CMenu menu;
        for (const auto& [id, text] : control_.MenuItems(row))
            menu.AppendMenu(id, text);
        if (menu.empty())
            return;
        // Stored before the menu opens: the command carries just an id, and OnCommand needs the
        // row to make sense of it.
        menu_row_ = row;
        window.OpenPopupMenu(std::move(menu), {96, row_y});
        return;
    }
}

void SoundfontDisplay::AddContextMenuItems(CMyOwnerDrawn&, CMenu& menu, int, int) {
    // Forgets an earlier row menu, so that a command from the context menu is not taken for a
    // choice in that row.
    menu_row_.reset();
    for (const auto& [id, text] : control_.ContextMenuItems())
        menu.AppendMenu(id, text);
}

bool SoundfontDisplay::OnCommand(CMyOwnerDrawn&, int id) {
    if (id == Ctl_Soundfont_base::kUnloadCommand) {
        control_.OnCommand(kPanelViewKind, id);
        return true;
    }
    // Without a remembered row, or with an id outside the choice range, the command is left to the
    // window's ordinary handling.
    if (!menu_row_ || id < Ctl_Soundfont_base::kFirstChoice || id > Ctl_Soundfont_base::kLastChoice)
        return false;
    const Ctl_Soundfont_base::Pending row = *menu_row_;
    // A remembered row serves one choice. The id kFirstChoice + 2 selects entry 2 of that row.
    menu_row_.reset();
    control_.Choose(row, id - Ctl_Soundfont_base::kFirstChoice);
    return true;
}

void SoundfontDisplay::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    const std::vector<std::string> lines = control_.DisplayLines();
    {
        vl::gui::TtyFont font(window, dc);
        if (control_.Bank() != nullptr && lines.size() >= kLinesWithBank) {
            const vl::ui::ColourRef text_colour = dc.text_colour();
            dc.text_out(0, 0, lines[kChannelLine]);
            if (lines[kSwitchLine] == "[OFF]")
                dc.set_text_colour(kOffColour);
            dc.text_out(40, 0, lines[kSwitchLine]);
            dc.set_text_colour(text_colour);
            dc.text_out(0, 12, lines[kBankLine]);
            dc.text_out(0, 24, lines[kPatchLine]);
            // A sixth line means that the status sits at index 4 and pushes "[LOAD]" to 5, which
            // is why that label is written as a literal below.
            if (lines.size() > kLinesWithBank) {
                dc.set_text_colour(kStatusColour);
                dc.text_out(50, 12, lines[kStatusLine]);
                dc.set_text_colour(text_colour);
            }
        } else if (!lines.empty()) {
            dc.text_out(0, 0, lines.front());
        }
        dc.text_out(1, 44, "[LOAD]");
    }
    vl::gui::SolidPen pen(dc, kArrowPen);
    const vl::ui::Brush previous = dc.select_brush(vl::ui::Brush::solid(kArrowBrush));
    // The same rows as in OnLButtonUp, so the drawn arrows and their click areas stay together.
    for (const auto& [y, row] : control_.SelectorRows()) {
        const vl::ui::Point arrow[] = {{92, y}, {100, y}, {96, y + 4}};
        dc.polygon(arrow);
    }
    dc.select_brush(previous);
}
