#include "gui/visual/root_view.h"

#include "gui/skins/skin_manager.h"
#include "gui/visual/headless_display.h"

CVelostrumViewVST::CVelostrumViewVST() {
    SetFlags(VF_ROOT_VIEW, true);
}

CVelostrumViewVST::~CVelostrumViewVST() {
    Close();
    // A child that was never opened (and so never deleted by Close) is still owned here.
    DeleteOwnedChildren();
}

vl::gui::SkinInfo* CVelostrumViewVST::GetSkin() {
    vl::gui::SkinManager* manager = vl::gui::SkinManager::instance();
    return manager != nullptr ? manager->FindSkin("default") : nullptr;
}

void CVelostrumViewVST::AddChild(CVisualOb* child, bool at_front) {
    if (child == nullptr)
        return;
    if (CVisualOb* old = Child()) {
        children_.clear();
        old->SetParent(nullptr);
        if (old->HasFlags(VF_OWNED))
            delete old;
    }
    CWndOb::AddChild(child, at_front);
}

vl::ui::Size CVelostrumViewVST::GetPreferredSize() {
    CVisualOb* child = Child();
    return child != nullptr ? child->GetPreferredSize() : Size{0, 0};
}

void CVelostrumViewVST::SetRect(const Rect& rect) {
    if (CVisualOb* child = Child())
        child->SetRect({0, 0, rect.width(), rect.height()});
    CWndOb::SetRect(rect);
}

void CVelostrumViewVST::Open() {
    if (display_ == nullptr)
        return;
    // The window sits at the host window's corner whatever the rectangle's left and top.
    CreateTopWindow(*display_);
    if (CVisualOb* child = Child())
        child->SetRect({0, 0, rect_.width(), rect_.height()});
    CVisualOb::Open();
}

void CVelostrumViewVST::Close() {
    CWndOb::Close();
    // Nothing of the closed tree keeps the input state.
    focusObject = nullptr;
    captureOwner = nullptr;
    contextObject = nullptr;
}

bool CVelostrumViewVST::RoutesCommand(int id) {
    return (id >= 34909 && id <= 34912) || (id >= 34915 && id <= 34924) ||
           (id >= 34927 && id <= 35127);
}

void CVelostrumViewVST::OnCommandRange(int id) {
    if (!RoutesCommand(id)) {
        contextObject = nullptr;
        return;
    }
    CWndOb::OnCommandRange(id);
}
