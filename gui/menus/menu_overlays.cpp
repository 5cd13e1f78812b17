/*
 * Keeps at most one open menu session and one chosen command. ShowMenu opens the session for a
 * window, SessionDone takes its result and either dismisses the owner's menu or parks the command,
 * and a later Idle hands the command to the owner. MenuClosed takes a window out of both places,
 * so neither pointer is used after that window has closed its menu.
 */
#include "gui/menus/menu_overlays.h"

#include "gui/widgets/widget_font.h"

namespace vl::gui {

MenuOverlays::MenuOverlays(PopupPresenter& presenter) : presenter_(presenter) {}

MenuOverlays::~MenuOverlays() {
    session_.reset();
}

void MenuOverlays::ShowMenu(CWndOb& owner, const CMenu& menu, ui::Point point) {
    session_.reset();
    owner_ = nullptr;
    if (menu.empty() || owner.window() == nullptr)
        return;
    // The point is the owner's content coordinates: its client corner is at its screen
    // origin, less what it has scrolled.
    const ui::Point origin = owner.window()->screen_origin();
    const ui::Point scroll = owner.ScrollOffset();
    const ui::Point at{origin.x + point.x - scroll.x, origin.y + point.y - scroll.y};
    owner_ = &owner;
    session_ = std::make_unique<MenuSession>(presenter_, menu, at, widget_font(owner).font,
                                             [this](int id) { SessionDone(id); });
}

void MenuOverlays::SessionDone(int id) {
    CWndOb* owner = owner_;
    owner_ = nullptr;
    session_.reset();
    if (owner == nullptr)
        return;
    if (id == 0) {
        owner->DismissMenu();
        return;
    }
    pending_owner_ = owner;
    pending_id_ = id;
}

void MenuOverlays::MenuClosed(CWndOb& owner) {
    if (owner_ == &owner) {
        owner_ = nullptr;
        session_.reset();
    }
    if (pending_owner_ == &owner)
        pending_owner_ = nullptr;
}

void MenuOverlays::Idle() {
    CWndOb* owner = pending_owner_;
    if (owner == nullptr)
        return;
    // Cleared before the call, so that a menu opened by the command can park its own choice
    // without this step wiping it.
    pending_owner_ = nullptr;
    owner->ChooseMenuItem(pending_id_);
}

}  // namespace vl::gui
