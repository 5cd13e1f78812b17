// A headless panel for the layout visuals' tests: a project document whose editable setting the
// test switches, a top container shown by a panel root in the root view, a skin manager with a
// "default" skin (a "lines" picture, the "panel_group" and "tabbox" categories, a background)
// and a "metal" skin with a background of its own, and modules drawn as solid squares.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/container.h"
#include "document/control_ob.h"
#include "document/panel_box2.h"
#include "document/portal.h"
#include "document/project_document.h"
#include "document/tab_box.h"
#include "gui/containers/layout_visuals.h"
#include "gui/save_png.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "platform/message_sink.h"

namespace vl::test {

using ui::rgb;

class FakeDocument : public ProjectDocument {
public:
    void OnObjectNotification(int32_t, CDocOb*) override {}
    void SetModified() override { ++modified; }
    bool IsEditable() const override { return editable; }
    void OpenObjectView(CDocOb&, int, const std::string&) override {}
    void ShowHelp(const std::string&) override {}
    void RequestIdle(CDocOb&) override {}
    void CancelIdle(CDocOb&) override {}
    bool editable = false;
    int modified = 0;
};

// A module's visual: a solid square showing its selection; presses select it (the default
// protocol), so it can be dragged on an editable panel.
class SquareVisual : public CPaintObject {
public:
    SquareVisual(CDocOb& document, ui::Rect rect, ui::ColourRef colour, uint32_t extra_flags)
        : document_(document), colour_(colour) {
        rect_ = rect;
        SetFlags(VF_DRAGGABLE | VF_SELECTABLE | extra_flags, true);
    }
    ~SquareVisual() override { Close(); }
    CDocOb* DocumentObject() override { return &document_; }
    void Paint(DC& dc) override { dc.fill_solid_rect(GetBounds(), colour_); }
    void SetRect(const Rect& rect) override {
        CPaintObject::SetRect(rect);
        document_.SetRect(128, DocRect{rect.left, rect.top, rect.right, rect.bottom});
    }

private:
    CDocOb& document_;
    ui::ColourRef colour_;
};

class SquareModule : public CUG {
public:
    SquareModule(ui::Rect rect, ui::ColourRef colour, uint32_t extra_flags = 0)
        : rect_{rect.left, rect.top, rect.right, rect.bottom},
          colour_(colour),
          flags_(extra_flags) {}
    CVisualOb* CreateVisual(int view) override {
        if (view != 128)
            return nullptr;
        return new SquareVisual(*this, {rect_.left, rect_.top, rect_.right, rect_.bottom}, colour_,
                                flags_);
    }
    DocRect GetRect(int) override { return rect_; }
    void SetRect(int, const DocRect& rect) override { rect_ = rect; }
    std::string GetTitle() override { return title_; }
    void SetTitle(std::string_view title) override { title_ = std::string(title); }

private:
    DocRect rect_;
    ui::ColourRef colour_;
    uint32_t flags_;
    std::string title_;
};

// The document classes as the panel GUI makes their visuals.
template <class Doc>
class Shown : public Doc {
public:
    CVisualOb* CreateVisual(int view) override { return create_layout_visual(*this, view); }
};

// An inner container shown by a sub-panel: its children's visuals come from their own
// CreateVisual, as the top container's do.
class InnerContainer : public CContainer {
public:
    explicit InnerContainer(std::string title) { SetTitle(title); }
};

// The "lines" picture: a 21 x 21 frame of four red corners (each corner's own shade), then a
// 3-pixel horizontal strip (left end, body, right end, each 5 or 11 wide) and a 3-pixel vertical
// strip right of the frame.
inline constexpr ui::ColourRef kCornerTopLeft = rgb(200, 0, 0);
inline constexpr ui::ColourRef kCornerOther = rgb(150, 0, 0);
inline constexpr ui::ColourRef kLeftEnd = rgb(0, 0, 200);
inline constexpr ui::ColourRef kBody = rgb(0, 0, 100);
inline constexpr ui::ColourRef kRightEnd = rgb(0, 0, 250);
inline constexpr ui::ColourRef kSide = rgb(0, 150, 0);
inline constexpr ui::ColourRef kDefaultBackground = rgb(30, 30, 30);
inline constexpr ui::ColourRef kMetalBackground = rgb(90, 90, 120);
inline constexpr ui::ColourRef kGroupTitleColour = rgb(255, 255, 0);
inline constexpr int kLinesFrame = 21;
inline constexpr int kLinesEnd = 5;
inline constexpr int kLinesThickness = 3;

inline std::shared_ptr<gui::CAnimBitmap> lines_picture() {
    ui::PixelSurface s(kLinesFrame + kLinesThickness, kLinesFrame + kLinesThickness);
    ui::DeviceContext dc(s);
    dc.fill_solid_rect({0, 0, 24, 24}, 0);
    dc.fill_solid_rect({0, 0, 21, 21}, kCornerOther);
    dc.fill_solid_rect({0, 0, 10, 10}, kCornerTopLeft);
    dc.fill_solid_rect({0, 21, 5, 24}, kLeftEnd);
    dc.fill_solid_rect({5, 21, 16, 24}, kBody);
    dc.fill_solid_rect({16, 21, 21, 24}, kRightEnd);
    dc.fill_solid_rect({21, 0, 24, 21}, kSide);
    gui::AnimGeometry geometry;
    geometry.frame_width = kLinesFrame;
    geometry.frame_height = kLinesFrame;
    geometry.segment_count = kLinesEnd;
    geometry.last_frame = 0;
    return gui::CAnimBitmap::Archived("lines", gui::SkinPicture::opaque(s), geometry);
}

inline std::shared_ptr<gui::CAnimBitmap> solid_picture(const char* name, int w, int h,
                                                       ui::ColourRef colour) {
    ui::PixelSurface s(w, h);
    ui::DeviceContext dc(s);
    dc.fill_solid_rect({0, 0, w, h}, colour);
    gui::AnimGeometry geometry;
    geometry.frame_width = w;
    geometry.frame_height = h;
    geometry.last_frame = 0;
    return gui::CAnimBitmap::Archived(name, gui::SkinPicture::opaque(s), geometry);
}

class PanelFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    void SetUp() override {
        MessageSink::instance().set_echo(false);
        manager = &gui::SkinManager::Acquire();
        manager->set_skins_root("/nonexistent-skins-root/");
        auto skin = std::make_unique<gui::SkinInfo>(*manager, "default", 0);
        skin->AdoptArchived(
            "default", {lines_picture(), solid_picture("background", 16, 16, kDefaultBackground)},
            {{"panel_group", "Arial", 13, kGroupTitleColour},
             {"tabbox", "Arial", 13, rgb(255, 255, 255)}});
        manager->AddSkin(std::move(skin));
        auto metal = std::make_unique<gui::SkinInfo>(*manager, "metal", 1);
        metal->AdoptArchived("metal", {solid_picture("background", 16, 16, kMetalBackground)}, {});
        manager->AddSkin(std::move(metal));
        top.SetDocument(&document);
        display.set_clock([this] { return now_ms; });
    }
    void TearDown() override {
        root.Close();
        root.SetDisplay(nullptr);
        children.clear();
        gui::SkinManager::Release();
    }

    // Opens the panel with the visuals of the top container's children.
    void open_panel() {
        panel = new CMyView();
        panel->SetContainer(&top);
        for (CDocOb* child : top.Children())
            if (CVisualOb* visual = child->CreateVisual(128))
                panel->AdoptChild(visual, false);
        root.SetDocument(&top);
        root.SetDisplay(&display);
        root.SetRect({0, 0, kWidth, kHeight});
        root.AdoptChild(panel, true);
        root.Open();
        display.paint_all();
    }
    template <class Doc>
    Doc* add(std::unique_ptr<Doc> doc) {
        Doc* raw = doc.get();
        top.AddChild(std::move(doc));
        return raw;
    }
    // The panel's visual of a document object.
    CVisualOb* visual_of(CDocOb* object) {
        if (panel == nullptr)
            return nullptr;
        for (CVisualOb* child : *panel->Children())
            if (child->DocumentObject() == object)
                return child;
        return nullptr;
    }
    ui::ColourRef at(int x, int y) { return display.surface().colour_at(x, y); }
    // Whether any pixel of the area has exactly that colour.
    bool shows(const ui::Rect& area, ui::ColourRef colour) {
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (at(x, y) == colour)
                    return true;
        return false;
    }
    // Whether any pixel of the area is within the tolerance of that colour (antialiased text).
    bool shows_near(const ui::Rect& area, ui::ColourRef colour, int tolerance) {
        auto close = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const ui::ColourRef c = at(x, y);
                if (close(ui::red_of(c), ui::red_of(colour)) &&
                    close(ui::green_of(c), ui::green_of(colour)) &&
                    close(ui::blue_of(c), ui::blue_of(colour)))
                    return true;
            }
        return false;
    }
    void save(const std::string& name) { save_png(display.surface(), name); }

    FakeDocument document;
    CContainer top;
    gui::SkinManager* manager = nullptr;
    gui::HeadlessDisplay display{kWidth, kHeight};
    CVelostrumViewVST root;
    CMyView* panel = nullptr;
    int64_t now_ms = 1000;
    std::vector<std::unique_ptr<CDocOb>> children;
};

}  // namespace vl::test
