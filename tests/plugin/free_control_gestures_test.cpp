// Free controls of type "Bitmap" on the plug-in's panel, bound to panel sliders, through the
// dispatcher and the editor's test driver alone: a vertical drag (finer with Ctrl), a rotary
// turn, a step button and a momentary click button each reach the host as automation of the
// slider they are bound to, with the value the host reads back, and the frame drawn follows,
// read from the PNG the driver writes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "document/container.h"
#include "document/control_ob.h"
#include "document/skin_bitmap.h"
#include "document/skin_info.h"
#include "gui/containers/bmp_ctrl2.h"
#include "gui/containers/control_frame.h"
#include "gui/visual/panel_root.h"
#include "module_docs/control_plugs_document.h"
#include "module_docs/controls/ctl_slider.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "plugin/document_engine_builder.h"
#include "plugin/document_project_services.h"
#include "plugin/editor/editor_driver.h"
#include "plugin/editor/vl_vst_editor.h"
#include "plugin/project_header.h"
#include "plugin/shell_container.h"
#include "plugin/vl_vst.h"
#include "tests/plugin/driver_png.h"
#include "tests/plugin/editor_test_project.h"
#include "tests/plugin/plugin_test_support.h"

namespace {

using namespace plugin_test;
namespace ui = vl::ui;

std::vector<std::pair<int32_t, float>>* g_automated = nullptr;

intptr_t host_callback(vl::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    if (opcode == vl::HOST_VERSION)
        return vl::kVstVersion;
    if (opcode == vl::HOST_AUTOMATE && g_automated != nullptr)
        g_automated->emplace_back(index, opt);
    return 0;
}

constexpr int kSide = 16;
constexpr int kFrames = 11;

ui::ColourRef frame_colour(int i) {
    return ui::rgb(uint8_t(i * 23 + 5), uint8_t(255 - i * 20), uint8_t(60 + i * 17));
}

uint32_t opaque_word(ui::ColourRef c) {
    return uint32_t(ui::red_of(c)) << 8 | uint32_t(ui::green_of(c)) << 16 |
           uint32_t(ui::blue_of(c)) << 24;
}

// `frames` square frames stacked down, frame i of frame_colour(i).
std::unique_ptr<CAnimBitmap> strip(const char* name, int frames, int response) {
    std::vector<uint32_t> words;
    for (int y = 0; y < kSide * frames; ++y)
        for (int x = 0; x < kSide; ++x)
            words.push_back(opaque_word(frame_colour(y / kSide)));
    auto picture = std::make_unique<CAnimBitmap>();
    picture->SetPicture(name, kSide, kSide * frames, std::move(words), false);
    picture->frame_width = kSide;
    picture->frame_height = kSide;
    picture->last_frame = frames - 1;
    picture->response_code = response;
    return picture;
}

// One free control: its slider's title, its picture, where it stands.
struct FreeControl {
    const char* slider;
    const char* picture;
    int frames;
    int response;
    ui::Point at;
};
constexpr FreeControl kControls[] = {
    {"Drag", "knob_free", kFrames, 0, {20, 20}},
    {"Turn", "rot_free", kFrames, 3, {60, 20}},
    {"Step", "step_free", 4, 4, {100, 20}},
    {"Push", "push_free", 2, 2, {140, 20}},
};

// The skins: a black "default" background, and the free controls' pictures in "global".
StoredSkinList skins() {
    StoredSkinList list;
    auto skin = std::make_unique<SkinInfo>("default");
    auto background = std::make_unique<CAnimBitmap>();
    background->SetPicture("background", 8, 8, std::vector<uint32_t>(64, opaque_word(0)), false);
    background->frame_width = 8;
    background->frame_height = 8;
    skin->AddPicture(std::move(background));
    list.Add(std::move(skin));
    auto global = std::make_unique<SkinInfo>("global");
    for (const FreeControl& c : kControls)
        global->AddPicture(strip(c.picture, c.frames, c.response));
    list.Add(std::move(global));
    return list;
}

class FreeControlGestures : public ::testing::Test {
protected:
    void SetUp() override {
        g_automated = &automated;
        vl::MessageSink::instance().set_echo(false);
        WriteProject();
        plugin = static_cast<VlVst*>(make_plugin_with_editor(scratch, "Free", &host_callback));
        ASSERT_NE(plugin, nullptr);
        effect = plugin->getAeffect();
        BindPositionsToSliders();
        for (int32_t i = 0; i < effect->numParams; ++i) {
            char name[64] = {};
            dispatch(vl::PLUG_GET_PARAM_NAME, i, 0, name);
            parameters[name] = i;
        }
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    }
    void TearDown() override {
        if (effect != nullptr)
            dispatch(vl::PLUG_CLOSE);
        g_automated = nullptr;
        vl::MessageSink::instance().set_echo(true);
    }

    // A slider per free control (without a look of its own on the panel, at 0.5), a "Control
    // Plugs" module whose text inputs hold the pictures' names, and the free controls, each
    // with its "Filename" bound to one of those texts.
    void WriteProject() {
        const DocumentProjectServices services("", "");
        Module_Registry& registry = services.Registry();
        std::unique_ptr<CContainer> root = make_project_root({.patch_select = false}, registry);
        CContainer& top = *top_container_of(*root);
        auto& names = add_module<CControlPlugs>(registry, top, "Control Plugs");
        int feature = 0;
        for (const FreeControl& c : kControls) {
            auto& slider = add_module<Ctl_Slider>(registry, top, "Slider");
            slider.SetTitle(c.slider);
            plug_of(slider, "Appearance").SetValueText("-1");
            plug_of(slider, "Show Readout").SetValueText("0");
            plug_of(slider, "Show Title On Panel").SetValueText("0");
            slider.SetAllProgramsFromText(c.response == 3 ? "5" : "0");
            names.AddMirroredPlug(DR_IN, DT_TEXT, "")->SetValueText(c.picture);
            auto& control = add_module<control_ob>(registry, top, "Free Control");
            control.SetRect(128, DocRect{c.at.x, c.at.y, c.at.x + 1, c.at.y + 1});
            control.set_module(&names);
            control.add_binding(CMyBmpCtrl2::kFilename, &names, feature++, kMapperDirectLink);
        }
        ProjectSettings settings = make_settings();
        settings.panel_width = 200;
        settings.panel_height = 80;
        settings.skins_stored = 1;
        const StoredSkinList stored = skins();
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&registry);
        ProjectHeader::Write(ar, settings, vl::Archive::kCurrentFileVersion, {}, &stored);
        ar.write_object(root.get());
        write_bytes(scratch.Path("Free.dat"), ar.take_bytes());
    }
    // A project file names one module per free control; the bindings of the positions to the
    // sliders are made through the document, as an editing application makes them.
    void BindPositionsToSliders() {
        auto* top = dynamic_cast<CContainer*>(&plugin->TopContainer()->DocumentObject());
        ASSERT_NE(top, nullptr);
        size_t next = 0;
        for (CDocOb* child : top->Children()) {
            auto* control = dynamic_cast<control_ob*>(child);
            if (control == nullptr)
                continue;
            ASSERT_LT(next, std::size(kControls));
            CUG* slider = child_named(*top, kControls[next++].slider);
            ASSERT_NE(slider, nullptr);
            control->add_binding(CMyBmpCtrl2::kAnimationPosition, slider, Ctl_Slider::kValueFeature,
                                 kMapperDirectLink);
        }
        ASSERT_EQ(next, std::size(kControls));
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // Input at a free control's own coordinates.
    void drive(vl::EditorDriverCommand command, const FreeControl& c, ui::Point p, int flags = 0) {
        vl::EditorDriverInput input{c.at.x + p.x, c.at.y + p.y, flags, 0};
        ASSERT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, command, &input), 1);
    }
    // The frame a free control shows at its centre, as the driver writes the panel; -1 for
    // none of the strips' colours.
    int shown_frame(const FreeControl& c, const std::string& name) {
        dispatch(vl::PLUG_EDIT_IDLE);
        const ui::PixelSurface shown =
            driver_png(effect, scratch.Path(name + ".png"), "free_control_" + name);
        if (shown.width() == 0)
            return -1;
        const ui::ColourRef colour = shown.colour_at(c.at.x + kSide / 2, c.at.y + kSide / 2);
        for (int i = 0; i < kFrames; ++i)
            if (colour == frame_colour(i))
                return i;
        return -1;
    }
    // The host's last automation: it is of the control's slider, and the host reads it back.
    float automated_value(const FreeControl& c) {
        EXPECT_FALSE(automated.empty());
        if (automated.empty())
            return -1.0f;
        const auto [index, value] = automated.back();
        EXPECT_EQ(index, parameters.at(c.slider));
        EXPECT_EQ(effect->getParameter(effect, index), value);
        return value;
    }

    Scratch scratch;
    std::vector<std::pair<int32_t, float>> automated;
    std::map<std::string, int32_t> parameters;
    VlVst* plugin = nullptr;
    vl::AEffect* effect = nullptr;
};

TEST_F(FreeControlGestures, AVerticalDragIsAutomationOfTheBoundSliderFinerWithCtrl) {
    const FreeControl& c = kControls[0];
    EXPECT_EQ(shown_frame(c, "drag_before"), 0);
    drive(vl::EDITOR_DRIVER_PRESS, c, {8, 8});
    // Up 44 pixels at half a hundredth a pixel.
    drive(vl::EDITOR_DRIVER_MOVE, c, {8, 8 - 44});
    EXPECT_NEAR(automated_value(c), 0.22f, 1e-5f);
    EXPECT_EQ(automated.size(), 1u);
    EXPECT_EQ(shown_frame(c, "drag_up"), 2);
    // 80 more with Ctrl: a tenth of that.
    drive(vl::EDITOR_DRIVER_MOVE, c, {8, 8 - 124}, MK_CONTROL);
    EXPECT_NEAR(automated_value(c), 0.30f, 1e-5f);
    EXPECT_EQ(automated.size(), 2u);
    EXPECT_EQ(shown_frame(c, "drag_fine"), 3);
    drive(vl::EDITOR_DRIVER_RELEASE, c, {8, 8 - 124}, MK_CONTROL);
    EXPECT_EQ(automated.size(), 2u);
}

TEST_F(FreeControlGestures, ARotaryTurnIsAutomationOfTheBoundSlider) {
    const FreeControl& c = kControls[1];
    EXPECT_EQ(shown_frame(c, "turn_before"), 5);
    // From 6 pixels right of the centre (8, 8) to 6 below it: a quarter turn clockwise at
    // radius factor 2 x 6 / 32, a rotary step of pi / 2 x 0.375 x 20 points, a hundredth each.
    drive(vl::EDITOR_DRIVER_PRESS, c, {14, 8});
    drive(vl::EDITOR_DRIVER_MOVE, c, {8, 14});
    const float turn = float(std::numbers::pi / 2) * 0.375f * 20.0f * 0.01f;
    EXPECT_NEAR(automated_value(c), 0.5f + turn, 1e-5f);
    EXPECT_EQ(shown_frame(c, "turned"), 6);
    drive(vl::EDITOR_DRIVER_RELEASE, c, {8, 14});
    EXPECT_EQ(automated.size(), 1u);
}

TEST_F(FreeControlGestures, AStepButtonAdvancesTheBoundSliderAFramePerClick) {
    const FreeControl& c = kControls[2];
    const float values[] = {0.33f, 0.66f, 1.0f, 0.0f};
    for (int click = 0; click < 4; ++click) {
        drive(vl::EDITOR_DRIVER_PRESS, c, {4, 4});
        drive(vl::EDITOR_DRIVER_RELEASE, c, {4, 4});
        EXPECT_NEAR(automated_value(c), values[click], 1e-5f) << click;
        EXPECT_EQ(shown_frame(c, "step_" + std::to_string(click)), click == 3 ? 0 : click + 1);
    }
    EXPECT_EQ(automated.size(), 4u);
}

TEST_F(FreeControlGestures, AClickButtonSetsTheBoundSliderWhilePressedOnly) {
    const FreeControl& c = kControls[3];
    for (int click = 0; click < 2; ++click) {
        drive(vl::EDITOR_DRIVER_PRESS, c, {4, 4});
        EXPECT_FLOAT_EQ(automated_value(c), 1.0f);
        EXPECT_EQ(shown_frame(c, "pressed"), 1);
        drive(vl::EDITOR_DRIVER_RELEASE, c, {4, 4});
        EXPECT_FLOAT_EQ(automated_value(c), 0.0f);
        EXPECT_EQ(shown_frame(c, "released"), 0);
    }
    EXPECT_EQ(automated.size(), 4u);
}

}  // namespace
