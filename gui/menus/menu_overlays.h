// The editor's menus: every menu a window of the tree opens (context menus, choice menus) is
// shown as a menu session over the editor through the popup presenter. The chosen command is
// kept and delivered in the next idle step, after the menu has closed, so it never runs inside
// the menu's own input handling. A menu that goes because its window went delivers nothing.
// GUI thread only.
#pragma once

#include <memory>

#include "gui/menus/menu_session.h"
#include "gui/visual/wnd_ob.h"

namespace vl::gui {

class MenuOverlays : public CWndOb::MenuPresenter {
public:
    explicit MenuOverlays(PopupPresenter& presenter);
    // Ends the open menu without a command.
    ~MenuOverlays() override;
    MenuOverlays(const MenuOverlays&) = delete;
    MenuOverlays& operator=(const MenuOverlays&) = delete;

    void ShowMenu(CWndOb& owner, const CMenu& menu, ui::Point point) override;
    void MenuClosed(CWndOb& owner) override;

    // Delivers a chosen command to the window whose menu it was.
    void Idle();

    const MenuSession* Session() const { return session_.get(); }
    bool HasPendingCommand() const { return pending_owner_ != nullptr; }

private:
    void SessionDone(int id);

    PopupPresenter& presenter_;
    std::unique_ptr<MenuSession> session_;
    CWndOb* owner_ = nullptr;  // of the open session
    CWndOb* pending_owner_ = nullptr;
    int pending_id_ = 0;
};

}  // namespace vl::gui
