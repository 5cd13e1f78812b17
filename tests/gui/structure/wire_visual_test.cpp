// Wire visuals: the routing between two plugs, the colours (data type, bright with a selected
// module, red on a feedback path), the antialiased translucent line and the plain opaque pen,
// twice as wide when selected, and the hit test's distance and box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "document/cug.h"
#include "document/line2.h"
#include "document/plug2.h"
#include "engine/plug_types.h"
#include "gui/save_png.h"
#include "gui/structure/line_wnd.h"
#include "gui/structure/vector2.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/root_view.h"

namespace {

using vl::ui::ColourRef;
using vl::ui::rgb;

class TestPlug : public CPlug2 {
public:
    TestPlug(CUG* owner, int direction, int data_type, int x, int y)
        : direction_(direction), data_type_(data_type) {
        SetOwner(owner);
        SetPosition(x, y);
    }
    int Direction() const override { return direction_; }
    int Datatype() const override { return data_type_; }

private:
    int direction_;
    int data_type_;
};

// A white drawing that holds the wires, as a structure drawing does.
class Drawing : public CPaintObject {
public:
    Drawing() { SetFlags(VF_OWNED, true); }
    ~Drawing() override {
        Close();
        DeleteOwnedChildren();
    }
    ChildList* Children() override { return &children_; }
    void Paint(DC& dc) override { dc.fill_solid_rect(GetBounds(), rgb(255, 255, 255)); }

private:
    ChildList children_;
};

class WireVisual : public ::testing::Test {
protected:
    void SetUp() override { MultiLine::SetAntialiasing(true); }
    void TearDown() override {
        root.Close();
        MultiLine::SetAntialiasing(true);
    }
    // A wire from an output at `from` to an input at `to`, shown in an open drawing.
    CLineWnd* show(vl::ui::Point from, vl::ui::Point to, int data_type) {
        out = std::make_unique<TestPlug>(&source, DR_OUT, data_type, from.x, from.y);
        in = std::make_unique<TestPlug>(&sink, DR_IN, data_type, to.x, to.y);
        wire.reset(new CLine2(out.get(), in.get()));
        drawing = new Drawing();
        root.SetDisplay(&display);
        root.SetRect({0, 0, 200, 120});
        root.AdoptChild(drawing, true);
        auto* visual = new CLineWnd(wire.get());
        drawing->AdoptChild(visual, true);
        root.Open();
        display.paint_all();
        return visual;
    }
    ColourRef at(int x, int y) { return display.surface().colour_at(x, y); }
    void save(const char* name) { vl::test::save_png(display.surface(), name); }

    CUG source;
    CUG sink;
    std::unique_ptr<TestPlug> out;
    std::unique_ptr<TestPlug> in;
    std::unique_ptr<CLine2> wire;
    vl::gui::HeadlessDisplay display{200, 120};
    CVelostrumViewVST root;
    Drawing* drawing = nullptr;
};

// A colour blended over white with the unselected line's opacity.
ColourRef over_white(ColourRef colour, int alpha) {
    auto mix = [alpha](int c) { return uint8_t((c * alpha + 255 * (255 - alpha) + 127) / 255); };
    return rgb(mix(vl::ui::red_of(colour)), mix(vl::ui::green_of(colour)),
               mix(vl::ui::blue_of(colour)));
}

bool near(ColourRef a, ColourRef b, int tolerance) {
    return std::abs(vl::ui::red_of(a) - vl::ui::red_of(b)) <= tolerance &&
           std::abs(vl::ui::green_of(a) - vl::ui::green_of(b)) <= tolerance &&
           std::abs(vl::ui::blue_of(a) - vl::ui::blue_of(b)) <= tolerance;
}

TEST_F(WireVisual, AnOutputWellLeftOfItsInputIsOneSegmentOtherwiseFourPoints) {
    CLineWnd* straight = show({100, 50}, {121, 80}, DT_AUDIO);
    ASSERT_EQ(straight->Points().size(), 2u);
    // The rectangle is the points' box grown by 2; the points are relative to it.
    EXPECT_EQ(straight->GetRect(), (vl::ui::Rect{98, 48, 123, 82}));
    EXPECT_EQ(straight->Points()[0], (vl::ui::Point{2, 2}));
    EXPECT_EQ(straight->Points()[1], (vl::ui::Point{23, 32}));

    in->SetPosition(120, 80);
    straight->Route();
    const std::vector<vl::ui::Point> routed = straight->Points();
    ASSERT_EQ(routed.size(), 4u);
    const vl::ui::Rect r = straight->GetRect();
    std::vector<vl::ui::Point> in_parent;
    for (const vl::ui::Point& p : routed)
        in_parent.push_back({p.x + r.left, p.y + r.top});
    const std::vector<vl::ui::Point> expected = {{100, 50}, {110, 50}, {110, 80}, {120, 80}};
    EXPECT_EQ(in_parent, expected);
}

TEST_F(WireVisual, TheWireFollowsItsPlugsWhenItSaysTheyMoved) {
    CLineWnd* visual = show({20, 20}, {150, 20}, DT_AUDIO);
    out->SetPosition(20, 90);
    in->SetPosition(150, 90);
    wire->Notify(NC_RECT_CHANGED, 0);
    display.idle();
    EXPECT_EQ(visual->GetRect().top, 88);
    EXPECT_EQ(at(80, 20), rgb(255, 255, 255));
    EXPECT_NE(at(80, 90), rgb(255, 255, 255));
}

TEST_F(WireVisual, UnselectedAntialiasedWiresAreTranslucentInTheirTypesColour) {
    show({20, 30}, {180, 30}, DT_AUDIO);
    save("wire_antialiased.png");
    // Width 2 on y = 30 covers rows 29 and 30 fully.
    const ColourRef expected = over_white(CPlug2::Colour(DT_AUDIO, false), 143);
    EXPECT_TRUE(near(at(100, 29), expected, 2)) << std::hex << at(100, 29);
    EXPECT_TRUE(near(at(100, 30), expected, 2)) << std::hex << at(100, 30);
    EXPECT_EQ(at(100, 27), rgb(255, 255, 255));
    EXPECT_EQ(at(100, 32), rgb(255, 255, 255));
}

TEST_F(WireVisual, ASelectedModuleBrightensTheWireAndASelectedWireIsWideAndOpaque) {
    show({20, 30}, {180, 30}, DT_MIDI);
    source.SetSelected(true, false);
    display.paint_all();
    EXPECT_TRUE(near(at(100, 30), over_white(CPlug2::Colour(DT_MIDI, true), 143), 2));
    source.SetSelected(false, false);
    wire->SetSelected(true, false);
    display.paint_all();
    save("wire_selected.png");
    // Twice as wide (rows 28 to 31) and opaque.
    for (int y = 28; y < 32; ++y)
        EXPECT_TRUE(near(at(100, y), CPlug2::Colour(DT_MIDI, false), 1)) << y;
    EXPECT_EQ(at(100, 26), rgb(255, 255, 255));
}

TEST_F(WireVisual, AWireOnAFeedbackPathIsRed) {
    show({20, 30}, {180, 30}, DT_DOUBLE);
    wire->Highlight();
    display.paint_all();
    save("wire_feedback.png");
    EXPECT_TRUE(near(at(100, 30), over_white(CLineWnd::kFeedbackColour, 143), 2))
        << std::hex << at(100, 30);
}

TEST_F(WireVisual, WithoutAntialiasingThePlainPenIsOpaque) {
    MultiLine::SetAntialiasing(false);
    show({20, 30}, {100, 30}, DT_AUDIO);
    save("wire_plain_pen.png");
    int covered = 0;
    for (int y = 26; y < 35; ++y) {
        const ColourRef c = at(60, y);
        if (c == rgb(255, 255, 255))
            continue;
        EXPECT_EQ(c, CPlug2::Colour(DT_AUDIO, false)) << y;
        ++covered;
    }
    // A 2-pixel pen: as thick as the antialiased line, never translucent.
    EXPECT_GE(covered, 2);
    EXPECT_LE(covered, 3);
    // The routed form in red on a feedback path, corners included.
    wire->Highlight();
    in->SetPosition(20, 80);
    wire->Notify(NC_RECT_CHANGED, 0);
    display.paint_all();
    save("wire_plain_pen_routed.png");
    EXPECT_EQ(at(25, 30), CLineWnd::kFeedbackColour);
    EXPECT_EQ(at(20, 55), CLineWnd::kFeedbackColour);
    EXPECT_EQ(at(14, 80), CLineWnd::kFeedbackColour);
}

TEST_F(WireVisual, HitOnlyNearItsSegments) {
    CLineWnd* visual = show({20, 30}, {180, 30}, DT_AUDIO);
    const vl::ui::Rect r = visual->GetRect();
    auto hits = [&](int x, int y) { return visual->HitTest({x - r.left, y - r.top}); };
    // Two pixels from the middle of the line hits, three misses (the rectangle, the points'
    // box grown by 2, ends just outside its bottom edge).
    EXPECT_TRUE(hits(100, 30));
    EXPECT_TRUE(hits(100, 28));
    EXPECT_TRUE(hits(100, 31));
    EXPECT_FALSE(hits(100, 27));
    EXPECT_FALSE(hits(100, 33));
    // Beyond the end on the line's extension: within the grown box only.
    EXPECT_TRUE(hits(181, 30));
    EXPECT_FALSE(hits(183, 30));
    // A click on the drawing reaches the wire only there.
    EXPECT_EQ(drawing->ChildAt({100, 31}), visual);
    EXPECT_EQ(drawing->ChildAt({100, 27}), drawing);
}

TEST(SegmentHitTest, DistanceFromTheLineAndTheGrownBox) {
    struct Case {
        int px, py;
        bool hit;
    };
    // A segment from (10, 10) to (50, 10), tolerance 4: h = 2.
    const Case cases[] = {{30, 12, true}, {30, 13, false}, {52, 10, true}, {53, 10, false},
                          {8, 10, true},  {7, 10, false},  {30, 8, true}};
    for (const Case& c : cases)
        EXPECT_EQ(vl::gui::segmentHitTest(10, 10, 50, 10, c.px, c.py, 4), c.hit)
            << c.px << "," << c.py;
    // A diagonal: the distance from the line, not the box, decides.
    EXPECT_TRUE(vl::gui::segmentHitTest(0, 0, 40, 40, 21, 20, 4));
    EXPECT_FALSE(vl::gui::segmentHitTest(0, 0, 40, 40, 24, 20, 4));
    // A tolerance below 2 still gives one pixel.
    EXPECT_TRUE(vl::gui::segmentHitTest(0, 0, 10, 0, 5, 1, 0));
    EXPECT_DOUBLE_EQ(vl::gui::distance_from_line({3, 4}, {0, 0}, {0, 0}), 0.0);
}

}  // namespace
