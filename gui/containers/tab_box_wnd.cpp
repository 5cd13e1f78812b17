/*
 * Holds child visuals sorted by tab and presents the list for current_tab_ as the box's children,
 * so code that walks Children() meets one tab alone. Work that must reach all tabs sets
 * current_tab_ to kEveryTab or asks tagged_ for that view. Opening takes the parent's visuals of
 * tagged controls out of the panel and creates new ones here. Drops move visuals between the box
 * and the panel and change the document's tags to match. Notifications from the tab box and its
 * container remove visuals or hand them back when document objects go.
 */
#include "gui/containers/tab_box_wnd.h"

#include "document/container.h"
#include "document/notification_codes.h"
#include "document/tab_box.h"
#include "gui/containers/layout_visual_rect.h"
#include "gui/skin_font_selector.h"
#include "gui/skins/skin_info.h"
#include "gui/skins/skin_manager.h"

namespace {

constexpr const char* kTabFont = "tabbox";

// Both corners inside the rectangle (the right and bottom edges are the last pixels' edges).
bool lies_inside(const vl::ui::Rect& outer, const vl::ui::Rect& inner) {
    // An inner rectangle that ends exactly on the outer edge still fits: with both right edges at
    // 100, the corner tested is at 99.
    return outer.contains({inner.left, inner.top}) &&
           outer.contains({inner.right - 1, inner.bottom - 1});
}

}  // namespace

CTabBoxWnd::CTabBoxWnd(CTabBox* tab_box)
    : tab_box_(tab_box), followed_(tab_box, this), container_(nullptr, this) {
    SetFlags(VF_SIZE_GRIP | VF_OWNED | VF_DRAGGABLE | VF_SELECTABLE, true);
    if (tab_box_ != nullptr) {
        // Written straight into rect_, because SetRect would store the same rectangle back into
        // the document.
        rect_ = vl::gui::panel_rect_of(*tab_box_);
        followed_.follow();
    }
}

CTabBoxWnd::~CTabBoxWnd() {
    // When the box is open, Close leaves current_tab_ at kEveryTab, so the steps below reach the
    // children of all tabs and not just the shown one.
    Close();
    DeleteRetired();
    DeleteOwnedChildren();
    for (CVisualOb* child : ChildList(*Children()))
        child->SetParent(nullptr);
}

void CTabBoxWnd::InstallTabTextMeasure() {
    CTabBox::SetTextMeasure([](const CTabBox& box, std::string_view text) {
        vl::gui::SkinManager* manager = vl::gui::SkinManager::instance();
        auto* container = box.GetContainer<CContainer>();
        // With no skin there is no font to measure, so the width is estimated from the text's byte
        // count.
        if (manager == nullptr)
            return int(text.size()) * CTabBox::kHeadlessCharWidthPixels;
        vl::gui::SkinInfo* skin =
            manager->FindSkin(container != nullptr ? container->SkinName() : "default");
        if (skin == nullptr)
            return int(text.size()) * CTabBox::kHeadlessCharWidthPixels;
        // One pixel is enough, since the text is measured and not drawn.
        vl::ui::PixelSurface scratch(1, 1);
        vl::ui::DeviceContext dc(scratch);
        vl::gui::SkinFontSelector font(*skin, dc, kTabFont, vl::ui::text_align::left);
        const int width = dc.text_extent(text).width;
        font.Restore();
        return width;
    });
}

CDocOb* CTabBoxWnd::DocumentObject() {
    return tab_box_;
}

CVisualOb::ChildList* CTabBoxWnd::Children() {
    return tagged_.View(current_tab_);
}

void CTabBoxWnd::AddChild(CVisualOb* child, bool at_front) {
    if (child == nullptr)
        return;
    // After Close the current tab is negative and names no real tab, so the child goes to tab 0.
    tagged_.Add(child, current_tab_ < 0 ? 0 : current_tab_, at_front);
    child->SetParent(this);
}

void CTabBoxWnd::RemoveChild(CVisualOb* child) {
    // A visual that is not held here keeps its parent pointer, which may belong to another visual.
    if (tagged_.Remove(child))
        child->SetParent(nullptr);
}

int CTabBoxWnd::GridSize() {
    return Parent() != nullptr ? Parent()->GridSize() : 1;
}

void CTabBoxWnd::SetRect(const Rect& rect) {
    CPaintObject::SetRect(rect);
    if (tab_box_ != nullptr)
        vl::gui::store_panel_rect(*tab_box_, rect);
}

void CTabBoxWnd::Open() {
    if (current_tab_ < 0)
        current_tab_ = reopen_tab_;
    followed_.follow();
    container_.reset(tab_box_ != nullptr ? tab_box_->GetParent() : nullptr);
    container_.follow();
    CPaintObject::Open();
    TakeOverTaggedVisuals();
}

void CTabBoxWnd::Close() {
    // A second Close must stop here: current_tab_ is kEveryTab by then, and saving it would lose
    // the tab to reopen.
    if (!HasFlags(VF_OPEN))
        return;
    reopen_tab_ = current_tab_;
    // Every tab's children close; the owned ones go.
    current_tab_ = vl::gui::TaggedChildList::kEveryTab;
    CPaintObject::Close();
    followed_.left();
    container_.unfollow();
}

void CTabBoxWnd::DeleteRetired() {
    for (CVisualOb* visual : retired_) {
        // Closed already: its destructor has nothing to leave.
        visual->SetFlags(VF_OPEN, false);
        delete visual;
    }
    retired_.clear();
}

void CTabBoxWnd::TakeOverTaggedVisuals() {
    DeleteRetired();
    if (tab_box_ == nullptr)
        return;
    // The loop walks a copy, because RemoveChild changes the parent's list. Siblings whose
    // document object is not tagged in this box stay with the panel.
    if (CVisualOb* parent = Parent())
        if (ChildList* siblings = parent->Children())
            for (CVisualOb* sibling : ChildList(*siblings)) {
                if (sibling == this)
                    continue;
                CDocOb* document = sibling->DocumentObject();
                if (document == nullptr || tab_box_->FindTaggedChild(document) == nullptr)
                    continue;
                parent->RemoveChild(sibling);
                sibling->Close();
                // The parent's visual of a tagged control is replaced by ours. The parent may
                // be walking a copy of its child list (it is opening us): the visual is marked
                // open so that walk leaves it alone, and deleted once painting begins.
                if (sibling->HasFlags(VF_OWNED)) {
                    sibling->SetFlags(VF_OPEN, true);
                    retired_.push_back(sibling);
                }
            }
    const int shown = current_tab_;
    for (const tagedDocObject& entry : tab_box_->TaggedChildren()) {
        if (entry.object == nullptr)
            continue;
        CVisualOb* visual = entry.object->CreateVisual(ViewKind());
        if (visual == nullptr)
            continue;
        // AddChild tags a visual with current_tab_, so that is switched to the entry's tab for the
        // adoption and put back before anything opens. With tab 0 shown, an entry of tab 2 is
        // filed under 2 and stays closed until SelectTab(2).
        current_tab_ = entry.tab;
        AdoptChild(visual, false);
        current_tab_ = shown;
        if (entry.tab == shown)
            visual->Open();
    }
    current_tab_ = shown;
}

void CTabBoxWnd::SelectTab(int index) {
    if (index == current_tab_)
        return;
    // The old tab's children must close before current_tab_ changes, since Children() lists the
    // new tab's from then on.
    for (CVisualOb* child : ChildList(*Children()))
        child->Close();
    current_tab_ = index;
    for (CVisualOb* child : ChildList(*Children()))
        if (!child->HasFlags(VF_OPEN))
            child->Open();
    Invalidate();
}

int CTabBoxWnd::TabAt(int x) const {
    if (tab_box_ == nullptr)
        return -1;
    // Adds up widths from 0 just as Paint does, so clicks match the drawn texts. With widths of 40
    // and 30, x = 40 gives tab 0, x = 41 and x = 70 give tab 1, and x = 71 gives -1.
    int start = 0;
    const std::vector<tab_info>& tabs = tab_box_->Tabs();
    for (size_t i = 0; i < tabs.size(); ++i) {
        const int end = start + tabs[i].width_pixels;
        if (x >= start && x <= end)
            return int(i);
        start = end;
    }
    return -1;
}

void CTabBoxWnd::HandleLButtonDown(int flags, int x, int y) {
    if (y < kTabStripPixels) {
        const int tab = TabAt(x);
        // A press on the strip beyond the last tab goes on to the base class, like a press on the
        // body of the box.
        if (tab >= 0) {
            SelectTab(tab);
            return;
        }
    }
    CPaintObject::HandleLButtonDown(flags, x, y);
}

void CTabBoxWnd::Paint(DC& dc) {
    DeleteRetired();
    vl::gui::SkinInfo* skin = GetSkin();
    if (skin != nullptr && tab_box_ != nullptr) {
        vl::gui::SkinFontSelector font(*skin, dc, kTabFont,
                                       vl::ui::text_align::left | vl::ui::text_align::top);
        int x = 0;
        const std::vector<tab_info>& tabs = tab_box_->Tabs();
        for (size_t i = 0; i < tabs.size(); ++i) {
            dc.set_text_colour(int(i) == current_tab_ ? kShownTabColour : kOtherTabColour);
            dc.text_out(x, 1, tabs[i].text);
            x += tabs[i].width_pixels;
        }
        // The font is put back before the base class paints, so the tab font does not carry over
        // into that drawing.
        font.Restore();
    }
    CPaintObject::Paint(dc);
}

void CTabBoxWnd::AcceptDrop(CVisualOb* source) {
    if (source == nullptr || tab_box_ == nullptr)
        return;
    ChildList* children = source->Children();
    if (children == nullptr)
        return;
    // The box's area in the source's coordinates.
    const Point origin = MapPoint(source, {0, 0});
    const Rect inside{origin.x, origin.y, origin.x + rect_.width(), origin.y + rect_.height()};
    for (CVisualOb* child : ChildList(*children)) {
        if (child == this || !child->IsSelected())
            continue;
        const Rect r = child->GetRect();
        // Only selected children wholly inside the box move; one that merely overlaps it stays in
        // the source.
        if (!lies_inside(inside, r))
            continue;
        source->RemoveChild(child);
        child->Close();
        AddChild(child, false);
        // The visual and the document must agree on the tab, hence the same fallback to 0 as in
        // AddChild. Opening rebuilds visuals from the document's tags, so the tag is what brings
        // the control back here next time.
        if (CDocOb* document = child->DocumentObject())
            tab_box_->AddTaggedChild(document, current_tab_ < 0 ? 0 : current_tab_);
        // Turns source coordinates into the box's own: with the box at (100, 50), a child at (130,
        // 90) lands at (30, 40).
        child->OffsetBy({-origin.x, -origin.y});
        child->Open();
    }
}

void CTabBoxWnd::DropAt(Point point) {
    // The point is in the box's coordinates. A drop inside the box takes nothing out.
    if (GetBounds().contains(point) || tab_box_ == nullptr)
        return;
    CVisualOb* parent = Parent();
    if (parent == nullptr)
        return;
    for (CVisualOb* child : ChildList(*Children())) {
        if (!child->IsSelected())
            continue;
        child->Close();
        RemoveChild(child);
        parent->AddChild(child, false);
        if (CDocOb* document = child->DocumentObject())
            tab_box_->RemoveTaggedChild(document);
        // The reverse of the shift in AcceptDrop: adding the box's origin keeps the control at the
        // same place in the panel.
        child->OffsetBy(OriginInParent());
        child->Open();
    }
}

void CTabBoxWnd::GiveEverythingBack() {
    CVisualOb* parent = Parent();
    if (parent == nullptr)
        return;
    const Point offset = OriginInParent();
    // Makes Children() list the controls of all tabs, so those on hidden tabs are handed back too.
    current_tab_ = vl::gui::TaggedChildList::kEveryTab;
    for (CVisualOb* child : ChildList(*Children())) {
        child->SetSelected(false);
        child->Close();
        RemoveChild(child);
        parent->AddChild(child, false);
        if (tab_box_ != nullptr)
            if (CDocOb* document = child->DocumentObject())
                tab_box_->RemoveTaggedChild(document);
        child->OffsetBy(offset);
        child->Open();
    }
}

void CTabBoxWnd::ForgetVisualOf(intptr_t object) {
    // Searches all tabs without disturbing current_tab_. The argument is only compared as an
    // address and never followed. The visual leaves tagged_ before it is deleted, so no list keeps
    // a pointer to it.
    for (CVisualOb* child : ChildList(*tagged_.View(vl::gui::TaggedChildList::kEveryTab)))
        if (reinterpret_cast<intptr_t>(child->DocumentObject()) == object) {
            RemoveChild(child);
            Invalidate();
            delete child;
        }
}

void CTabBoxWnd::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    // A control of any tab that leaves the container takes its visual with it, as the panel's
    // own visuals go.
    if (sender != nullptr && sender == container_.notifier()) {
        if (code == NC_CHILD_REMOVED)
            ForgetVisualOf(argument);
        return;
    }
    if (tab_box_ != nullptr && sender == static_cast<Notifier*>(tab_box_)) {
        // Deletion is handled in two stages. On this code tab_box_ is still used to remove the
        // tags while the controls go back to the panel; on NC_OBJECT_DYING the pointer is dropped,
        // and the null tests elsewhere take over.
        if (code == NC_TABBOX_DELETING) {
            GiveEverythingBack();
            return;
        }
        if (code == NC_OBJECT_DYING) {
            tab_box_ = nullptr;
            followed_.forget();
            return;
        }
    }
    CPaintObject::OnNotify(sender, code, argument);
}
