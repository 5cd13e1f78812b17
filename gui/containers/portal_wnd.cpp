/*
 * Hosts another module's view inside a sub-panel and rebuilds it each time the visual opens. Open
 * finds the module, follows that module's parent to learn of its removal, then builds and places
 * the content before opening itself. Close, the module's removal and the portal's deletion all end
 * in Detach, which destroys the content and clears shown_. Moving or sizing the visual stores the
 * new rectangle in the portal and lays the content out again.
 */
#include "gui/containers/portal_wnd.h"

#include "document/container.h"
#include "document/notification_codes.h"
#include "document/portal.h"
#include "gui/containers/layout_visual_rect.h"
#include "gui/containers/scroll_decorator.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/panel_root.h"

CPortalWnd::CPortalWnd(CPortal* portal)
    : portal_(portal), followed_(portal, this), shown_container_(nullptr, this) {
    SetFlags(VF_SIZE_GRIP | VF_OWNED | VF_DRAGGABLE | VF_SELECTABLE, true);
    if (portal_ != nullptr)
        rect_ = vl::gui::panel_rect_of(*portal_);
}

CPortalWnd::~CPortalWnd() {
    Close();
    Detach();
    followed_.unfollow();
}

CDocOb* CPortalWnd::DocumentObject() {
    return portal_;
}

int32_t CPortalWnd::ImposedScrollMode() {
    return portal_ != nullptr ? portal_->ScrollBarsMode() : ScrollDecorator::kModeAuto;
}

// Without a shown container, or without a skin manager, the sub-panel falls back to the skin it
// would have as an ordinary visual.
vl::gui::SkinInfo* CPortalWnd::GetSkin() {
    if (auto* container = dynamic_cast<CContainer*>(shown_))
        if (vl::gui::SkinManager* manager = vl::gui::SkinManager::instance())
            return manager->FindSkin(container->SkinName());
    return CPaintObject::GetSkin();
}

void CPortalWnd::Open() {
    followed_.follow();
    shown_ = portal_ != nullptr ? portal_->FindShownModule() : nullptr;
    if (shown_ != nullptr) {
        // The removal notice comes from the module's parent, not from the module, so the parent is
        // what gets followed.
        shown_container_.reset(shown_->GetParent());
        shown_container_.follow();
        BuildContent();
        LayOutChild();
    }
    CPaintObject::Open();
}

void CPortalWnd::BuildContent() {
    if (auto* container = dynamic_cast<CContainer*>(shown_)) {
        // A container opened into anything but the root view scrolls in a decorator.
        auto* decorator = new ScrollDecorator();
        decorator->SetScrollMode(ImposedScrollMode());
        // Where the container's panel was last scrolled to.
        const DocPoint scroll = container->GetScroll(ViewKind());
        decorator->SetScrollPosition(scroll.x, scroll.y);
        auto* panel = new CMyView();
        panel->SetContainer(container);
        // Children without a visual for this view are skipped. The panel is filled before it goes
        // into the decorator, and the decorator before it goes into this visual.
        for (CDocOb* child : container->Children())
            if (CVisualOb* visual = child->CreateVisual(ViewKind()))
                panel->AdoptChild(visual, false);
        decorator->AdoptChild(panel, true);
        AdoptChild(decorator, true);
        return;
    }
    // Other modules (a hosted plug-in's editor) put their own view here.
    shown_->PopulateView(this);
}

// Bounds of (0, 0, 200, 100) give the child (4, 4, 196, 96). It has to run after BuildContent and
// after each resize, and does nothing while there is no child.
void CPortalWnd::LayOutChild() {
    if (CVisualOb* child = ChildView()) {
        const Rect b = GetBounds();
        child->SetRect({b.left + kContentInsetPixels, b.top + kContentInsetPixels,
                        b.right - kContentInsetPixels, b.bottom - kContentInsetPixels});
    }
}

// Can be called repeatedly: with nothing shown it only clears what is already clear.
void CPortalWnd::Detach() {
    shown_container_.reset(nullptr);
    if (CVisualOb* child = ChildView()) {
        // The child leaves the list and loses its parent before it is closed and deleted, so
        // children_ never holds a pointer to a deleted visual.
        children_.clear();
        child->SetParent(nullptr);
        child->Close();
        delete child;
        Invalidate();
    }
    shown_ = nullptr;
}

// The content goes even if the visual was never opened; only the base Close depends on the open
// flag. Unfollowing also clears the subscription's flag, so the next Open follows the portal
// again.
void CPortalWnd::Close() {
    followed_.unfollow();
    Detach();
    if (HasFlags(VF_OPEN))
        CPaintObject::Close();
}

void CPortalWnd::SetRect(const Rect& rect) {
    CPaintObject::SetRect(rect);
    if (portal_ != nullptr)
        vl::gui::store_panel_rect(*portal_, rect);
    LayOutChild();
}

void CPortalWnd::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    const bool from_portal = portal_ != nullptr && sender == static_cast<Notifier*>(portal_);
    // The argument carries the removed object's address as a CDocOb, so shown_ is converted to
    // that type before comparing; a base pointer can differ in value from the derived one.
    if (code == NC_CHILD_REMOVED && shown_ != nullptr &&
        argument == reinterpret_cast<intptr_t>(static_cast<CDocOb*>(shown_)) &&
        sender == shown_container_.notifier()) {
        Detach();
        return;
    }
    if (code == NC_OBJECT_DELETED && from_portal) {
        Detach();
        return;
    }
    if (code == NC_SUBPANEL_CHANGED && from_portal) {
        shown_container_.unfollow();
        return;
    }
    // The shown module's container tells everything else to its own panel.
    if (sender == shown_container_.notifier() && !from_portal)
        return;
    CPaintObject::OnNotify(sender, code, argument);
}

void CPortalWnd::Paint(DC& dc) {
    CPaintObject::Paint(dc);
    if (!IsEditable())
        return;
    const Rect b = GetBounds();
    const Rect frame{b.left + kFrameInsetPixels, b.top + kFrameInsetPixels,
                     b.right - kFrameInsetPixels, b.bottom - kFrameInsetPixels};
    // A sub-panel 6 pixels or less in either direction has no room inside the insets, so no
    // marking is drawn.
    if (frame.empty())
        return;
    if (shown_ == nullptr) {
        dc.fill_rect(frame,
                     vl::ui::Brush::hatched(vl::ui::HatchStyle::diagonal_cross, kEmptyHatchColour));
        return;
    }
    if (focusObject == this || (IsSelected() && HasFlags(VF_SELECTABLE)))
        dc.draw_focus_rect(frame);
}
