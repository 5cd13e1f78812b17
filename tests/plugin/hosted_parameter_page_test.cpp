// A hosted plug-in without an editor of its own gets its parameter page over the panel: "Panel
// Edit..." (through the editor's test driver, as a host would run it) shows a box with the
// module's title and a row per parameter with its name, knob and readout; a drag or the arrow
// keys on a row reach the plug-in as setParameter with the value; the page follows the plug-in's
// own changes; it scrolls when the rows do not fit; its close box, the editor's close and the
// module's end take it away. The pixels are read from the PNG the driver writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/container.h"
#include "document/skin_bitmap.h"
#include "document/skin_info.h"
#include "gui/containers/scroll_decorator.h"
#include "gui/controls/bitmap_control.h"
#include "gui/panel/text_label.h"
#include "gui/structure/page_label.h"
#include "gui/structure/properties_page.h"
#include "gui/widgets/virtual_keys.h"
#include "hosting/ctl_vst_plugin.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/ui/png_file.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "platform/x11/host/x11_host_window.h"
#include "plugin/editor/editor_driver.h"
#include "plugin/editor/hosted_page_frame.h"
#include "plugin/editor/vl_vst_editor.h"
#include "plugin/project_header.h"
#include "plugin/shell_container.h"
#include "plugin/vl_vst.h"
#include "tests/plugin/editor_test_project.h"
#include "tests/plugin/plugin_test_support.h"
#include "tests/support/xvfb_server.h"

namespace {

using namespace plugin_test;
namespace fs = std::filesystem;
namespace ui = vl::ui;

// ---- a plug-in without an editor, with parameters --------------------------------------------

constexpr int kMaxParams = 40;

// Records what its host sets; its values start at one half.
struct ParameterPlugin {
    int count = 3;
    float values[kMaxParams] = {};
    std::vector<std::pair<int32_t, float>> set_calls;
    vl::HostCallback host = nullptr;
    vl::AEffect effect{};
};
ParameterPlugin params;

const char* const kFirstNames[] = {"Cutoff", "Resonance", "Drive"};
const char* const kFirstLabels[] = {"Hz", "%", ""};

std::string param_name(int index) {
    return index < 3 ? kFirstNames[index] : "Param " + std::to_string(index + 1);
}

void copy_out(void* ptr, const std::string& text) {
    std::strcpy(static_cast<char*>(ptr), text.c_str());
}

intptr_t params_dispatch(vl::AEffect*, int32_t opcode, int32_t index, intptr_t, void* ptr, float) {
    const bool valid = index >= 0 && index < params.count;
    switch (opcode) {
        case vl::PLUG_GET_PARAM_NAME:
            copy_out(ptr, valid ? param_name(index) : "");
            return 0;
        case vl::PLUG_GET_PARAM_LABEL:
            copy_out(ptr, valid && index < 3 ? kFirstLabels[index] : "");
            return 0;
        case vl::PLUG_GET_PARAM_DISPLAY: {
            char text[32] = {};
            std::snprintf(text, sizeof text, "%.2f", valid ? double(params.values[index]) : 0.0);
            copy_out(ptr, text);
            return 0;
        }
        case vl::PLUG_CAN_BE_AUTOMATED:
            return valid ? 1 : 0;
        default:
            return 0;
    }
}

void params_set(vl::AEffect*, int32_t index, float value) {
    params.set_calls.emplace_back(index, value);
    if (index >= 0 && index < params.count)
        params.values[index] = value;
}

float params_get(vl::AEffect*, int32_t index) {
    return index >= 0 && index < params.count ? params.values[index] : 0.f;
}

void params_process(vl::AEffect*, float**, float** outputs, int32_t frames) {
    for (int c = 0; c < 2; ++c)
        std::fill(outputs[c], outputs[c] + frames, 0.f);
}

vl::AEffect* params_entry(vl::HostCallback host) {
    const int count = params.count;
    params = ParameterPlugin{};
    params.count = count;
    params.host = host;
    std::fill(params.values, params.values + kMaxParams, 0.5f);
    vl::AEffect& e = params.effect;
    e.magic = vl::kEffectMagic;
    e.dispatcher = &params_dispatch;
    e.setParameter = &params_set;
    e.getParameter = &params_get;
    e.numPrograms = 1;
    e.numParams = count;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = vl::EFFECT_CAN_REPLACE;  // no editor
    e.uniqueID = 0x50617273;
    e.processReplacing = &params_process;
    return &e;
}

// The plug-in changes a value on its own and tells its host, as a plug-in's own editor does.
void plugin_changes(int index, float value) {
    params.values[index] = value;
    params.host(&params.effect, vl::HOST_AUTOMATE, index, 0, nullptr, value);
}

// ---- the project's skin ------------------------------------------------------------------

constexpr const char* kKnobImage = "knob_sm";
constexpr int kKnobFrames = 11;
constexpr int kKnobSide = 14;
constexpr ui::ColourRef kBackground = ui::rgb(60, 60, 60);
constexpr ui::ColourRef kCaption = ui::rgb(0, 84, 166);

// Frame i of "knob_sm" is one colour, so the frame shown tells the value (frame 5 at one half).
ui::ColourRef knob_frame_colour(int frame) {
    return ui::rgb(uint8_t(30 + 20 * frame), uint8_t(220 - 15 * frame), 90);
}

uint32_t opaque_word(ui::ColourRef c) {
    return uint32_t(ui::red_of(c)) << 8 | uint32_t(ui::green_of(c)) << 16 |
           uint32_t(ui::blue_of(c)) << 24;
}

std::unique_ptr<CAnimBitmap> solid(const char* name, int width, int height, ui::ColourRef c) {
    auto picture = std::make_unique<CAnimBitmap>();
    picture->SetPicture(name, width, height,
                        std::vector<uint32_t>(size_t(width * height), opaque_word(c)), false);
    picture->frame_width = width;
    picture->frame_height = height;
    return picture;
}

std::unique_ptr<CAnimBitmap> knob_strip() {
    std::vector<uint32_t> words;
    for (int y = 0; y < kKnobSide * kKnobFrames; ++y)
        for (int x = 0; x < kKnobSide; ++x)
            words.push_back(opaque_word(knob_frame_colour(y / kKnobSide)));
    auto picture = std::make_unique<CAnimBitmap>();
    picture->SetPicture(kKnobImage, kKnobSide, kKnobSide * kKnobFrames, std::move(words), false);
    picture->frame_width = kKnobSide;
    picture->frame_height = kKnobSide;
    picture->last_frame = kKnobFrames - 1;
    picture->response_code = CMyBmpCtrl::kVerticalDrag;
    return picture;
}

// An empty panel on a grey background whose skin has the small knob and white panel labels.
std::vector<uint8_t> panel_project(int width, int height) {
    auto services = make_test_services();
    const std::unique_ptr<CContainer> root =
        make_project_root({.patch_select = false}, services->Registry());
    ProjectSettings settings = make_settings();
    settings.panel_width = width;
    settings.panel_height = height;
    settings.skins_stored = 1;
    StoredSkinList skins;
    auto skin = std::make_unique<SkinInfo>("default");
    skin->AddPicture(solid("background", 8, 8, kBackground));
    skin->AddPicture(knob_strip());
    skin->AddFontCategory(std::make_unique<SkinFontInfo>("control_label", "Arial", 12, 0xFFFFFF));
    skins.Add(std::move(skin));
    vl::Archive ar = vl::Archive::writing();
    ar.set_context(&services->Registry());
    ProjectHeader::Write(ar, settings, vl::Archive::kCurrentFileVersion, {}, &skins);
    ar.write_object(root.get());
    return ar.take_bytes();
}

bool dark(ui::ColourRef c) {
    return ui::red_of(c) + ui::green_of(c) + ui::blue_of(c) < 3 * 80;
}

bool white(ui::ColourRef c) {
    return ui::red_of(c) > 200 && ui::green_of(c) > 200 && ui::blue_of(c) > 200;
}

class HostedParameterPage : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr const char* kTitle = "String Machine";

    void SetUp() override { vl::MessageSink::instance().set_echo(false); }
    void TearDown() override {
        if (effect != nullptr)
            dispatch(vl::PLUG_CLOSE);
        host.reset();
        vl::MessageSink::instance().set_echo(true);
    }

    // The plug-in with its editor open headless, and a "VST Plugin" module of that title
    // hosting a plug-in of that many parameters.
    void start(int parameter_count = 3, void* host_window = nullptr, int width = kWidth,
               int height = kHeight) {
        write_bytes(scratch.Path("Page.dat"), panel_project(width, height));
        vl::AudioEffect* made = make_plugin_with_editor(scratch, "Page");
        ASSERT_NE(made, nullptr);
        plugin = static_cast<VlVst*>(made);
        effect = made->getAeffect();
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host_window), 1);
        module = add_module(kTitle, parameter_count);
        ASSERT_NE(module, nullptr);
    }
    Ctl_VST_Plugin* add_module(const std::string& title, int parameter_count) {
        if (module_services == nullptr)
            module_services = make_test_services();
        std::unique_ptr<CDocOb> object =
            module_services->Registry().CreateEditorObject("VST Plugin");
        auto* made = dynamic_cast<Ctl_VST_Plugin*>(object.get());
        if (made == nullptr)
            return nullptr;
        top()->AddChild(std::move(object));
        params.count = parameter_count;
        if (!made->LoadEntry(&params_entry, "params.so"))
            return nullptr;
        made->SetTitle(title);
        return made;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    intptr_t drive(intptr_t command, void* ptr) {
        return dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, command, ptr);
    }
    intptr_t input(intptr_t command, int x, int y, int code = 0) {
        vl::EditorDriverInput in;
        in.x = x;
        in.y = y;
        in.code = code;
        return drive(command, &in);
    }
    intptr_t panel_edit(const std::string& title) {
        return drive(vl::EDITOR_DRIVER_PANEL_EDIT, const_cast<char*>(title.c_str()));
    }
    vl::EditorDriverPages pages() {
        vl::EditorDriverPages out;
        EXPECT_EQ(drive(vl::EDITOR_DRIVER_PAGES, &out), 1);
        return out;
    }
    // What the editor shows, as the driver writes it; kept among the test output.
    ui::PixelSurface picture(const std::string& name) {
        const std::string png = scratch.Path(name + ".png");
        EXPECT_EQ(drive(vl::EDITOR_DRIVER_WRITE_PNG, const_cast<char*>(png.c_str())), 1);
        const fs::path kept = fs::path(VELOSTRUM_BINARY_DIR) / "test_output" / "plugin" /
                              ("hosted_page_" + name + ".png");
        fs::create_directories(kept.parent_path());
        fs::copy_file(png, kept, fs::copy_options::overwrite_existing);
        std::optional<ui::PixelSurface> read = ui::read_png(png);
        return read ? std::move(*read) : ui::PixelSurface();
    }
    vl_vst_editor& editor() { return *dynamic_cast<vl_vst_editor*>(plugin->getEditor()); }
    CContainer* top() {
        return dynamic_cast<CContainer*>(&plugin->TopContainer()->DocumentObject());
    }
    HostedPageFrame& page_frame(size_t index = 0) { return *editor().HostedPages().at(index); }
    // The page's rows, top to bottom, as the grid holds them: the text of the name cell, and
    // the knob and the readout in the value cell (none for the header row).
    struct Row {
        std::string name;
        CMyBmpCtrl* knob = nullptr;
        CMyTextLabel* readout = nullptr;
    };
    static std::string text_of(CVisualOb* cell) {
        if (auto* label = dynamic_cast<PageLabel*>(cell))
            return label->Text();
        if (auto* label = dynamic_cast<CMyTextLabel*>(cell))
            return label->Text();
        return {};
    }
    template <class Widget>
    static Widget* first_of(CVisualOb* visual) {
        if (auto* found = dynamic_cast<Widget*>(visual))
            return found;
        if (CVisualOb::ChildList* children = visual->Children())
            for (CVisualOb* child : *children)
                if (Widget* found = first_of<Widget>(child))
                    return found;
        return nullptr;
    }
    std::vector<Row> rows(HostedPageFrame& frame) {
        CControlClient_vst1& page = *frame.Page();
        std::vector<Row> out(size_t(page.RowCount()));
        for (CVisualOb* child : *page.Children()) {
            int row = 0, column = 0;
            if (!page.CellOf(child, row, column))
                continue;
            if (column == 0)
                out[size_t(row)].name = text_of(child);
            if (column == 1) {
                out[size_t(row)].knob = first_of<CMyBmpCtrl>(child);
                out[size_t(row)].readout = first_of<CMyTextLabel>(child);
            }
        }
        return out;
    }
    // A visual's rectangle on the editor's surface.
    static ui::Rect on_surface(CVisualOb& visual) {
        CWndOb* window = visual.Window() != nullptr ? visual.Window() : visual.FindWindowOb();
        const ui::Point origin = window->window()->screen_origin();
        const ui::Point scroll = window->ScrollOffset();
        const ui::Point at = visual.MapPoint(window, {0, 0});
        const ui::Rect r = visual.GetRect();
        return {origin.x + at.x - scroll.x, origin.y + at.y - scroll.y,
                origin.x + at.x - scroll.x + r.width(), origin.y + at.y - scroll.y + r.height()};
    }
    static ui::Point centre(const ui::Rect& r) {
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static int count_pixels(const ui::PixelSurface& p, const ui::Rect& r,
                            bool (*test)(ui::ColourRef)) {
        int n = 0;
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, p.height()); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, p.width()); ++x)
                n += test(p.colour_at(x, y)) ? 1 : 0;
        return n;
    }
    // The knob frame a value shows.
    static int frame_for(float value) {
        const int p = std::clamp(int(value * 100.f + 0.5f), 0, 100);
        return (p * (kKnobFrames - 1) + 50) / 100;
    }
    std::vector<std::pair<int32_t, float>> calls_since(size_t from) const {
        return {params.set_calls.begin() + long(std::min(from, params.set_calls.size())),
                params.set_calls.end()};
    }

    std::unique_ptr<DocumentProjectServices> module_services;
    Scratch scratch;
    VlVst* plugin = nullptr;
    vl::AEffect* effect = nullptr;
    Ctl_VST_Plugin* module = nullptr;
    std::unique_ptr<vl::x11::X11HostWindow> host;
};

TEST_F(HostedParameterPage, PanelEditShowsTheTitledPageWithARowPerParameter) {
    start();
    EXPECT_EQ(pages().count, 0);
    ASSERT_EQ(panel_edit(kTitle), 1);
    const vl::EditorDriverPages shown = pages();
    ASSERT_EQ(shown.count, 1);
    EXPECT_STREQ(shown.pages[0].title, kTitle);
    // No plug-in editor was asked for: the plug-in has none.
    EXPECT_TRUE(editor().HostedEditors().empty());

    HostedPageFrame& frame = page_frame();
    const std::vector<Row> listed = rows(frame);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].name, "Name");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(listed[size_t(i + 1)].name, kFirstNames[i]);
        ASSERT_NE(listed[size_t(i + 1)].knob, nullptr) << i;
        ASSERT_NE(listed[size_t(i + 1)].readout, nullptr) << i;
    }

    const ui::PixelSurface p = picture("shown");
    const ui::Rect box{shown.pages[0].box[0], shown.pages[0].box[1], shown.pages[0].box[2],
                       shown.pages[0].box[3]};
    // The box stands in the editor's middle, on the panel, everything in view.
    EXPECT_GT(box.left, 0);
    EXPECT_GT(box.top, 0);
    EXPECT_LT(box.right, kWidth);
    EXPECT_LT(box.bottom, kHeight);
    EXPECT_EQ(p.colour_at(2, 2), kBackground);
    // The caption band holds the title in white.
    const ui::Rect caption{box.left + 2, box.top + 2, box.left + 100, box.top + 16};
    EXPECT_EQ(p.colour_at(caption.left, caption.top), kCaption);
    EXPECT_GT(count_pixels(p, caption, white), 40);
    // The close box at the caption's right end.
    const ui::Rect close{shown.pages[0].close_box[0], shown.pages[0].close_box[1],
                         shown.pages[0].close_box[2], shown.pages[0].close_box[3]};
    EXPECT_EQ(close.width(), HostedPageFrame::kCloseBoxSide);
    EXPECT_GT(close.left, box.right - 24);
    EXPECT_GT(count_pixels(p, close, dark), 3);
    // Each row: its name in dark text, its knob at one half (frame 5), its readout "0.50".
    for (size_t r = 1; r < listed.size(); ++r) {
        const ui::Rect k = on_surface(*listed[r].knob);
        EXPECT_EQ(k.width(), kKnobSide);
        EXPECT_EQ(p.colour_at(centre(k).x, centre(k).y), knob_frame_colour(5)) << r;
        EXPECT_EQ(listed[r].readout->Text(), "0.50");
        EXPECT_GT(count_pixels(p, on_surface(*listed[r].readout), dark), 20) << r;
        ui::Rect name = k;
        name.left = box.left + 2;
        name.right = k.left - 2;
        EXPECT_GT(count_pixels(p, name, dark), 20) << r;
        EXPECT_TRUE(box.contains(centre(k)));
    }
    // "Hz" stands in the first row's units column, right of its readout.
    const ui::Rect readout = on_surface(*listed[1].readout);
    EXPECT_GT(count_pixels(p, {readout.right, readout.top, box.right - 2, readout.bottom}, dark),
              10);
}

TEST_F(HostedParameterPage, ADragOnARowsKnobSetsThePluginsParameter) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    const Row resonance = rows(page_frame())[2];
    const ui::Point at = centre(on_surface(*resonance.knob));
    const size_t before = params.set_calls.size();
    input(vl::EDITOR_DRIVER_PRESS, at.x, at.y);
    input(vl::EDITOR_DRIVER_MOVE, at.x, at.y - 10);
    input(vl::EDITOR_DRIVER_MOVE, at.x, at.y - 20);
    input(vl::EDITOR_DRIVER_RELEASE, at.x, at.y - 20);
    // Half a percent a pixel: 20 pixels up from one half is 0.6, in two steps, on parameter 1.
    const auto calls = calls_since(before);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_FLOAT_EQ(calls[0].second, 0.55f);
    EXPECT_EQ(calls[1].first, 1);
    EXPECT_FLOAT_EQ(calls[1].second, 0.6f);
    EXPECT_FLOAT_EQ(params.values[0], 0.5f);
    EXPECT_FLOAT_EQ(params.values[2], 0.5f);
    // The row shows what the plug-in now holds.
    const ui::PixelSurface p = picture("dragged");
    EXPECT_EQ(resonance.readout->Text(), "0.60");
    EXPECT_EQ(p.colour_at(at.x, at.y), knob_frame_colour(frame_for(0.6f)));
}

TEST_F(HostedParameterPage, ArrowKeysStepTheFocusedRowAndTabGoesToTheNext) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    const size_t before = params.set_calls.size();
    // The page opens with the first row's knob taking the keys, as the editor's dialogs do.
    input(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, vl::gui::keys::kUp);
    input(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, vl::gui::keys::kUp);
    input(vl::EDITOR_DRIVER_CHAR, 0, 0, VK_TAB);
    input(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, vl::gui::keys::kDown);
    const auto calls = calls_since(before);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, 0);
    EXPECT_FLOAT_EQ(calls[0].second, 0.51f);
    EXPECT_EQ(calls[1].first, 0);
    EXPECT_FLOAT_EQ(calls[1].second, 0.52f);
    EXPECT_EQ(calls[2].first, 1);
    EXPECT_FLOAT_EQ(calls[2].second, 0.49f);
    EXPECT_EQ(rows(page_frame())[1].readout->Text(), "0.52");
}

TEST_F(HostedParameterPage, TheRowsFollowThePluginsOwnChanges) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    const std::vector<Row> listed = rows(page_frame());
    // The plug-in moved a value itself and told its host.
    plugin_changes(2, 0.9f);
    // MIDI automation moved another: the module's refresh tells its listeners.
    parameter_vst& cutoff = *module->PluginParameters()[0];
    cutoff.set_midi_high(127);
    cutoff.set_midi_low(0);
    cutoff.apply_midi_value();
    module->Refresh();
    const ui::PixelSurface p = picture("followed");
    EXPECT_EQ(listed[3].readout->Text(), "0.90");
    EXPECT_EQ(listed[1].readout->Text(), "1.00");
    EXPECT_EQ(listed[2].readout->Text(), "0.50");
    for (auto [row, value] : {std::pair{1, 1.0f}, {2, 0.5f}, {3, 0.9f}}) {
        const ui::Point at = centre(on_surface(*listed[size_t(row)].knob));
        EXPECT_EQ(p.colour_at(at.x, at.y), knob_frame_colour(frame_for(value))) << row;
    }
    // A program loaded into the plug-in: every row shows what it holds now.
    std::fill(params.values, params.values + 3, 0.2f);
    module->AfterProgramLoad();
    const ui::PixelSurface loaded = picture("program_loaded");
    for (size_t row = 1; row <= 3; ++row) {
        EXPECT_EQ(listed[row].readout->Text(), "0.20") << row;
        const ui::Point at = centre(on_surface(*listed[row].knob));
        EXPECT_EQ(loaded.colour_at(at.x, at.y), knob_frame_colour(frame_for(0.2f))) << row;
    }
}

TEST_F(HostedParameterPage, RowsPastTheEditorScrollWithTheWheelAndStillTakeTheMouse) {
    start(30);
    ASSERT_EQ(panel_edit(kTitle), 1);
    HostedPageFrame& frame = page_frame();
    const std::vector<Row> listed = rows(frame);
    ASSERT_EQ(listed.size(), 31u);
    EXPECT_EQ(listed[30].name, "Param 30");
    // The box takes the whole height of the editor; the page scrolls inside it.
    const ui::Rect box = frame.BoxRect();
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, kHeight);
    ScrollDecorator& decorator = *frame.Decorator();
    ASSERT_TRUE(decorator.ScrollBar(ScrollDecorator::kVertical).scrolls());
    EXPECT_FALSE(decorator.ScrollBar(ScrollDecorator::kHorizontal).scrolls());
    const ui::Rect last_before = on_surface(*listed[30].knob);
    EXPECT_GT(last_before.top, box.bottom);
    const ui::PixelSurface top_view = picture("scroll_top");
    // The vertical bar stands at the page's right edge.
    const ui::Rect view = on_surface(decorator);
    EXPECT_NE(top_view.colour_at(view.right - 4, view.top + 30),
              top_view.colour_at(view.right - 40, view.top + 30));

    const ui::Point over = centre(view);
    const int limit = decorator.ScrollBar(ScrollDecorator::kVertical).limit();
    for (int notch = 0; notch < 10; ++notch)
        input(vl::EDITOR_DRIVER_WHEEL, over.x, over.y, -120);
    // As far as the wheel goes: one pixel short of the bar's end.
    EXPECT_EQ(decorator.ScrollBar(ScrollDecorator::kVertical).position, limit - 1);
    const ui::Rect last = on_surface(*listed[30].knob);
    EXPECT_EQ(last.top, last_before.top - (limit - 1));
    ASSERT_TRUE(view.contains(centre(last)));
    const ui::PixelSurface bottom_view = picture("scroll_bottom");
    EXPECT_EQ(bottom_view.colour_at(centre(last).x, centre(last).y), knob_frame_colour(5));
    // The first rows are out of view now.
    EXPECT_LT(on_surface(*listed[1].knob).bottom, view.top);

    // A drag on the last row's knob, where it shows now, reaches parameter 29.
    const size_t before = params.set_calls.size();
    const ui::Point at = centre(last);
    input(vl::EDITOR_DRIVER_PRESS, at.x, at.y);
    input(vl::EDITOR_DRIVER_MOVE, at.x, at.y + 20);
    input(vl::EDITOR_DRIVER_RELEASE, at.x, at.y + 20);
    const auto calls = calls_since(before);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 29);
    EXPECT_FLOAT_EQ(calls[0].second, 0.4f);
}

TEST_F(HostedParameterPage, TheCloseBoxClosesThePage) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    const vl::EditorDriverPages shown = pages();
    const ui::Point close{(shown.pages[0].close_box[0] + shown.pages[0].close_box[2]) / 2,
                          (shown.pages[0].close_box[1] + shown.pages[0].close_box[3]) / 2};
    const ui::Point inside{(shown.pages[0].box[0] + shown.pages[0].box[2]) / 2,
                           (shown.pages[0].box[1] + shown.pages[0].box[3]) / 2};
    input(vl::EDITOR_DRIVER_PRESS, close.x, close.y);
    input(vl::EDITOR_DRIVER_RELEASE, close.x, close.y);
    EXPECT_EQ(pages().count, 0);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_TRUE(editor().HostedPages().empty());
    // The panel shows again where the box stood; nothing was set on the plug-in.
    const ui::PixelSurface p = picture("closed");
    EXPECT_EQ(p.colour_at(inside.x, inside.y), kBackground);
    EXPECT_EQ(p.colour_at(close.x, close.y), kBackground);
    EXPECT_TRUE(params.set_calls.empty());
    // It opens again.
    ASSERT_EQ(panel_edit(kTitle), 1);
    EXPECT_EQ(pages().count, 1);
}

TEST_F(HostedParameterPage, EscapeClosesThePageThatHasTheKeys) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    input(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, vl::gui::keys::kEscape);
    EXPECT_EQ(pages().count, 0);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_TRUE(editor().HostedPages().empty());
    EXPECT_TRUE(params.set_calls.empty());
}

TEST_F(HostedParameterPage, AnEditorSmallerThanTheBoxHoldsItAll) {
    for (const auto& [width, height] : {std::pair{40, 12}, {90, 60}, {200, 30}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        if (effect != nullptr)
            dispatch(vl::PLUG_CLOSE);
        effect = nullptr;
        start(3, nullptr, width, height);
        ASSERT_EQ(panel_edit(kTitle), 1);
        // As tall as the editor, as wide as the page or the editor, all of it in view.
        const ui::Rect box = page_frame().BoxRect();
        EXPECT_EQ(box.top, 0);
        EXPECT_EQ(box.bottom, height);
        EXPECT_GE(box.left, 0);
        EXPECT_LE(box.right, width);
        EXPECT_EQ(box.width(),
                  std::min(width, std::max(box.width(), HostedPageFrame::kNarrowestPixels)));
        const ui::PixelSurface p = picture("small");
        EXPECT_EQ(p.colour_at(box.left + 3, 3), kCaption);
        input(vl::EDITOR_DRIVER_WHEEL, width / 2, height - 2, -120);
        input(vl::EDITOR_DRIVER_PRESS, width / 2, height - 2);
        input(vl::EDITOR_DRIVER_RELEASE, width / 2, height - 2);
        picture("small");
    }
}

TEST_F(HostedParameterPage, TheCaptionDragsTheBoxAcrossThePanel) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    const ui::Rect before = page_frame().BoxRect();
    const ui::Point grip{before.left + 30, before.top + 8};
    input(vl::EDITOR_DRIVER_PRESS, grip.x, grip.y);
    input(vl::EDITOR_DRIVER_MOVE, grip.x - 10, grip.y - 5);
    // Not past the editor's corner.
    input(vl::EDITOR_DRIVER_MOVE, grip.x - 1000, grip.y - 1000);
    input(vl::EDITOR_DRIVER_RELEASE, grip.x - 1000, grip.y - 1000);
    const ui::Rect after = page_frame().BoxRect();
    EXPECT_EQ(after.left, 0);
    EXPECT_EQ(after.top, 0);
    EXPECT_EQ(after.width(), before.width());
    EXPECT_EQ(after.height(), before.height());
    const ui::PixelSurface p = picture("dragged_box");
    EXPECT_EQ(p.colour_at(3, 3), kCaption);
    EXPECT_EQ(p.colour_at(before.right - 3, before.bottom - 3), kBackground);
}

TEST_F(HostedParameterPage, ASecondPanelEditOfThePluginSaysSoAndAnotherPluginGetsItsOwnPage) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    ASSERT_EQ(panel_edit(kTitle), 1);
    EXPECT_EQ(vl::MessageSink::instance().last(), "Can't open VST Panel twice");
    EXPECT_EQ(pages().count, 1);
    Ctl_VST_Plugin* other = add_module("Bass Unit", 2);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(panel_edit("Bass Unit"), 1);
    const vl::EditorDriverPages shown = pages();
    ASSERT_EQ(shown.count, 2);
    EXPECT_STREQ(shown.pages[1].title, "Bass Unit");
    // The later box stands lower and further right, its caption in view.
    EXPECT_GT(shown.pages[1].box[1], shown.pages[0].box[1]);
    const ui::PixelSurface p = picture("two");
    EXPECT_EQ(p.colour_at(shown.pages[1].box[0] + 3, shown.pages[1].box[1] + 3), kCaption);
    EXPECT_EQ(rows(page_frame(1)).size(), 3u);
    // A title no module has, and a module without a loaded plug-in, run nothing.
    EXPECT_EQ(panel_edit("Nobody"), 0);
}

TEST_F(HostedParameterPage, ClosingTheEditorClosesThePages) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_TRUE(editor().HostedPages().empty());
    // The plug-in's parameters have no listeners of the page left.
    for (const auto& parameter : module->PluginParameters())
        if (parameter != nullptr)
            parameter->notify_value_changed();
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    EXPECT_EQ(pages().count, 0);
    ASSERT_EQ(panel_edit(kTitle), 1);
    EXPECT_EQ(pages().count, 1);
}

TEST_F(HostedParameterPage, TheModuleRemovedWhileItsPageShowsTakesThePageWithIt) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    top()->RemoveChild(module);
    delete module;
    module = nullptr;
    // Painted and pressed at once, before any idle step: nothing of the page is left to reach.
    EXPECT_EQ(pages().count, 0);
    const ui::PixelSurface p = picture("removed");
    EXPECT_EQ(p.colour_at(kWidth / 2, kHeight / 2), kBackground);
    input(vl::EDITOR_DRIVER_PRESS, kWidth / 2, kHeight / 2);
    input(vl::EDITOR_DRIVER_RELEASE, kWidth / 2, kHeight / 2);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_TRUE(editor().HostedPages().empty());
}

TEST_F(HostedParameterPage, APluginLoadedAgainTakesTheOldPageAway) {
    start();
    ASSERT_EQ(panel_edit(kTitle), 1);
    params.count = 2;
    ASSERT_TRUE(module->LoadEntry(&params_entry, "params.so"));
    EXPECT_EQ(pages().count, 0);
    picture("reloaded");
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_TRUE(editor().HostedPages().empty());
    ASSERT_EQ(panel_edit(kTitle), 1);
    EXPECT_EQ(rows(page_frame()).size(), 3u);
}

}  // namespace

namespace {

// The test plug-in library, loaded as a host loads any plug-in: no editor, four parameters, one
// with a name longer than the convention and one with a label longer than its field.
TEST_F(HostedParameterPage, ALibraryPluginsPageListsItsParametersAsTheHostReadsThem) {
    start();
    const std::string path = built("tools/vl_test_effect.so");
    ASSERT_TRUE(fs::exists(path)) << path;
    ASSERT_TRUE(module->LoadDll(path));
    ASSERT_EQ(module->Wrapper().Flags() & vl::EFFECT_HAS_EDITOR, 0);
    ASSERT_EQ(panel_edit(kTitle), 1);
    const std::vector<Row> listed = rows(page_frame());
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[1].name, "Gain");
    // Names are cut at 20 characters, labels at 39.
    EXPECT_EQ(listed[2].name, "Parameter name of ex");
    EXPECT_EQ(listed[3].name, "Mode");
    EXPECT_EQ(listed[4].name, "Host Block");
    EXPECT_EQ(listed[1].readout->Text(), "0.500");
    const ui::PixelSurface p = picture("library");
    const ui::Rect box = page_frame().BoxRect();
    EXPECT_TRUE(box.contains(centre(on_surface(*listed[4].knob))));
    EXPECT_LE(box.right, kWidth);
    // A drag on "Gain" reaches the plug-in, which shows the value it now holds.
    const ui::Point at = centre(on_surface(*listed[1].knob));
    EXPECT_EQ(p.colour_at(at.x, at.y), knob_frame_colour(5));
    input(vl::EDITOR_DRIVER_PRESS, at.x, at.y);
    input(vl::EDITOR_DRIVER_MOVE, at.x, at.y - 30);
    input(vl::EDITOR_DRIVER_RELEASE, at.x, at.y - 30);
    EXPECT_FLOAT_EQ(module->Wrapper().GetParameter(0), 0.65f);
    EXPECT_EQ(listed[1].readout->Text(), "0.650");
    EXPECT_FLOAT_EQ(module->Wrapper().GetParameter(1), 0.5f);
}

// In a host's X11 window the page shows as the headless surface holds it, and the server's
// pointer drags its knobs and presses its close box.
TEST_F(HostedParameterPage, InAHostsWindowThePageShowsAndTakesTheServersPointer) {
    REQUIRE_XVFB();
    std::string error;
    host = vl::x11::X11HostWindow::Open(test_x11::XvfbServer::instance().name(), kWidth, kHeight,
                                        error);
    ASSERT_NE(host, nullptr) << error;
    if (!host->can_inject())
        GTEST_SKIP() << "the X server cannot take injected input";
    start(3, host->window_pointer());
    ASSERT_EQ(panel_edit(kTitle), 1);
    auto idle = [&] {
        for (int i = 0; i < 5; ++i) {
            host->Sync();
            dispatch(vl::PLUG_EDIT_IDLE);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        host->Sync();
    };
    idle();
    const std::optional<ui::PixelSurface> grabbed = host->Grab();
    ASSERT_TRUE(grabbed.has_value());
    const ui::PixelSurface expected = picture("x11");
    const ui::Rect box = page_frame().BoxRect();
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            ASSERT_EQ(grabbed->colour_at(x, y), expected.colour_at(x, y)) << x << "," << y;

    const ui::Point at = centre(on_surface(*rows(page_frame())[1].knob));
    const size_t before = params.set_calls.size();
    host->Press(at.x, at.y);
    idle();
    host->MoveTo(at.x, at.y - 20);
    idle();
    host->Release(at.x, at.y - 20);
    idle();
    ASSERT_FALSE(params.set_calls.size() == before);
    EXPECT_EQ(params.set_calls.back().first, 0);
    EXPECT_FLOAT_EQ(params.set_calls.back().second, 0.6f);

    const ui::Point close = centre(page_frame().CloseBoxRect());
    host->Click(close.x, close.y);
    idle();
    EXPECT_TRUE(editor().HostedPages().empty());
}

}  // namespace
