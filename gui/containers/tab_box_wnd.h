// CTabBoxWnd: the panel visual of a "Tabbed Box". It takes over the visuals of the controls
// tagged in its tab box, shows the children of one tab at a time (only those draw and take
// input), switches on a click on a tab's text in its strip, takes selected controls dragged
// wholly inside it onto the shown tab, lets them out when they are dragged out, and gives every
// control back to the panel when the tab box is deleted.
#pragma once

#include "gui/containers/followed_object.h"
#include "gui/containers/tagged_child_list.h"
#include "gui/visual/paint_object.h"

class CTabBox;

class CTabBoxWnd : public CPaintObject {
public:
    // A press above this line of the box is on the tab strip.
    static constexpr int kTabStripPixels = 20;
    static constexpr vl::ui::ColourRef kShownTabColour = vl::ui::rgb(240, 240, 240);
    static constexpr vl::ui::ColourRef kOtherTabColour = vl::ui::rgb(0, 240, 0);

    explicit CTabBoxWnd(CTabBox* tab_box);
    ~CTabBoxWnd() override;

    int CurrentTab() const { return current_tab_; }
    void SelectTab(int index);
    // The tab whose text spans x (both ends included, the first match wins), -1 for none.
    int TabAt(int x) const;
    vl::gui::TaggedChildList& Tagged() { return tagged_; }

    // Measures tab texts in the "tabbox" font of the container's skin, for the tab boxes'
    // widths; installed once by the application while the skins are loaded.
    static void InstallTabTextMeasure();

    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    int GridSize() override;
    ChildList* Children() override;
    // Tagged with the current tab.
    void AddChild(CVisualOb* child, bool at_front) override;
    void RemoveChild(CVisualOb* child) override;
    void AcceptDrop(CVisualOb* source) override;
    void DropAt(Point point) override;
    CDocOb* DocumentObject() override;
    void Close() override;
    void Open() override;
    void SetRect(const Rect& rect) override;
    void Paint(DC& dc) override;
    void HandleLButtonDown(int flags, int x, int y) override;

private:
    void TakeOverTaggedVisuals();
    void DeleteRetired();
    void ForgetVisualOf(intptr_t object);
    void GiveEverythingBack();
    Point OriginInParent() const { return {rect_.left, rect_.top}; }

    CTabBox* tab_box_;
    vl::gui::FollowedObject followed_;
    // The tab box's container, followed for its controls' removal.
    vl::gui::FollowedObject container_;
    vl::gui::TaggedChildList tagged_;
    int current_tab_ = 0;
    // The tab shown when the box was last closed, shown again when it opens.
    int reopen_tab_ = 0;
    // The parent's visuals of tagged controls, taken out of its list and not yet deleted.
    ChildList retired_;
};
