// The visual tree in a headless surface: paint order and hit order, input routed to the object
// under the point and, during a gesture, to the capturing object; the class-wide state emptied by
// objects that go away mid-gesture; Tab order that wraps; child windows clipped and stacked
// inside the one surface; timers polled from idle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/doc_ob.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/paint_object.h"
#include "gui/visual/popup_menu.h"
#include "gui/visual/root_view.h"
#include "platform/ui/colour.h"

namespace {

using vl::ui::ColourRef;
using vl::ui::Rect;
using vl::ui::rgb;

// Small probe objects are hung under a root view on a headless 200 by 100 display, fed input at
// surface coordinates and checked through pixels, hit tests and recorded events. Probes append
// what reaches them to this one shared list, which the fixture empties before each test. The root,
// the holder under it and the probes form the tree; opening it and idling the display brings the
// pixels up to date. Capture, focus, context object and key listener are static state of
// CVisualOb, shared by all objects.
std::vector<std::string> g_events;

// A windowless object that fills itself with one colour and records what reaches it.
class Probe : public CPaintObject {
public:
    // The rectangle is written straight into the field, since there is no parent yet that could
    // need repainting.
    Probe(std::string name, ColourRef colour, Rect rect) : name_(std::move(name)), colour_(colour) {
        rect_ = rect;
    }
    // Closing has to happen here, while children_ is alive and Children() still resolves to this
    // class; in the base destructor both are gone.
    ~Probe() override { Close(); }
    ChildList* Children() override { return &children_; }
    void Paint(DC& dc) override { dc.fill_solid_rect(GetBounds(), colour_); }
    // Taking the focus and the capture makes later keys, moves and the release arrive here,
    // wherever the pointer goes.
    void HandleLButtonDown(int, int x, int y) override {
        g_events.push_back(name_ + " down " + std::to_string(x) + "," + std::to_string(y));
        SetFocus();
        SetCapture();
    }
    void HandleMouseMove(int, int x, int y) override {
        g_events.push_back(name_ + " move " + std::to_string(x) + "," + std::to_string(y));
    }
    // Gives back the capture taken on the press, which ends the gesture.
    void HandleLButtonUp(int, int x, int y) override {
        g_events.push_back(name_ + " up " + std::to_string(x) + "," + std::to_string(y));
        ReleaseMouse();
    }
    void OnMouseWheel(int, int delta, int x, int y) override {
        g_events.push_back(name_ + " wheel " + std::to_string(delta) + " " + std::to_string(x) +
                           "," + std::to_string(y));
    }
    void HandleKeyDown(int key, int, int) override {
        g_events.push_back(name_ + " key " + std::to_string(key));
    }

private:
    std::string name_;
    ColourRef colour_;
    ChildList children_;
};

// A window-backed child that fills its window with one colour and counts its timer.
class WindowProbe : public CWndOb {
public:
    explicit WindowProbe(ColourRef colour, Rect rect) : colour_(colour) { rect_ = rect; }
    ~WindowProbe() override { Close(); }
    // The window is created first, so it exists by the time the base class opens the object.
    void Open() override {
        CreateChildWindow();
        CWndOb::Open();
    }
    void DrawBackground(DC& dc) override { dc.fill_solid_rect(GetBounds(), colour_); }
    void OnTimer(int id) override { ticks.push_back(id); }
    ChildList* Children() override { return &children_; }
    Point ScrollOffset() override { return scroll; }
    std::vector<int> ticks;
    Point scroll{0, 0};
    ChildList children_;

private:
    ColourRef colour_;
};

// A panel-sized holder under the root view, as the panel root is.
class Holder : public CPaintObject {
public:
    // The owned flag lets the root delete the holder when it closes.
    Holder() { SetFlags(VF_OWNED, true); }
    // Both steps need children_, so they run before the members are destroyed.
    ~Holder() override {
        Close();
        DeleteOwnedChildren();
    }
    ChildList* Children() override { return &children_; }
    void Paint(DC& dc) override { dc.fill_solid_rect(GetBounds(), rgb(10, 10, 10)); }
    bool IsEditable() override { return editable; }
    int GridSize() override { return grid; }
    bool editable = false;
    int grid = 1;

private:
    ChildList children_;
};

// A probe with a chosen z-order, as wires (0) and panel groups (1) have.
class OrderedProbe : public Probe {
public:
    OrderedProbe(std::string name, int order)
        : Probe(std::move(name), rgb(0, 0, 0), {}), order_(order) {}
    int ZOrder() override { return order_; }

private:
    int order_;
};

// A document object with one menu item that records the commands it gets.
class MenuDoc : public CDocOb {
public:
    // The menu test chooses this same id and expects it back in commands.
    void AddMenuItems(CMenu* menu, int, int) override { menu->AppendMenu(34915, "Item"); }
    void OnCommand(int view, int id) override { commands.push_back({view, id}); }
    std::vector<std::pair<int, int>> commands;
};

// A probe that shows a document object.
class DocProbe : public Probe {
public:
    DocProbe(CDocOb* document, Rect rect) : Probe("doc", rgb(0, 0, 0), rect), document_(document) {}
    CDocOb* DocumentObject() override { return document_; }

private:
    CDocOb* document_;
};

class VisualTree : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        // The clock reads now_ms at each call, so a test moves time forward by adding to the
        // field.
        display.set_clock([this] { return now_ms; });
        root.SetDisplay(&display);
        root.SetRect({0, 0, 200, 100});
        holder = new Holder();
        root.AdoptChild(holder, true);
    }
    // Idling after the open paints what is dirty, so at() can be used straight away.
    void open() {
        root.Open();
        display.idle();
    }
    ColourRef at(int x, int y) { return display.surface().colour_at(x, y); }

    int64_t now_ms = 1000;
    vl::gui::HeadlessDisplay display{200, 100};
    // Declared after the display, so it is destroyed first, while the display it points to still
    // exists.
    CVelostrumViewVST root;
    Holder* holder = nullptr;
};

TEST_F(VisualTree, TheHeadIsPaintedLastAndHitFirst) {
    auto* back = new Probe("back", rgb(255, 0, 0), {10, 10, 60, 60});
    auto* front = new Probe("front", rgb(0, 0, 255), {40, 40, 90, 90});
    holder->AdoptChild(back, false);
    // True puts the child at the head of the list, false at the tail. The two overlap from 40 to
    // 60, so (50, 50) lies in both and tells which one wins.
    holder->AdoptChild(front, true);
    open();
    EXPECT_EQ(at(20, 20), rgb(255, 0, 0));
    EXPECT_EQ(at(50, 50), rgb(0, 0, 255));
    EXPECT_EQ(at(150, 20), rgb(10, 10, 10));
    EXPECT_EQ(root.ChildAt({50, 50}), front);
    EXPECT_EQ(root.ChildAt({20, 20}), back);
    EXPECT_EQ(root.ChildAt({150, 20}), holder);
}

TEST_F(VisualTree, MovesAndTheReleaseGoToTheCapturingObject) {
    auto* a = new Probe("a", rgb(255, 0, 0), {10, 10, 60, 60});
    auto* b = new Probe("b", rgb(0, 255, 0), {100, 10, 150, 60});
    holder->AdoptChild(a, true);
    holder->AdoptChild(b, true);
    open();
    display.move(20, 20, 0);  // no button: reaches nothing
    display.press(20, 25, 0);
    display.move(120, 30, 0);  // over b, still a's gesture
    display.release(130, 40, 0);
    // With the capture released and no button down, this move is not recorded.
    display.move(20, 20, 0);
    display.wheel(110, 15, -120, 0);
    // Coordinates are relative to the receiving object: the press at (20, 25) less a's corner (10,
    // 10) gives 10,15, and the move to (120, 30) gives 110,20 although it lies over b. The wheel
    // at (110, 15) goes to b, less (100, 10).
    EXPECT_EQ(g_events, (std::vector<std::string>{"a down 10,15", "a move 110,20", "a up 120,30",
                                                  "b wheel -120 10,5"}));
    EXPECT_EQ(CVisualOb::GetCaptureOwner(), nullptr);
}

TEST_F(VisualTree, AnObjectDeletedMidGestureLeavesNoCaptureFocusOrContext) {
    auto* a = new Probe("a", rgb(255, 0, 0), {10, 10, 60, 60});
    holder->AdoptChild(a, true);
    open();
    display.press(20, 20, 0);
    // The press has set capture and focus; these two are set by hand so that all four static
    // pointers refer to the object.
    CVisualOb::contextObject = a;
    CVisualOb::keyListener = a;
    ASSERT_EQ(CVisualOb::GetCaptureOwner(), a);
    ASSERT_EQ(CVisualOb::focusObject, a);
    // Each pointer must be cleared by the deletion, or the input sent below would be routed to a
    // destroyed object.
    delete a;
    EXPECT_EQ(CVisualOb::GetCaptureOwner(), nullptr);
    EXPECT_EQ(CVisualOb::focusObject, nullptr);
    EXPECT_EQ(CVisualOb::contextObject, nullptr);
    EXPECT_EQ(CVisualOb::keyListener, nullptr);
    display.move(30, 30, 0);
    display.release(30, 30, 0);
    display.key_down(65, 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"a down 10,10"}));
}

TEST_F(VisualTree, ClosingTheRootMidDragEndsTheGesture) {
    holder->AdoptChild(new Probe("a", rgb(255, 0, 0), {10, 10, 60, 60}), true);
    open();
    display.press(20, 20, 0);
    // This deletes the holder and ends the capture without a release. The fixture's holder pointer
    // dangles from here on, so what follows looks at the root and the static state instead.
    root.Close();
    EXPECT_EQ(CVisualOb::GetCaptureOwner(), nullptr);
    EXPECT_EQ(CVisualOb::focusObject, nullptr);
    EXPECT_EQ(root.Child(), nullptr);  // the owned panel went with the close
    display.move(30, 30, 0);
    display.release(30, 30, 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"a down 10,10"}));
}

TEST_F(VisualTree, TabAndShiftTabFollowTheTabOrderAndWrap) {
    std::vector<Probe*> probes;
    for (int i = 0; i < 3; ++i) {
        auto* p = new Probe("p" + std::to_string(i), rgb(0, 0, 0), {i * 50, 0, i * 50 + 40, 40});
        p->SetTabIndex(i);
        holder->AdoptChild(p, false);
        probes.push_back(p);
    }
    open();
    probes[1]->SetFocus();
    struct Step {
        int key;
        bool shift;
        int expected;
    };
    // Starting from p1, Tab goes to p2 and then wraps to p0; Shift+Tab wraps back to p2 and steps
    // down to p1 and p0. Return moves forward like Tab, to p1.
    const Step steps[] = {{VK_TAB, false, 2}, {VK_TAB, false, 0}, {VK_TAB, true, 2},
                          {VK_TAB, true, 1},  {VK_TAB, true, 0},  {VK_RETURN, false, 1}};
    for (const Step& step : steps) {
        // Shift is held as key state around the character, which carries no modifier of its own.
        if (step.shift)
            display.key_down(VK_SHIFT, 0);
        display.character(step.key, 0);
        if (step.shift)
            display.key_up(VK_SHIFT, 0);
        EXPECT_EQ(CVisualOb::focusObject, probes[size_t(step.expected)]) << step.key;
    }
    display.key_down(65, 0);
    // Comparing the last event keeps the check independent of what the shift presses recorded.
    EXPECT_EQ(g_events.back(), "p1 key 65");
}

TEST_F(VisualTree, AKeyWithNothingFocusedGoesToTheKeyListener) {
    auto* listener = new Probe("listener", rgb(0, 0, 0), {0, 0, 10, 10});
    holder->AdoptChild(listener, true);
    open();
    CVisualOb::keyListener = listener;
    display.key_down(66, 0);
    display.character(66, 0);  // characters reach only a focused object
    EXPECT_EQ(g_events, (std::vector<std::string>{"listener key 66"}));
}

TEST_F(VisualTree, AChildWindowIsClippedStackedAndMovesWithItsParent) {
    auto* group = new Probe("group", rgb(255, 0, 0), {20, 20, 120, 80});
    auto* window = new WindowProbe(rgb(0, 255, 0), {50, 10, 150, 40});  // past the group's edge
    group->AdoptChild(window, true);
    holder->AdoptChild(group, true);
    open();
    ASSERT_TRUE(window->HasWindow());
    // The window's rectangle is relative to the group: left 20 + 50 = 70, top 20 + 10 = 30, right
    // 20 + 150 = 170, bottom 20 + 40 = 60.
    EXPECT_EQ(window->window()->rect(), (Rect{70, 30, 170, 60}));
    EXPECT_EQ(at(75, 35), rgb(0, 255, 0));
    EXPECT_EQ(at(165, 35), rgb(0, 255, 0));  // windows clip to windows, not to paint objects
    EXPECT_EQ(at(60, 35), rgb(255, 0, 0));
    // Moving the group 10 to the right must carry the child's window along, to 80 through 180. The
    // strip from 70 to 80 then shows the group's red again.
    group->SetRect({30, 20, 130, 80});
    display.idle();
    EXPECT_EQ(window->window()->rect(), (Rect{80, 30, 180, 60}));
    EXPECT_EQ(at(75, 35), rgb(255, 0, 0));
    EXPECT_EQ(at(85, 35), rgb(0, 255, 0));
    // Just past the window's new right edge of 180 the holder shows.
    EXPECT_EQ(at(185, 35), rgb(10, 10, 10));
}

TEST_F(VisualTree, AScrolledWindowShowsAndRoutesItsContentLessTheOffset) {
    auto* window = new WindowProbe(rgb(0, 255, 0), {20, 20, 120, 80});
    window->scroll = {5, 3};
    auto* item = new Probe("item", rgb(255, 0, 0), {10, 10, 30, 30});
    window->AdoptChild(item, true);
    holder->AdoptChild(window, true);
    open();
    // Content (10, 10) is at client (5, 7), at (25, 27) on the surface.
    EXPECT_EQ(at(25, 27), rgb(255, 0, 0));
    EXPECT_EQ(at(24, 27), rgb(0, 255, 0));
    // The last pixel of the item: its content runs to 30, so on the surface it ends before 20 + 30
    // - 5 = 45 across and 20 + 30 - 3 = 47 down.
    EXPECT_EQ(at(44, 46), rgb(255, 0, 0));
    EXPECT_EQ(at(45, 46), rgb(0, 255, 0));
    display.press(26, 28, 0);
    display.move(30, 30, 0);
    display.release(30, 30, 0);
    // Input undoes the same offset: (26, 28) is one pixel inside the item's corner at (25, 27),
    // and (30, 30) gives 5,3.
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"item down 1,1", "item move 5,3", "item up 5,3"}));
    // The item's left edge moves to 20 + 40 - 5 = 55. Both the place it leaves and the place it
    // takes have to be repainted.
    item->SetRect({40, 10, 60, 30});
    EXPECT_TRUE(display.has_dirty_area());
    display.idle();
    EXPECT_EQ(at(25, 27), rgb(0, 255, 0));
    EXPECT_EQ(at(55, 27), rgb(255, 0, 0));
}

TEST_F(VisualTree, TimersArePolledFromIdle) {
    auto* window = new WindowProbe(rgb(0, 255, 0), {0, 0, 10, 10});
    holder->AdoptChild(window, true);
    open();
    window->SetTimer(1, 50);
    // One millisecond short of the 50 ms interval, so nothing is due yet.
    now_ms += 49;
    display.idle();
    EXPECT_TRUE(window->ticks.empty());
    // Exactly 50 ms have passed, which is enough for the tick.
    now_ms += 1;
    display.idle();
    now_ms += 50;
    display.idle();
    window->KillTimer(1);
    now_ms += 500;
    display.idle();
    // Two ticks of timer 1: the 500 ms after KillTimer add none.
    EXPECT_EQ(window->ticks, (std::vector<int>{1, 1}));
}

TEST_F(VisualTree, AClosedPaintObjectNeitherPaintsNorInvalidates) {
    auto* a = new Probe("a", rgb(255, 0, 0), {10, 10, 60, 60});
    open();
    holder->AdoptChild(a, true);  // added after the open: not open
    // Invalidating a closed object must not mark the display dirty.
    a->Invalidate();
    EXPECT_FALSE(display.has_dirty_area());
    // Even a full repaint skips the closed child, so the holder's colour shows where it would be.
    display.paint_all();
    EXPECT_EQ(at(20, 20), rgb(10, 10, 10));
    // Opening asks for the repaint by itself; no Invalidate call is needed.
    a->Open();
    EXPECT_TRUE(display.has_dirty_area());
    display.idle();
    EXPECT_EQ(at(20, 20), rgb(255, 0, 0));
}

TEST_F(VisualTree, RepaintChildShowsAChangeAtOnceWithWhatOverlapsIt) {
    auto* changing = new Probe("changing", rgb(255, 0, 0), {10, 10, 160, 70});  // 2 x 1 tiles
    auto* above = new Probe("above", rgb(0, 0, 255), {100, 20, 120, 40});
    holder->AdoptChild(changing, false);
    holder->AdoptChild(above, true);
    open();
    changing->SetRect({10, 10, 160, 70});  // unchanged: asks for nothing
    EXPECT_FALSE(display.has_dirty_area());
    display.surface().fill(rgb(1, 2, 3));  // stands for what is on the screen
    // Paints at once, without waiting for idle, and leaves no dirty area behind.
    root.RepaintChild(changing);
    EXPECT_FALSE(display.has_dirty_area());
    EXPECT_EQ(at(15, 15), rgb(255, 0, 0));
    EXPECT_EQ(at(155, 65), rgb(255, 0, 0));
    // The sibling spans 100 to 120 and so crosses the seam between the tiles at x 110; it has to
    // be repainted in both.
    EXPECT_EQ(at(110, 30), rgb(0, 0, 255));  // the sibling above stays above
    EXPECT_EQ(at(5, 5), rgb(1, 2, 3));       // outside the child: untouched
    EXPECT_EQ(at(165, 15), rgb(1, 2, 3));
}

TEST_F(VisualTree, ResortingKeepsTheZOrderAndPutsTheChildFirstAmongItsEquals) {
    holder->editable = true;
    auto* wire = new OrderedProbe("wire", 0);
    auto* group = new OrderedProbe("group", 1);
    auto* a = new OrderedProbe("a", 100);
    auto* b = new OrderedProbe("b", 100);
    // Adopted at the tail one by one, so the list starts as a, b, group, wire, from the highest
    // z-order to the lowest.
    for (CVisualOb* child : {static_cast<CVisualOb*>(a), static_cast<CVisualOb*>(b),
                             static_cast<CVisualOb*>(group), static_cast<CVisualOb*>(wire)})
        holder->AdoptChild(child, false);
    holder->ResortChild(b);
    holder->ResortChild(wire);
    // b moves ahead of a, its equal at 100. wire has no equal at 0 and stays last.
    EXPECT_EQ(*holder->Children(), (CVisualOb::ChildList{b, a, group, wire}));
    holder->editable = false;  // a locked layout keeps its order
    // While editable, this would put a ahead of b again.
    holder->ResortChild(a);
    EXPECT_EQ(holder->Children()->front(), b);
}

TEST_F(VisualTree, DraggingSnapsTheCentreAndTheTopToTheGrid) {
    holder->grid = 8;
    auto* a = new Probe("a", rgb(0, 0, 0), {40, 13, 50, 23});  // centre x 45
    holder->AdoptChild(a, true);
    CVisualOb::dragged = false;
    // The move by 2 puts the centre at 47 and leaves the top at 13. Snapping rounds down to
    // multiples of 8, giving 40 and 8, where the nearest multiple for the centre would have been
    // 48.
    a->DragBy({2, 0});
    EXPECT_EQ(a->GetRect(), (Rect{35, 8, 45, 18}));  // centre 40, top 8
    EXPECT_TRUE(CVisualOb::dragged);
    CVisualOb::dragged = false;
    // The centre goes from 40 to 42 and back to 40. As the rectangle does not change, dragged
    // stays false.
    a->DragBy({2, 0});  // snaps to the same place
    EXPECT_EQ(a->GetRect(), (Rect{35, 8, 45, 18}));
    EXPECT_FALSE(CVisualOb::dragged);
}

TEST_F(VisualTree, AGroupHitOnlyThroughItsChildrenLetsThePointFallThrough) {
    auto* below = new Probe("below", rgb(0, 0, 0), {0, 0, 100, 100});
    auto* group = new Probe("group", rgb(0, 0, 0), {0, 0, 100, 100});
    auto* item = new Probe("item", rgb(0, 0, 0), {10, 10, 20, 20});
    // With this flag the group's own area does not count as a hit: (50, 50) is inside the group
    // but outside item, so the search goes on to below.
    group->SetFlags(VF_HIT_CHILDREN, true);
    group->AdoptChild(item, true);
    holder->AdoptChild(below, false);
    holder->AdoptChild(group, true);
    open();
    EXPECT_EQ(root.ChildAt({15, 15}), item);
    EXPECT_EQ(root.ChildAt({50, 50}), below);
}

TEST_F(VisualTree, TheMenuOfAChildFromItsParentRunsOnTheParentsDocument) {
    MenuDoc document;
    auto* parent = new DocProbe(&document, {10, 10, 90, 90});
    auto* child = new Probe("child", rgb(0, 0, 0), {10, 10, 30, 30});
    child->SetFlags(VF_MENU_FROM_PARENT, true);
    parent->AdoptChild(child, true);
    holder->AdoptChild(parent, true);
    open();
    // The child covers 20 to 40 on the surface, so the click lands on it, yet the parent becomes
    // the context object because of the flag.
    display.context_click(25, 25, 0);
    ASSERT_TRUE(root.Menu().has_value());
    EXPECT_EQ(CVisualOb::contextObject, parent);
    EXPECT_TRUE(root.ChooseMenuItem(34915));
    EXPECT_EQ(document.commands, (std::vector<std::pair<int, int>>{{kPanelViewKind, 34915}}));
    // The context object lasts no longer than the menu's command.
    EXPECT_EQ(CVisualOb::contextObject, nullptr);

    // An id the root does not route is dropped.
    display.context_click(25, 25, 0);
    root.OpenMenu(CMenu(*root.Menu()), {25, 25});
    // The document's count stays at one, and the context object is cleared even though no command
    // was delivered.
    root.OnCommandRange(32784);
    EXPECT_EQ(document.commands.size(), 1u);
    EXPECT_EQ(CVisualOb::contextObject, nullptr);
}

TEST_F(VisualTree, NoMenuOpensWhileAnObjectHoldsTheCapture) {
    MenuDoc document;
    holder->AdoptChild(new DocProbe(&document, {10, 10, 90, 90}), true);
    open();
    display.press(20, 20, 0);  // the probe captures
    display.context_click(20, 20, 0);
    EXPECT_FALSE(root.Menu().has_value());
    // The release gives up the capture, after which the same click at the same place opens the
    // menu.
    display.release(20, 20, 0);
    display.context_click(20, 20, 0);
    EXPECT_TRUE(root.Menu().has_value());
}

}  // namespace
