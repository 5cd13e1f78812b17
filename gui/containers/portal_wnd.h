// CPortalWnd: the panel visual of a "Sub Panel": a window onto the panel of the sibling module
// its settings name, shown in that module's own skin where it is a container, inside a scroll
// decorator that scrolls by the sub-panel's scroll-bar mode. While editing, an empty sub-panel
// shows a hatched area so it can be found. The content goes when the shown module is removed or
// the sub-panel is deleted.
#pragma once

#include "gui/containers/followed_object.h"
#include "gui/containers/scroll_mode_source.h"
#include "gui/visual/paint_object.h"

class CPortal;
class CUG;

class CPortalWnd : public CPaintObject, public ScrollModeSource {
public:
    static constexpr int kContentInsetPixels = 4;
    static constexpr int kFrameInsetPixels = 3;
    static constexpr vl::ui::ColourRef kEmptyHatchColour = vl::ui::rgb(100, 100, 100);

    explicit CPortalWnd(CPortal* portal);
    ~CPortalWnd() override;

    CVisualOb* ChildView() const { return children_.empty() ? nullptr : children_.front(); }
    CUG* ShownModule() const { return shown_; }

    int32_t ImposedScrollMode() override;
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    vl::gui::SkinInfo* GetSkin() override;
    ChildList* Children() override { return &children_; }
    CDocOb* DocumentObject() override;
    void Close() override;
    void Open() override;
    void SetRect(const Rect& rect) override;
    void Paint(DC& dc) override;

private:
    void BuildContent();
    void LayOutChild();
    void Detach();

    CPortal* portal_;
    vl::gui::FollowedObject followed_;
    // The shown module's container, followed for the module's removal.
    vl::gui::FollowedObject shown_container_;
    CUG* shown_ = nullptr;
    ChildList children_;
};
