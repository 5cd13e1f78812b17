// A panel in the headless display over a container, with a skin of hand-made pictures that the
// panel's visuals draw from: what the panel-contents tests put their visuals into.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/generic_parameter.h"
#include "document/project_document.h"
#include "engine/plug_types.h"
#include "gui/gui_view_factory.h"
#include "gui/skins/anim_bitmap.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"

namespace skinned_panel {

namespace ui = vl::ui;

class PanelDocument : public ProjectDocument {
public:
    void OnObjectNotification(int32_t, CDocOb*) override {}
    void SetModified() override {}
    bool IsEditable() const override { return editable; }
    void OpenObjectView(CDocOb&, int, const std::string&) override {}
    void ShowHelp(const std::string&) override {}
    void RequestIdle(CDocOb&) override {}
    void CancelIdle(CDocOb&) override {}
    bool editable = false;
};

// Words of an opaque picture whose colours come from the position.
inline vl::gui::SkinPicture opaque_picture(int width, int height,
                                           const std::function<ui::ColourRef(int, int)>& at) {
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const ui::ColourRef c = at(x, y);
            words.push_back(uint32_t(ui::red_of(c)) << 8 | uint32_t(ui::green_of(c)) << 16 |
                            uint32_t(ui::blue_of(c)) << 24);
        }
    return vl::gui::SkinPicture::from_words(width, height, std::move(words), false);
}

// Frame colours of the test pictures.
inline constexpr ui::ColourRef kFrameColours[] = {ui::rgb(200, 0, 0), ui::rgb(0, 200, 0),
                                                  ui::rgb(0, 0, 200), ui::rgb(200, 200, 0)};
inline constexpr ui::ColourRef kTrack = ui::rgb(90, 90, 90);
inline constexpr ui::ColourRef kHandle = ui::rgb(250, 250, 250);
inline constexpr ui::ColourRef kLit = ui::rgb(0, 255, 0);
inline constexpr ui::ColourRef kUnlit = ui::rgb(0, 60, 0);
inline constexpr ui::ColourRef kLabelColour = ui::rgb(255, 200, 0);

// A strip of `frames` square frames of `side` pixels, each frame of one colour.
inline std::shared_ptr<vl::gui::CAnimBitmap> strip(const std::string& name, int side, int frames,
                                                   int response_code) {
    vl::gui::AnimGeometry g;
    g.type = int32_t(vl::gui::PictureType::knob);
    g.frame_width = side;
    g.frame_height = side;
    g.last_frame = frames - 1;
    g.response_code = response_code;
    return vl::gui::CAnimBitmap::Archived(
        name,
        opaque_picture(side, side * frames,
                       [side](int, int y) { return kFrameColours[(y / side) % 4]; }),
        g);
}

// The test skin:
//   knob_med   4 frames of 8 x 8 (red, green, blue, yellow), vertical drag
//   knob_rot   the same, rotary drag          button  2 frames of 8 x 8, click
//   switch     4 frames, step                 led     2 frames of 6 x 6, click
//   hslider_med  a 40 x 10 track with a 6 x 10 white handle beside it, range 0 to 34
//   vslider_med  a 10 x 40 track with a 10 x 6 handle below it, range 0 to 34
//   bar_graph1 two 6 x 12 frames: lit green, unlit dark green; 5 segments of 2 pixels
// and the font category "control_label" in orange.
inline std::vector<std::shared_ptr<vl::gui::CAnimBitmap>> test_pictures() {
    std::vector<std::shared_ptr<vl::gui::CAnimBitmap>> pictures;
    pictures.push_back(strip("knob_med", 8, 4, 0));
    pictures.push_back(strip("knob_rot", 8, 4, 3));
    pictures.push_back(strip("button", 8, 2, 2));
    pictures.push_back(strip("switch", 8, 4, 4));
    pictures.push_back(strip("led", 6, 2, 2));
    vl::gui::AnimGeometry h;
    h.type = int32_t(vl::gui::PictureType::slider);
    h.response_code = 1;
    h.frame_width = 40;
    h.frame_height = 10;
    h.last_frame = 0;
    h.first_range = 0;
    h.second_range = 34;
    h.handle_rect = {40, 0, 46, 10};
    pictures.push_back(vl::gui::CAnimBitmap::Archived(
        "hslider_med", opaque_picture(46, 10, [](int x, int) { return x < 40 ? kTrack : kHandle; }),
        h));
    vl::gui::AnimGeometry v = h;
    v.response_code = 0;
    v.frame_width = 10;
    v.frame_height = 40;
    v.handle_rect = {0, 40, 10, 46};
    pictures.push_back(vl::gui::CAnimBitmap::Archived(
        "vslider_med", opaque_picture(10, 46, [](int, int y) { return y < 40 ? kTrack : kHandle; }),
        v));
    vl::gui::AnimGeometry b;
    b.type = int32_t(vl::gui::PictureType::bar_graph);
    b.frame_width = 6;
    b.frame_height = 12;
    b.last_frame = 1;
    b.segment_count = 5;
    b.first_range = 1;
    b.second_range = 2;
    pictures.push_back(vl::gui::CAnimBitmap::Archived(
        "bar_graph1", opaque_picture(6, 24, [](int, int y) { return y < 12 ? kLit : kUnlit; }), b));
    return pictures;
}

// A number in volts (normalised: a tenth of it), or a switch ("0" or "1").
class Volts : public generic_parameter {
public:
    explicit Volts(std::string value, int datatype = DT_DOUBLE)
        : value_(std::move(value)), datatype_(datatype) {}
    std::string unit_label() const override { return "V"; }
    bool is_per_program() const override { return true; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return value_; }
    void set_text(std::string_view text) override {
        value_ = std::string(text);
        notify_value_changed();
    }
    // What a program change does: the stored value of the new program, shown only.
    void load_program(std::string value) {
        value_ = std::move(value);
        notify_value_changed_by_program();
    }
    std::string get_name() const override { return "Volts"; }
    void set_name(std::string_view) override {}
    int datatype() const override { return datatype_; }
    std::string choice_list() const override { return ""; }
    std::string description() const override { return "A level"; }
    std::string file_extension() const override { return ""; }
    bool is_file_name() const override { return false; }

private:
    std::string value_;
    int datatype_;
};

class SkinnedPanel : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override {
        vl::gui::SkinManager& manager = vl::gui::SkinManager::Acquire();
        auto skin = std::make_unique<vl::gui::SkinInfo>(manager, "default", 0);
        skin->AdoptArchived("default", test_pictures(),
                            {{"control_label", "Arial", 12, kLabelColour}});
        manager.AddSkin(std::move(skin));
        GuiViewFactory::Install();
        container.SetDocument(&document);
        display.set_clock([] { return int64_t(5000); });
        root.SetDocument(&container);
        root.SetDisplay(&display);
        root.SetRect({0, 0, kWidth, kHeight});
        panel = new CMyView();
        panel->SetContainer(&container);
        root.AdoptChild(panel, true);
        root.Open();
        display.paint_all();
    }
    void TearDown() override {
        root.Close();
        GuiViewFactory::Uninstall();
        vl::gui::SkinManager::Release();
    }
    // Puts an open visual on the panel at that place.
    template <typename Visual>
    Visual* place(Visual* visual, int x, int y) {
        panel->AdoptChild(visual, true);
        visual->Open();
        const ui::Size size = visual->GetPreferredSize();
        visual->SetRect({x, y, x + size.width, y + size.height});
        display.idle();
        return visual;
    }
    ui::ColourRef at(int x, int y) { return display.surface().colour_at(x, y); }

    PanelDocument document;
    CContainer container;
    vl::gui::HeadlessDisplay display{kWidth, kHeight};
    CVelostrumViewVST root;
    CMyView* panel = nullptr;
};

}  // namespace skinned_panel
