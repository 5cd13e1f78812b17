// The panel's controls in the plug-in, through the dispatcher and the editor's test driver
// alone: the demo patch's "Wet" slider shown as a skin knob, turned with the mouse (the host
// hears automation and reads the same value back), moved back by host values and program
// changes without automation going back, and meters that show what their units measured. The
// pixels are read from the PNG the driver writes, so the same steps run in every editor mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document/container.h"
#include "document/skin_bitmap.h"
#include "document/skin_info.h"
#include "gui/controls/bitmap_control.h"
#include "gui/displays/my_owner_drawn.h"
#include "gui/displays/scope_display.h"
#include "gui/panel/group.h"
#include "gui/panel/module_title.h"
#include "gui/panel/module_visual.h"
#include "gui/panel/text_label.h"
#include "gui/visual/panel_root.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_slider_ctrl.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"
#include "module_docs/controls/control_base.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/text_number.h"
#include "platform/ui/png_file.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "platform/x11/host/x11_host_window.h"
#include "plugin/document_engine_builder.h"
#include "plugin/document_project_services.h"
#include "plugin/editor/editor_driver.h"
#include "plugin/editor/vl_vst_editor.h"
#include "plugin/project_header.h"
#include "plugin/vl_vst.h"
#include "tests/plugin/driver_png.h"
#include "tests/plugin/editor_test_project.h"
#include "tests/plugin/plugin_test_support.h"
#include "tests/support/xvfb_server.h"
#include "tools/make_demo_project/demo_project.h"

namespace {

using namespace plugin_test;
namespace ui = vl::ui;
namespace look = vl::gui::widget_look;

struct HostRecord {
    std::vector<std::pair<int32_t, float>> automated;
};
HostRecord* g_host = nullptr;

intptr_t host_callback(vl::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    if (opcode == vl::HOST_VERSION)
        return vl::kVstVersion;
    if (opcode == vl::HOST_AUTOMATE && g_host != nullptr)
        g_host->automated.emplace_back(index, opt);
    return 0;
}

constexpr ui::ColourRef kFrames[] = {ui::rgb(200, 0, 0), ui::rgb(0, 200, 0), ui::rgb(0, 0, 200),
                                     ui::rgb(200, 200, 0)};
constexpr ui::ColourRef kLit = ui::rgb(0, 255, 0);
constexpr ui::ColourRef kUnlit = ui::rgb(0, 60, 0);

uint32_t opaque_word(ui::ColourRef c) {
    return uint32_t(ui::red_of(c)) << 8 | uint32_t(ui::green_of(c)) << 16 |
           uint32_t(ui::blue_of(c)) << 24;
}

// `frames` frames of `side` x `side`, each of one colour, stacked down.
std::unique_ptr<CAnimBitmap> strip(const char* name, int side, int frames, int response) {
    std::vector<uint32_t> words;
    for (int y = 0; y < side * frames; ++y)
        for (int x = 0; x < side; ++x)
            words.push_back(opaque_word(kFrames[(y / side) % 4]));
    auto picture = std::make_unique<CAnimBitmap>();
    picture->SetPicture(name, side, side * frames, std::move(words), false);
    picture->frame_width = side;
    picture->frame_height = side;
    picture->last_frame = frames - 1;
    picture->response_code = response;
    return picture;
}

// The project's skin: a black 8 x 8 "background" (without one the editor shows a notice that
// the picture is missing over the panel), a four-frame 12 x 12 "knob_med", a two-frame "led" and
// "button_sm", a lit and an unlit 8 x 20 "bar_graph1" frame, and white labels ("control_label").
StoredSkinList panel_skin() {
    StoredSkinList skins;
    auto skin = std::make_unique<SkinInfo>("default");
    auto background = std::make_unique<CAnimBitmap>();
    background->SetPicture("background", 8, 8, std::vector<uint32_t>(64, opaque_word(0)), false);
    background->frame_width = 8;
    background->frame_height = 8;
    skin->AddPicture(std::move(background));
    skin->AddPicture(strip("knob_med", 12, 4, 0));
    skin->AddPicture(strip("led", 10, 2, 2));
    skin->AddPicture(strip("button_sm", 8, 2, 2));
    std::vector<uint32_t> words;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 8; ++x)
            words.push_back(opaque_word(y < 20 ? kLit : kUnlit));
    auto bar = std::make_unique<CAnimBitmap>();
    bar->SetPicture("bar_graph1", 8, 40, std::move(words), false);
    bar->type = CAnimBitmap::kBarGraph;
    bar->frame_width = 8;
    bar->frame_height = 20;
    bar->last_frame = 1;
    bar->segment_count = 9;
    bar->first_range = 1;
    bar->second_range = 2;
    skin->AddPicture(std::move(bar));
    skin->AddFontCategory(std::make_unique<SkinFontInfo>("control_label", "Arial", 12, 0xFFFFFF));
    skins.Add(std::move(skin));
    return skins;
}

class PanelControls : public ::testing::Test {
protected:
    static constexpr int kRate = 44100;
    // The scope's stored rectangle: larger than its display asks for, which it keeps because it
    // can be resized.
    static constexpr DocRect kScopeStored{100, 70, 190, 136};

    void SetUp() override {
        g_host = &host;
        vl::MessageSink::instance().set_echo(false);
        {
            const DocumentProjectServices services("", "");
            std::unique_ptr<CContainer> root = demo::build_demo_root(services.Registry());
            CContainer& top = *top_container_of(*root);
            auto& wet = *dynamic_cast<CControl*>(child_named(top, demo::kEchoSliderTitle));
            wet.FindPlug("Appearance")->SetValueText(WetAppearance());
            wet.SetRect(CControl::kPanelView, {20, 20, 21, 21});
            lo_ = std::stod(wet.FindPlug("Lo Value")->ValueText());
            hi_ = std::stod(wet.FindPlug("Hi Value")->ValueText());
            // Program 1 holds 35 % of the range (the knob's second frame); the values are kept
            // per program in a container with a program selector.
            top.AddChild(services.Registry().CreateEditorObject("Patch Select"));
            wet.SetProgramFloat(1, lo_ + (hi_ - lo_) * 0.35);
            add_meter(services.Registry(), top, "LED Indicator", "Lamp", {100, 20}, "5");
            add_meter(services.Registry(), top, "Peak Meter", "Peak", {140, 20}, "10");
            add_meter(services.Registry(), top, "Volt Meter", "Volts", {20, 80}, "2.5");
            CDocOb* scope = top.AddChild(services.Registry().CreateEditorObject("Scope"));
            dynamic_cast<CUG&>(*scope).SetTitle("Trace");
            scope->SetRect(CControl::kPanelView, kScopeStored);
            add_route_buttons(services.Registry(), top);
            ProjectSettings settings = demo::demo_settings();
            settings.panel_width = 200;
            settings.panel_height = 240;
            settings.skins_stored = 1;
            settings.program_count = 4;
            const StoredSkinList skins = panel_skin();
            vl::Archive ar = vl::Archive::writing();
            ar.set_context(&services.Registry());
            ProjectHeader::Write(ar, settings, vl::Archive::kCurrentFileVersion, {}, &skins);
            ar.write_object(root.get());
            write_bytes(scratch.Path("Panel.dat"), ar.take_bytes());
        }
        plugin = static_cast<VlVst*>(make_plugin_with_editor(scratch, "Panel", &host_callback));
        ASSERT_NE(plugin, nullptr);
        effect = plugin->getAeffect();
        for (int32_t i = 0; i < effect->numParams; ++i) {
            char name[64] = {};
            dispatch(vl::PLUG_GET_PARAM_NAME, i, 0, name);
            if (std::string(name) == demo::kEchoSliderTitle)
                wet_ = i;
            if (std::string(name) == kRouteTitle)
                route_ = i;
        }
        ASSERT_GE(wet_, 0);
        OpenEditor();
    }
    // Headless: the driver's surface is all there is.
    virtual void OpenEditor() { ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1); }
    // "knob_med".
    virtual const char* WetAppearance() const { return "3"; }
    void TearDown() override {
        if (effect != nullptr)
            dispatch(vl::PLUG_CLOSE);
        host_window.reset();
        g_host = nullptr;
        vl::MessageSink::instance().set_echo(true);
    }
    static void add_meter(Module_Registry& registry, CContainer& top, const char* type,
                          const char* title, ui::Point at, const char* input_volts) {
        CDocOb* made = top.AddChild(registry.CreateEditorObject(type));
        auto& meter = *dynamic_cast<CControl*>(made);
        meter.SetTitle(title);
        meter.SetRect(CControl::kPanelView, {at.x, at.y, at.x + 1, at.y + 1});
        meter.FindPlug("Signal in")->SetValueText(input_volts);
    }
    // A List Entry shown as a stack of buttons, choosing one of three routes of a switch.
    static void add_route_buttons(Module_Registry& registry, CContainer& top) {
        auto& fan_out =
            *dynamic_cast<CUG*>(top.AddChild(registry.CreateEditorObject("Switch (1->Many)")));
        auto& fan_in =
            *dynamic_cast<CUG*>(top.AddChild(registry.CreateEditorObject("Switch (Many->1)")));
        auto& list =
            *dynamic_cast<CControl*>(top.AddChild(registry.CreateEditorObject("List Entry")));
        list.FindPlug("Appearance")->SetValueText("4");
        list.SetRect(CControl::kPanelView, {20, 150, 21, 151});
        ASSERT_NE(list.FindPlug("Choice")->Connect(fan_out.FindPlug("Choice")), nullptr);
        for (int route = 0; route < 3; ++route)
            ASSERT_NE(fan_out.FindPlug("Spare Output")->Connect(fan_in.FindPlug("Spare Input")),
                      nullptr);
        // Its wire gave it the switch's name; the title it keeps is its own.
        list.SetTitle(kRouteTitle);
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void drive(vl::EditorDriverCommand command, ui::Point p, int flags = 0) {
        vl::EditorDriverInput input{p.x, p.y, flags, 0};
        ASSERT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, command, &input), 1);
    }
    void drive_key(vl::EditorDriverCommand command, int code) {
        vl::EditorDriverInput input{0, 0, 0, code};
        ASSERT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, command, &input), 1);
    }
    // What the editor shows, as the driver writes it.
    ui::PixelSurface shown(const std::string& name) {
        return driver_png(effect, scratch.Path(name + ".png"), "panel_controls_" + name);
    }
    // A widget of a kind among the items of a control's panel visual (its title label aside).
    template <typename Widget>
    Widget* widget_of(const char* title) {
        for (CVisualOb* child : *editor().panel()->Children()) {
            auto* frame = dynamic_cast<Ctl_Wnd*>(child);
            auto* module = frame != nullptr ? dynamic_cast<CUG*>(frame->DocumentObject()) : nullptr;
            if (module == nullptr || module->GetTitle() != title)
                continue;
            for (CVisualOb* item : *frame->InnerGroup()->Children())
                if (auto* widget = dynamic_cast<Widget*>(item);
                    widget != nullptr && dynamic_cast<CUGWndTitle*>(item) == nullptr)
                    return widget;
        }
        return nullptr;
    }
    vl_vst_editor& editor() { return *dynamic_cast<vl_vst_editor*>(plugin->getEditor()); }
    // The knob's centre on the panel.
    ui::Point knob_centre() {
        CMyBmpCtrl* knob = widget_of<CMyBmpCtrl>(demo::kEchoSliderTitle);
        EXPECT_NE(knob, nullptr);
        const ui::Rect r = knob != nullptr ? knob->WindowRect() : ui::Rect{};
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void process(int blocks) {
        std::vector<float> l(512), r(512);
        float* outs[2] = {l.data(), r.data()};
        for (int i = 0; i < blocks; ++i)
            effect->processReplacing(effect, nullptr, outs, 512);
    }

    Scratch scratch;
    HostRecord host;
    std::unique_ptr<vl::x11::X11HostWindow> host_window;  // the editor's parent, when in X11
    VlVst* plugin = nullptr;
    vl::AEffect* effect = nullptr;
    static constexpr const char* kRouteTitle = "Route";
    int32_t wet_ = -1;    // the slider's host parameter
    int32_t route_ = -1;  // the List Entry's
    double lo_ = 0;
    double hi_ = 0;
};

TEST_F(PanelControls, ADragOnTheKnobIsAutomationTheHostReadsBack) {
    const float before = effect->getParameter(effect, wet_);
    const ui::Point c = knob_centre();
    EXPECT_EQ(shown("knob_before").colour_at(c.x, c.y),
              kFrames[(int(before * 100 + 0.5f) * 3 + 50) / 100]);
    // 70 pixels up at half a point a pixel: 35 points more.
    drive(vl::EDITOR_DRIVER_PRESS, c);
    drive(vl::EDITOR_DRIVER_MOVE, {c.x, c.y - 70});
    drive(vl::EDITOR_DRIVER_RELEASE, {c.x, c.y - 70});
    ASSERT_FALSE(host.automated.empty());
    const auto [index, value] = host.automated.back();
    EXPECT_EQ(index, wet_);
    EXPECT_NEAR(value, std::min(1.0f, before + 0.35f), 1e-5);
    EXPECT_EQ(effect->getParameter(effect, wet_), value);
    // Every step of the drag went to the host once, none of them twice.
    EXPECT_EQ(host.automated.size(), 1u);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(shown("knob_turned").colour_at(c.x, c.y),
              kFrames[(int(value * 100 + 0.5f) * 3 + 50) / 100]);
}

TEST_F(PanelControls, HostValuesAndProgramChangesMoveTheKnobWithoutAutomationBack) {
    const ui::Point c = knob_centre();
    effect->setParameter(effect, wet_, 0.9f);  // p = 90: frame (270 + 50) / 100 = 3
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(shown("knob_host").colour_at(c.x, c.y), kFrames[3]);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, wet_), 0.9f);
    dispatch(vl::PLUG_SET_PROGRAM, 0, 1);  // 35 %: frame (105 + 50) / 100 = 1
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(shown("knob_program").colour_at(c.x, c.y), kFrames[1]);
    EXPECT_NEAR(effect->getParameter(effect, wet_), 0.35f, 1e-5);
    dispatch(vl::PLUG_SET_PROGRAM, 0, 0);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(shown("knob_program_0").colour_at(c.x, c.y), kFrames[3]);
    EXPECT_TRUE(host.automated.empty());
}

TEST_F(PanelControls, AClickOnAButtonOfAListEntrysStackIsAutomationOfItsRoute) {
    ASSERT_GE(route_, 0);
    std::vector<CMyBmpCtrl*> buttons;
    for (CVisualOb* child : *editor().panel()->Children()) {
        auto* frame = dynamic_cast<Ctl_Wnd*>(child);
        auto* module = frame != nullptr ? dynamic_cast<CUG*>(frame->DocumentObject()) : nullptr;
        if (module == nullptr || module->GetTitle() != kRouteTitle)
            continue;
        for (CVisualOb* item : *frame->InnerGroup()->Children())
            if (auto* stack = dynamic_cast<CGroup*>(item))
                for (CVisualOb* button : *stack->Children())
                    if (auto* control = dynamic_cast<CMyBmpCtrl*>(button))
                        buttons.push_back(control);
    }
    ASSERT_EQ(buttons.size(), 3u);
    const ui::Rect r = buttons[2]->WindowRect();
    const ui::Point c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    drive(vl::EDITOR_DRIVER_PRESS, c);
    drive(vl::EDITOR_DRIVER_RELEASE, c);
    ASSERT_FALSE(host.automated.empty());
    const auto [index, value] = host.automated.back();
    EXPECT_EQ(index, route_);
    EXPECT_EQ(effect->getParameter(effect, route_), value);
    // The third of three routes (values 0 to 2) is the top of the range.
    EXPECT_FLOAT_EQ(value, 1.0f);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(shown("route_chosen").colour_at(c.x, c.y), kFrames[1]);
}

TEST_F(PanelControls, MetersShowWhatTheirUnitsMeasured) {
    CMyBmpCtrl* lamp = widget_of<CMyBmpCtrl>("Lamp");
    CMyBmpCtrl* peak = widget_of<CMyBmpCtrl>("Peak");
    CMyTextLabel* volts = widget_of<CMyTextLabel>("Volts");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(volts, nullptr);
    EXPECT_TRUE(lamp->HasFlags(VF_READ_ONLY | VF_REPAINT_AT_ONCE));
    const ui::Rect lamp_at = lamp->WindowRect();
    const ui::Rect peak_at = peak->WindowRect();
    {
        const ui::PixelSurface before = shown("meters_before");
        EXPECT_EQ(before.colour_at(lamp_at.left + 5, lamp_at.top + 5), kFrames[0]);
        EXPECT_EQ(before.colour_at(peak_at.left + 4, peak_at.bottom - 1), kUnlit);
    }
    EXPECT_EQ(volts->Text(), "0.000");
    // A press on a meter changes nothing.
    drive(vl::EDITOR_DRIVER_PRESS, {lamp_at.left + 5, lamp_at.top + 5});
    drive(vl::EDITOR_DRIVER_RELEASE, {lamp_at.left + 5, lamp_at.top + 5});
    EXPECT_EQ(lamp->Value(), 0.0f);

    dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, float(kRate));
    dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, 512);
    dispatch(vl::PLUG_MAINS_CHANGED, 0, 1);
    process(kRate / 512);  // a second: several display updates
    dispatch(vl::PLUG_EDIT_IDLE);
    const ui::PixelSurface after = shown("meters_after");
    // 5 V lights the LED; 10 V fills the meter to its top row.
    EXPECT_EQ(after.colour_at(lamp_at.left + 5, lamp_at.top + 5), kFrames[1]);
    EXPECT_EQ(after.colour_at(peak_at.left + 4, peak_at.bottom - 1), kLit);
    // The volt meter's label on black: 2.5 V as "%.2f".
    EXPECT_EQ(volts->Text(), "2.50");
    EXPECT_EQ(volts->BackColour(), ui::ColourRef(0));
    const ui::Rect label = volts->WindowRect();
    int bright = 0;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x)
            bright += ui::red_of(after.colour_at(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(bright, 5);
    EXPECT_EQ(after.colour_at(label.right - 1, label.top), ui::ColourRef(0));
    dispatch(vl::PLUG_MAINS_CHANGED, 0, 0);
}

}  // namespace

TEST_F(PanelControls, AScopeOnThePanelDrawsItsDisplayBelowItsTitleAndKeepsItsStoredSize) {
    CMyOwnerDrawn* display = widget_of<CMyOwnerDrawn>("Trace");
    ASSERT_NE(display, nullptr);
    CVisualOb* frame = display->Parent()->Parent();
    EXPECT_TRUE(frame->HasFlags(VF_SIZE_GRIP));
    const ui::Rect framed = frame->WindowRect();
    EXPECT_EQ(framed.right - framed.left, kScopeStored.width());
    EXPECT_EQ(framed.bottom - framed.top, kScopeStored.height());
    const ui::Rect at = display->WindowRect();
    EXPECT_GT(at.top, framed.top + 5);  // the title is above it
    // An unwired scope draws its zero-volt axis across the middle of its display, and nothing
    // of that colour elsewhere on the panel.
    const ui::PixelSurface panel = shown("scope");
    const int middle = at.top + (at.bottom - at.top) / 2;
    int on_axis = 0;
    for (int x = at.left; x < at.right; ++x)
        on_axis += panel.colour_at(x, middle) == ScopeDisplay::kAxisColour;
    EXPECT_GE(on_axis, (at.right - at.left) * 3 / 4);
    int outside = 0;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x)
            outside +=
                (x < framed.left || x >= framed.right || y < framed.top || y >= framed.bottom) &&
                panel.colour_at(x, y) == ScopeDisplay::kAxisColour;
    EXPECT_EQ(outside, 0);
}

// The same slider as a plain window slider, and as a plain push button.
class PanelWindowSlider : public PanelControls {
protected:
    const char* WetAppearance() const override { return "0"; }
};
class PanelPushButton : public PanelControls {
protected:
    const char* WetAppearance() const override { return "6"; }
};

TEST_F(PanelWindowSlider, DraggingTheThumbIsAutomationAndTheReadoutFollows) {
    CMySliderCtrl* slider = widget_of<CMySliderCtrl>(demo::kEchoSliderTitle);
    CMyEdit* readout = widget_of<CMyEdit>(demo::kEchoSliderTitle);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(readout, nullptr);
    const float before = effect->getParameter(effect, wet_);
    EXPECT_EQ(slider->Position(), CMySliderCtrl::kRangeMax - int(before * 100 + 0.5f));
    const ui::Rect at = slider->WindowRect();
    const ui::Rect thumb = slider->ThumbRect();
    const ui::Point grab{at.left + (thumb.left + thumb.right) / 2,
                         at.top + (thumb.top + thumb.bottom) / 2};
    const ui::PixelSurface shown_before = shown("slider_before");
    const ui::ColourRef thumb_face = shown_before.colour_at(grab.x, grab.y);
    // Dragged to the top: full scale.
    drive(vl::EDITOR_DRIVER_PRESS, grab);
    drive(vl::EDITOR_DRIVER_MOVE, {grab.x, at.top - 40}, MK_LBUTTON);
    drive(vl::EDITOR_DRIVER_RELEASE, {grab.x, at.top - 40});
    EXPECT_EQ(slider->Position(), 0);
    ASSERT_FALSE(host.automated.empty());
    EXPECT_EQ(host.automated.back().first, wet_);
    EXPECT_FLOAT_EQ(host.automated.back().second, 1.0f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, wet_), 1.0f);
    dispatch(vl::PLUG_EDIT_IDLE);
    const ui::PixelSurface shown_after = shown("slider_top");
    const ui::Rect top_thumb = slider->ThumbRect();
    EXPECT_LT(top_thumb.top, thumb.top);
    EXPECT_EQ(shown_after.colour_at(grab.x, at.top + (top_thumb.top + top_thumb.bottom) / 2),
              thumb_face);
    EXPECT_EQ(readout->WindowText(), vl::format_fixed(hi_, 2));
}

TEST_F(PanelWindowSlider, TextTypedIntoTheReadoutIsAutomationAndMovesTheThumb) {
    CMySliderCtrl* slider = widget_of<CMySliderCtrl>(demo::kEchoSliderTitle);
    CMyEdit* readout = widget_of<CMyEdit>(demo::kEchoSliderTitle);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(readout, nullptr);
    const ui::Rect at = readout->WindowRect();
    const ui::Point inside{(at.left + at.right) / 2, (at.top + at.bottom) / 2};
    drive(vl::EDITOR_DRIVER_PRESS, inside);
    drive(vl::EDITOR_DRIVER_RELEASE, inside);
    drive_key(vl::EDITOR_DRIVER_KEY_DOWN, vl::gui::keys::kEnd);
    for (int i = 0; i < 12; ++i)
        drive_key(vl::EDITOR_DRIVER_CHAR, vl::gui::keys::kBackspace);
    const double typed = lo_ + (hi_ - lo_) * 0.25;
    for (char c : vl::format_fixed(typed, 2))
        drive_key(vl::EDITOR_DRIVER_CHAR, c);
    EXPECT_TRUE(host.automated.empty());  // nothing is written while typing
    EXPECT_EQ(readout->WindowText(), vl::format_fixed(typed, 2));
    EXPECT_TRUE(readout->HasWindowFocus());
    // A click on the empty panel takes the focus away: the edit is written.
    drive(vl::EDITOR_DRIVER_PRESS, {60, 130});
    drive(vl::EDITOR_DRIVER_RELEASE, {60, 130});
    ASSERT_FALSE(host.automated.empty());
    EXPECT_EQ(host.automated.back().first, wet_);
    EXPECT_NEAR(host.automated.back().second, 0.25f, 1e-5);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(slider->Position(), 75);
}

TEST_F(PanelPushButton, HoldingTheButtonSendsFullScaleAndLettingGoZero) {
    CMyButton* button = widget_of<CMyButton>(demo::kEchoSliderTitle);
    ASSERT_NE(button, nullptr);
    const ui::Rect at = button->WindowRect();
    const ui::Point inside{(at.left + at.right) / 2, (at.top + at.bottom) / 2};
    // Snapped to a button's two ends, the value starts at the low one.
    effect->setParameter(effect, wet_, 0.0f);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_FALSE(button->IsPushed());
    EXPECT_EQ(shown("button_up").colour_at(at.left, at.top), look::highlight());
    drive(vl::EDITOR_DRIVER_PRESS, inside);
    ASSERT_FALSE(host.automated.empty());
    EXPECT_EQ(host.automated.back(), std::make_pair(wet_, 1.0f));
    EXPECT_TRUE(button->IsPushed());
    EXPECT_EQ(shown("button_down").colour_at(at.left, at.top), look::dark_shadow());
    drive(vl::EDITOR_DRIVER_RELEASE, inside);
    EXPECT_EQ(host.automated.back(), std::make_pair(wet_, 0.0f));
    EXPECT_FLOAT_EQ(effect->getParameter(effect, wet_), 0.0f);
}

// The same panel in a host's X11 window on the tests' own server: the pointer is the server's.
class PanelControlsInX11 : public PanelControls {
protected:
    void OpenEditor() override {
        REQUIRE_XVFB();
        vl::ERect* rect = nullptr;
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_GET_RECT, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        std::string error;
        host_window =
            vl::x11::X11HostWindow::Open(test_x11::XvfbServer::instance().name(),
                                         rect->right - rect->left, rect->bottom - rect->top, error);
        ASSERT_NE(host_window, nullptr) << error;
        ASSERT_TRUE(host_window->can_inject());
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host_window->window_pointer()), 1);
    }
    // Idle calls, as a host makes them, until the condition holds (at most two seconds).
    bool idle_until(const std::function<bool()>& done) {
        for (int i = 0; i < 400; ++i) {
            host_window->Sync();
            dispatch(vl::PLUG_EDIT_IDLE);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(PanelControlsInX11, ADragInTheWindowTurnsTheKnobAndIsAutomationTheHostReadsBack) {
    const float before = effect->getParameter(effect, wet_);
    const float expected = std::min(1.0f, before + 0.35f);
    const ui::Point c = knob_centre();
    // 70 pixels up at half a point a pixel: 35 points more, however the server splits the way.
    host_window->Press(c.x, c.y);
    host_window->MoveTo(c.x, c.y - 35);
    host_window->MoveTo(c.x, c.y - 70);
    host_window->Release(c.x, c.y - 70);
    ASSERT_TRUE(idle_until([&] {
        return !host.automated.empty() && std::abs(host.automated.back().second - expected) < 1e-5f;
    }));
    EXPECT_EQ(host.automated.back().first, wet_);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, wet_), host.automated.back().second);
    for (const auto& [index, value] : host.automated) {
        EXPECT_EQ(index, wet_);
        EXPECT_GT(value, before);
    }
    // The window shows the turned knob.
    const int frame = (int(expected * 100 + 0.5f) * 3 + 50) / 100;
    ASSERT_TRUE(idle_until([&] {
        const std::optional<ui::PixelSurface> grabbed = host_window->Grab();
        return grabbed && grabbed->colour_at(c.x, c.y) == kFrames[frame];
    }));
}
