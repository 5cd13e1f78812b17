// The plug-in's editor through the dispatcher alone: its flag and rectangle from the project's
// panel size, a panel that shows the skin's background tiled, input injected through the test
// driver reaching the panel, and open and close repeated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "document/container.h"
#include "document/notifiable.h"
#include "document/notification_codes.h"
#include "document/skin_info.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/ui/png_file.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "plugin/document_engine_builder.h"
#include "plugin/editor/editor_driver.h"
#include "plugin/editor/vl_vst_editor.h"
#include "plugin/project_header.h"
#include "plugin/shell_container.h"
#include "plugin/vl_vst.h"
#include "tests/plugin/plugin_test_support.h"

namespace {

using namespace plugin_test;
namespace fs = std::filesystem;

intptr_t quiet_host(vl::AEffect*, int32_t, int32_t, intptr_t, void*, float) {
    return 0;
}

void put_u32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A 24-bit picture, bottom-up rows padded to four bytes.
void write_bmp(const fs::path& path, int w, int h, uint32_t (*colour_at)(int x, int y)) {
    const int row = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b{'B', 'M'};
    put_u32(b, uint32_t(54 + row * h));
    put_u32(b, 0);
    put_u32(b, 54);
    put_u32(b, 40);
    put_u32(b, uint32_t(w));
    put_u32(b, uint32_t(h));
    b.push_back(1), b.push_back(0), b.push_back(24), b.push_back(0);
    for (int i = 0; i < 6; ++i)
        put_u32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour_at(x, y);  // 0xRRGGBB
            b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
        }
        b.resize(b.size() + size_t(row - w * 3), 0);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// 16 x 16: red on the left half, blue on the right, a white dot at the top-left.
uint32_t background_colour(int x, int y) {
    if (x == 0 && y == 0)
        return 0xFFFFFF;
    return x < 8 ? 0xFF0000 : 0x0000FF;
}

class PluginEditor : public ::testing::Test {
protected:
    void SetUp() override {
        vl::MessageSink::instance().set_echo(false);
        previous_folder_ = fs::current_path();
        // The plug-in's skins lie in the host's current folder.
        fs::create_directories(scratch.Path("default"));
        write_bmp(scratch.Path("default/background.bmp"), 16, 16, background_colour);
        fs::current_path(scratch.path());
    }
    void TearDown() override {
        if (effect != nullptr)
            dispatch(vl::PLUG_CLOSE);
        fs::current_path(previous_folder_);
        vl::MessageSink::instance().set_echo(true);
    }
    void start(int32_t panel_width, int32_t panel_height, bool controls = false,
               const StoredSkinList* skins = nullptr) {
        auto services = make_test_services();
        const std::unique_ptr<CContainer> root =
            make_project_root({.controls = controls}, services->Registry());
        ProjectSettings settings = make_settings();
        settings.panel_width = panel_width;
        settings.panel_height = panel_height;
        settings.about_text = "A patch made for the editor's tests";
        settings.skins_stored = skins != nullptr ? 1 : 0;
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&services->Registry());
        ProjectHeader::Write(ar, settings, vl::Archive::kCurrentFileVersion, {}, skins);
        ar.write_object(root.get());
        write_bytes(scratch.Path("Test.dat"), ar.take_bytes());
        VlVstSetup setup;
        setup.services = make_test_services(scratch.path() + "/", scratch.Path("Test.so"));
        setup.builder = std::make_unique<DocumentEngineBuilder>();
        setup.module_path = scratch.Path("Test.so");
        setup.make_editor = make_vl_vst_editor;
        vl::AudioEffect* made = make_vl_vst(&quiet_host, std::move(setup));
        ASSERT_NE(made, nullptr);
        plugin = static_cast<VlVst*>(made);
        effect = made->getAeffect();
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.f);
    }
    intptr_t drive(vl::EditorDriverCommand command, int x, int y, int flags = 0, int code = 0) {
        vl::EditorDriverInput input{x, y, flags, code};
        return dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, command, &input);
    }
    vl_vst_editor& editor() { return *dynamic_cast<vl_vst_editor*>(plugin->getEditor()); }
    CContainer* top() {
        return dynamic_cast<CContainer*>(&plugin->TopContainer()->DocumentObject());
    }

    Scratch scratch;
    fs::path previous_folder_;
    VlVst* plugin = nullptr;
    vl::AEffect* effect = nullptr;
};

TEST_F(PluginEditor, TheRectangleIsThePanelSizeCutTo16Bits) {
    struct Case {
        int32_t width, height;
        int16_t right, bottom;
    };
    for (const Case c : {Case{64, 48, 64, 48}, Case{0, 0, 0, 0}, Case{70000, 20, 4464, 20}}) {
        start(c.width, c.height);
        EXPECT_NE(effect->flags & 1, 0);
        vl::ERect* rect = nullptr;
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_GET_RECT, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->right, c.right) << c.width;
        EXPECT_EQ(rect->bottom, c.bottom);
        dispatch(vl::PLUG_CLOSE);
        effect = nullptr;
    }
}

TEST_F(PluginEditor, ThePanelShowsTheSkinBackgroundTiledOverItsArea) {
    start(40, 20);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    dispatch(vl::PLUG_EDIT_IDLE);
    const std::string png = scratch.Path("panel.png");
    ASSERT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex,
                       vl::EDITOR_DRIVER_WRITE_PNG, const_cast<char*>(png.c_str())),
              1);
    const std::optional<vl::ui::PixelSurface> picture = vl::ui::read_png(png);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width(), 40);
    ASSERT_EQ(picture->height(), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const vl::ui::ColourRef expected = x % 16 == 0 && y % 16 == 0
                                                   ? vl::ui::rgb(255, 255, 255)
                                               : x % 16 < 8 ? vl::ui::rgb(255, 0, 0)
                                                            : vl::ui::rgb(0, 0, 255);
            ASSERT_EQ(picture->colour_at(x, y), expected) << x << "," << y;
        }
}

// The project is read when the plug-in starts, before any editor: its archived skin still
// reaches the panel, ahead of the picture of the same name on disk.
TEST_F(PluginEditor, TheProjectsArchivedSkinDrawsThePanelAheadOfTheDisk) {
    StoredSkinList skins;
    auto skin = std::make_unique<SkinInfo>("default");
    auto background = std::make_unique<CAnimBitmap>();
    constexpr uint32_t kGreenWord = 200u << 16;  // r in bits 8-15, g in 16-23, b in 24-31
    background->SetPicture("background", 8, 8, std::vector<uint32_t>(64, kGreenWord), false);
    skin->AddPicture(std::move(background));
    skins.Add(std::move(skin));
    start(24, 12, false, &skins);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    dispatch(vl::PLUG_EDIT_IDLE);
    const std::string png = scratch.Path("archived.png");
    ASSERT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex,
                       vl::EDITOR_DRIVER_WRITE_PNG, const_cast<char*>(png.c_str())),
              1);
    const std::optional<vl::ui::PixelSurface> picture = vl::ui::read_png(png);
    ASSERT_TRUE(picture.has_value());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(picture->colour_at(x, y), vl::ui::rgb(0, 200, 0)) << x << "," << y;
    dispatch(vl::PLUG_EDIT_CLOSE);
    // A second editor of the same plug-in adds no second copy of the skin.
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    EXPECT_EQ(vl::gui::SkinManager::instance()->skin_names().size(), 1u);
}

TEST_F(PluginEditor, InputThroughTheDriverReachesThePanel) {
    start(64, 48);
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_PRESS, 5, 5), 0);  // nothing while closed
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    ASSERT_FALSE(top()->IsSelected());
    // The plug-in's panel is locked: a press selects the shown container, a second one
    // within 200 ms asks for the about box.
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_PRESS, 5, 5), 1);
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_RELEASE, 5, 5), 1);
    EXPECT_TRUE(top()->IsSelected());
    EXPECT_EQ(editor().panel()->AboutRequests(), 0);
    drive(vl::EDITOR_DRIVER_PRESS, 6, 6);
    EXPECT_EQ(editor().panel()->AboutRequests(), 1);
    EXPECT_EQ(CVisualOb::focusObject, editor().panel());
}

TEST_F(PluginEditor, TheContextMenuOffersAboutAndRunsItOnThePanel) {
    start(64, 48);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_CHOOSE, 0, 0, 0, 34923), 0);  // no menu open
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_CONTEXT, 20, 20), 1);
    ASSERT_TRUE(editor().view().Menu().has_value());
    const auto& items = editor().view().Menu()->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, 34923);
    EXPECT_EQ(items[0].text, "About...");
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_CHOOSE, 0, 0, 0, 34924), 0);  // not an item of it
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_CHOOSE, 0, 0, 0, 34923), 1);
    EXPECT_EQ(editor().panel()->AboutRequests(), 1);
    EXPECT_FALSE(editor().view().Menu().has_value());
    EXPECT_EQ(CVisualOb::contextObject, nullptr);
    // The about box is open over the panel and takes the keys: Enter closes it.
    vl::EditorDriverOverlays shown;
    ASSERT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex,
                       vl::EDITOR_DRIVER_OVERLAYS, &shown),
              1);
    EXPECT_EQ(shown.about_open, 1);
    EXPECT_STREQ(shown.text, "A patch made for the editor's tests");
    drive(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, 0, '\r');
    dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, vl::EDITOR_DRIVER_OVERLAYS,
             &shown);
    EXPECT_EQ(shown.about_open, 0);
    // A right click in the middle of a press that holds the capture shows no menu: the
    // locked panel does not capture, so the menu opens again here.
    drive(vl::EDITOR_DRIVER_CONTEXT, 20, 20);
    EXPECT_TRUE(editor().view().Menu().has_value());
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_EQ(CVisualOb::contextObject, nullptr);
}

TEST_F(PluginEditor, TheDriverMovesTheClockTheDoublePressIsTimedBy) {
    start(64, 48);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    drive(vl::EDITOR_DRIVER_PRESS, 5, 5);
    drive(vl::EDITOR_DRIVER_RELEASE, 5, 5);
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_ADVANCE_CLOCK, 0, 0, 0, 300), 1);
    drive(vl::EDITOR_DRIVER_PRESS, 5, 5);
    drive(vl::EDITOR_DRIVER_RELEASE, 5, 5);
    EXPECT_EQ(editor().panel()->AboutRequests(), 0);
    drive(vl::EDITOR_DRIVER_PRESS, 5, 5);
    EXPECT_EQ(editor().panel()->AboutRequests(), 1);
    // The clock never goes back.
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_ADVANCE_CLOCK, 0, 0, 0, -5), 0);
}

TEST_F(PluginEditor, AMessageForTheUserIsShownInTheOpenEditorAtTheNextIdleCall) {
    start(400, 300);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    vl::MessageSink::instance().set_echo(false);
    vl::post_message("Can't load file: missing.wav");
    vl::EditorDriverOverlays shown;
    dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, vl::EDITOR_DRIVER_OVERLAYS, &shown);
    EXPECT_EQ(shown.notice_open, 0);
    dispatch(vl::PLUG_EDIT_IDLE);
    dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, vl::EDITOR_DRIVER_OVERLAYS, &shown);
    EXPECT_EQ(shown.notice_open, 1);
    EXPECT_STREQ(shown.text, "Can't load file: missing.wav");
    drive(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, 0, '\r');
    dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, vl::EDITOR_DRIVER_OVERLAYS, &shown);
    EXPECT_EQ(shown.notice_open, 0);
    // Once the editor is closed messages are only logged and kept.
    dispatch(vl::PLUG_EDIT_CLOSE);
    vl::post_message("After close");
    EXPECT_EQ(vl::MessageSink::instance().last(), "After close");
    vl::MessageSink::instance().set_echo(true);
}

TEST_F(PluginEditor, OpenAndCloseRepeatAndTheIdleStepFollowsTheEditor) {
    start(64, 48);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
        EXPECT_TRUE(editor().is_view_open());
        ASSERT_NE(editor().panel(), nullptr);
        drive(vl::EDITOR_DRIVER_PRESS, 10, 10);  // closed in the middle of a gesture
        dispatch(vl::PLUG_EDIT_IDLE);
        dispatch(vl::PLUG_EDIT_CLOSE);
        EXPECT_FALSE(editor().is_view_open());
        EXPECT_EQ(editor().panel(), nullptr);
        EXPECT_EQ(CVisualOb::GetCaptureOwner(), nullptr);
        EXPECT_EQ(CVisualOb::focusObject, nullptr);
    }
    // Closing twice and idling while closed are harmless.
    dispatch(vl::PLUG_EDIT_CLOSE);
    dispatch(vl::PLUG_EDIT_IDLE);
    // The plug-in is closed with its editor still open.
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
}

// Stands where a panel widget stands in a parameter's listeners: records the value changes and
// the thread they came on.
struct ValueWatcher : Notifiable {
    void OnNotify(Notifier*, int32_t code, intptr_t) override {
        if (code == NC_VALUE_CHANGED)
            threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id> threads;
};

TEST_F(PluginEditor, HostValuesFromAnotherThreadReachThePanelOnlyInTheGuiThreadsIdle) {
    start(64, 48, true);
    CUG* cutoff = child_named(*top(), "Cutoff frequency of the big ladder filter");
    ASSERT_NE(cutoff, nullptr);
    int32_t index = -1;
    for (size_t i = 0; i < plugin->Bindings().size(); ++i)
        if (dynamic_cast<CUG*>(plugin->Bindings()[i]->parameter()) == cutoff)
            index = int32_t(i);
    ASSERT_GE(index, 0);
    ValueWatcher watcher;
    cutoff->AddListener(&watcher);
    const std::thread::id gui = std::this_thread::get_id();
    auto set_from_automation_thread = [&](float value) {
        std::thread([&] { effect->setParameter(effect, index, value); }).join();
    };

    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    set_from_automation_thread(0.9f);
    EXPECT_TRUE(watcher.threads.empty());
    dispatch(vl::PLUG_IDLE);  // the editor's idle runs the step while it is open
    EXPECT_TRUE(watcher.threads.empty());
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(watcher.threads, std::vector<std::thread::id>{gui});

    dispatch(vl::PLUG_EDIT_CLOSE);
    set_from_automation_thread(0.1f);
    dispatch(vl::PLUG_EDIT_IDLE);  // closed: nothing runs here
    EXPECT_EQ(watcher.threads.size(), 1u);
    dispatch(vl::PLUG_IDLE);
    EXPECT_EQ(watcher.threads, (std::vector<std::thread::id>{gui, gui}));
    cutoff->RemoveListener(&watcher);
}

}  // namespace
