// The SoundFont controls' status display: channel, on/off switch, bank and preset of the
// channel shown, the status of the preset, "[LOAD]" and the arrow buttons of the channel (the
// player only), bank and patch rows. A click on an arrow opens the row's choices as a pop-up
// menu; "[LOAD]" asks the editor's file chooser for a bank file, which becomes the value.
#pragma once

#include <memory>
#include <optional>

#include "gui/displays/has_owner_drawn.h"
#include "module_docs/soundfont/ctl_soundfont_base.h"

class SoundfontDisplay : public hasOwnerDrawn {
public:
    static constexpr vl::ui::ColourRef kOffColour = vl::ui::rgb(220, 80, 50);
    static constexpr vl::ui::ColourRef kStatusColour = vl::ui::rgb(240, 0, 0);
    static constexpr vl::ui::ColourRef kArrowPen = vl::ui::rgb(0, 255, 0);
    static constexpr vl::ui::ColourRef kArrowBrush = vl::ui::rgb(0, 155, 0);
    static constexpr vl::ui::Rect kLoadArea{0, 44, 33, 55};
    static constexpr vl::ui::Rect kSwitchArea{40, 0, 62, 12};

    explicit SoundfontDisplay(Ctl_Soundfont_base& control);
    void OnLButtonDown(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void OnLButtonUp(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;
    void AddContextMenuItems(CMyOwnerDrawn& window, CMenu& menu, int x, int y) override;
    bool OnCommand(CMyOwnerDrawn& window, int id) override;
    vl::ui::Size GetSize() override;

    // The arrow button's area of a row drawn at y.
    static vl::ui::Rect ArrowArea(int y) { return {91, y - 1, 101, y + 6}; }

private:
    void ChooseBankFile(CMyOwnerDrawn& window);

    Ctl_Soundfont_base& control_;
    // The row whose pop-up menu is open.
    std::optional<Ctl_Soundfont_base::Pending> menu_row_;
    // Tells an answer of the file chooser that comes after the display went to ignore itself.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
