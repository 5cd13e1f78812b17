// The panel root over a container: visuals made for children added while it is open and deleted
// with children removed, the rubber band on an editable panel (drawn inverted, selecting what
// lies wholly inside, nothing for a band of 4 pixels or less), and dragging a selected module.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/notification_codes.h"
#include "document/project_document.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"

namespace {

using vl::ui::rgb;

class FakeDocument : public ProjectDocument {
public:
    void OnObjectNotification(int32_t, CDocOb*) override {}
    void SetModified() override { ++modified; }
    bool IsEditable() const override { return editable; }
    void OpenObjectView(CDocOb&, int, const std::string&) override {}
    void ShowHelp(const std::string&) override {}
    void RequestIdle(CDocOb&) override {}
    void CancelIdle(CDocOb&) override {}
    bool editable = true;
    int modified = 0;
};

// A module's visual: a solid square that shows its document object's selection.
class ModuleVisual : public CPaintObject {
public:
    ModuleVisual(CDocOb& document, Rect rect) : document_(document) {
        rect_ = rect;
        SetFlags(VF_DRAGGABLE | VF_SELECTABLE, true);
    }
    ~ModuleVisual() override { Close(); }
    void Open() override {
        ++opened;
        CPaintObject::Open();
    }
    int opened = 0;
    CDocOb* DocumentObject() override { return &document_; }
    void Paint(DC& dc) override {
        dc.fill_solid_rect(GetBounds(), IsSelected() ? rgb(0, 200, 0) : rgb(200, 0, 0));
    }

private:
    CDocOb& document_;
};

class ModuleDoc : public CDocOb {
public:
    explicit ModuleDoc(vl::ui::Rect rect) : rect_(rect) {}
    CVisualOb* CreateVisual(int view) override {
        return view == kPanelViewKind ? new ModuleVisual(*this, rect_) : nullptr;
    }

private:
    vl::ui::Rect rect_;
};

class PanelRoot : public ::testing::Test {
protected:
    void SetUp() override {
        container.SetDocument(&document);
        display.set_clock([] { return int64_t(5000); });
        root.SetDocument(&container);
        root.SetDisplay(&display);
        root.SetRect({0, 0, 120, 80});
        panel = new CMyView();
        panel->SetContainer(&container);
        root.AdoptChild(panel, true);
        root.Open();
        display.paint_all();
    }
    CDocOb* add(vl::ui::Rect rect) { return container.AddChild(std::make_unique<ModuleDoc>(rect)); }
    vl::ui::ColourRef at(int x, int y) { return display.surface().colour_at(x, y); }
    std::vector<vl::ui::ColourRef> snapshot() {
        std::vector<vl::ui::ColourRef> pixels;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                pixels.push_back(at(x, y));
        return pixels;
    }

    FakeDocument document;
    CContainer container;
    vl::gui::HeadlessDisplay display{120, 80};
    CVelostrumViewVST root;
    CMyView* panel = nullptr;
};

TEST_F(PanelRoot, ChildrenAddedAndRemovedWhileOpenGetAndLoseTheirVisuals) {
    CDocOb* a = add({10, 10, 30, 30});
    ASSERT_EQ(panel->Children()->size(), 1u);
    EXPECT_TRUE(panel->Children()->front()->HasFlags(VF_OPEN));
    display.idle();
    EXPECT_EQ(at(15, 15), rgb(200, 0, 0));
    // Added past the right edge: clamped so that 20 pixels stay inside.
    add({200, 10, 220, 30});
    EXPECT_EQ(panel->Children()->back()->GetRect().left, 100);
    container.RemoveChild(a);
    delete a;
    ASSERT_EQ(panel->Children()->size(), 1u);
    EXPECT_EQ(panel->Children()->front()->GetRect().left, 100);
}

TEST_F(PanelRoot, AStructureChangeRebuildsTheChildAndARemovalWithoutAVisualChangesNothing) {
    CDocOb* a = add({10, 10, 30, 30});
    add({40, 10, 60, 30});
    auto* visual = dynamic_cast<ModuleVisual*>(panel->Children()->front());
    ASSERT_EQ(visual->opened, 1);
    container.Notify(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(a));
    EXPECT_EQ(visual->opened, 2);
    EXPECT_TRUE(visual->HasFlags(VF_OPEN));
    CDocOb stranger;
    container.Notify(NC_CHILD_REMOVED, reinterpret_cast<intptr_t>(&stranger));
    EXPECT_EQ(panel->Children()->size(), 2u);
    // A child added by another notifier than the container's is not the panel's.
    ModuleDoc other({0, 0, 5, 5});
    other.AddListener(panel);
    other.Notify(NC_CHILD_ADDED, reinterpret_cast<intptr_t>(&other));
    other.RemoveListener(panel);
    EXPECT_EQ(panel->Children()->size(), 2u);
}

TEST_F(PanelRoot, TheRubberBandSelectsWhatLiesWhollyInside) {
    CDocOb* inside = add({10, 10, 30, 30});
    CDocOb* outside = add({60, 10, 80, 30});
    display.idle();
    display.press(5, 5, 0);
    display.idle();  // the press deselected nothing that shows
    const std::vector<vl::ui::ColourRef> before = snapshot();
    display.move(40, 40, 0);
    EXPECT_NE(snapshot(), before);  // the band is drawn inverted
    display.release(40, 40, 0);
    EXPECT_EQ(snapshot(), before);  // and erased before the selection repaints
    EXPECT_TRUE(inside->IsSelected());
    EXPECT_FALSE(outside->IsSelected());
    display.idle();
    EXPECT_EQ(at(15, 15), rgb(0, 200, 0));

    // A band 4 pixels wide changes nothing (the press without Shift or Ctrl already
    // deselected).
    outside->SetSelected(true, false);
    display.press(55, 5, MK_SHIFT);
    display.release(59, 40, MK_SHIFT);
    EXPECT_TRUE(inside->IsSelected());
    EXPECT_TRUE(outside->IsSelected());
}

TEST_F(PanelRoot, APressOnAModuleSelectsItAndADragMovesIt) {
    CDocOb* a = add({10, 10, 30, 30});
    CDocOb* b = add({60, 10, 80, 30});
    b->SetSelected(true, false);
    CVisualOb* visual = panel->Children()->front();  // a's: each one is added at the tail
    display.press(15, 15, 0);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(CVisualOb::GetCaptureOwner(), visual);
    display.move(25, 18, 0);
    display.release(25, 18, 0);
    EXPECT_EQ(visual->GetRect(), (vl::ui::Rect{20, 13, 40, 33}));
    EXPECT_GT(document.modified, 0);
    EXPECT_EQ(CVisualOb::GetCaptureOwner(), nullptr);
}

TEST_F(PanelRoot, ALockedPanelNeitherSelectsByBandNorDrags) {
    document.editable = false;
    CDocOb* a = add({10, 10, 30, 30});
    CVisualOb* visual = panel->Children()->front();
    display.press(15, 15, 0);
    display.move(25, 25, 0);
    display.release(25, 25, 0);
    EXPECT_EQ(visual->GetRect(), (vl::ui::Rect{10, 10, 30, 30}));
    EXPECT_TRUE(a->IsSelected());  // a click still selects
    EXPECT_EQ(CVisualOb::GetCaptureOwner(), nullptr);
}

}  // namespace
