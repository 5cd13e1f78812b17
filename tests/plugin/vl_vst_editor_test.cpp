// The plug-in's editor through the dispatcher alone: its flag and rectangle from the project's
// panel size, a panel that shows the skin's background tiled, input injected through the test
// driver reaching the panel, and open and close repeated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "document/container.h"
#include "document/notifiable.h"
#include "document/notification_codes.h"
#include "document/panel_box2.h"
#include "document/panel_dialog_hooks.h"
#include "document/skin_info.h"
#include "gui/dialogs/dlg_patch_mgr.h"
#include "gui/dialogs/editor_dialogs.h"
#include "gui/program_row/patch_sel_decorator.h"
#include "gui/program_row/program_row_button.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "gui/widgets/my_edit.h"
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

// What the plug-in asked of the host, in order.
std::vector<int32_t> host_opcodes;

intptr_t quiet_host(vl::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    host_opcodes.push_back(opcode);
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
    // Without a "Patch Select" the panel fills the editor; with one the program row stands
    // above it.
    void start(int32_t panel_width, int32_t panel_height, bool controls = false,
               const StoredSkinList* skins = nullptr, bool patch_select = true) {
        auto services = make_test_services();
        const std::unique_ptr<CContainer> root = make_project_root(
            {.patch_select = patch_select, .controls = controls}, services->Registry());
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
        start(c.width, c.height, false, nullptr, false);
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
    start(40, 20, false, nullptr, false);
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
    start(24, 12, false, &skins, false);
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

// A panel group of the project shows on the panel: its frame is laid from the skin's "lines"
// picture (a red 21 x 21 frame of corners, a blue horizontal strip, a green vertical one).
TEST_F(PluginEditor, APanelGroupOfTheProjectDrawsItsFrameFromTheSkinsLines) {
    auto word = [](uint32_t r, uint32_t g, uint32_t b) { return r << 8 | g << 16 | b << 24; };
    StoredSkinList skins;
    auto skin = std::make_unique<SkinInfo>("default");
    auto background = std::make_unique<CAnimBitmap>();
    background->SetPicture("background", 8, 8, std::vector<uint32_t>(64, word(0, 200, 0)), false);
    skin->AddPicture(std::move(background));
    std::vector<uint32_t> lines_words;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            lines_words.push_back(x >= 21   ? word(0, 150, 0)
                                  : y >= 21 ? word(0, 0, 100)
                                            : word(200, 0, 0));
    auto lines = std::make_unique<CAnimBitmap>();
    lines->SetPicture("lines", 24, 24, std::move(lines_words), false);
    lines->frame_width = 21;
    lines->frame_height = 21;
    lines->segment_count = 5;
    skin->AddPicture(std::move(lines));
    skins.Add(std::move(skin));
    start(200, 120, false, &skins, false);
    auto group = std::make_unique<CPanelBox2>();
    group->SetTitle("");
    group->SetRect(128, DocRect{10, 10, 150, 100});
    top()->AddChild(std::move(group));
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    dispatch(vl::PLUG_EDIT_IDLE);
    const std::string png = scratch.Path("panel_group.png");
    ASSERT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex,
                       vl::EDITOR_DRIVER_WRITE_PNG, const_cast<char*>(png.c_str())),
              1);
    const std::optional<vl::ui::PixelSurface> picture = vl::ui::read_png(png);
    ASSERT_TRUE(picture.has_value());
    // The sides 3 pixels wide at x 11 and 146, the bottom line 3 pixels high from y 96.
    EXPECT_EQ(picture->colour_at(11, 55), vl::ui::rgb(0, 150, 0));
    EXPECT_EQ(picture->colour_at(148, 55), vl::ui::rgb(0, 150, 0));
    EXPECT_EQ(picture->colour_at(80, 97), vl::ui::rgb(0, 0, 100));
    EXPECT_EQ(picture->colour_at(140, 97), vl::ui::rgb(200, 0, 0));
    EXPECT_EQ(picture->colour_at(80, 55), vl::ui::rgb(0, 200, 0));
    EXPECT_EQ(picture->colour_at(5, 5), vl::ui::rgb(0, 200, 0));
}

TEST_F(PluginEditor, InputThroughTheDriverReachesThePanel) {
    start(64, 48, false, nullptr, false);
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

// The program row of a project with a "Patch Select": the next-program arrow and a choice from
// the program list change the host's program, and the host is told to read it again.
TEST_F(PluginEditor, TheProgramRowChangesTheHostsProgram) {
    start(300, 120);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    auto* decorator = dynamic_cast<CPatchSelDecorator*>(editor().view().Child());
    ASSERT_NE(decorator, nullptr);
    ASSERT_NE(editor().panel(), nullptr);
    const vl::ui::Rect next = decorator->RowWidgets()[1]->GetRect();
    EXPECT_EQ(dynamic_cast<ProgramRowButton*>(decorator->RowWidgets()[1])->Caption(), ">");
    EXPECT_EQ(editor().panel()->GetRect().top, decorator->FlowRow(300).bottom);
    host_opcodes.clear();
    drive(vl::EDITOR_DRIVER_PRESS, (next.left + next.right) / 2, (next.top + next.bottom) / 2);
    drive(vl::EDITOR_DRIVER_RELEASE, (next.left + next.right) / 2, (next.top + next.bottom) / 2);
    EXPECT_EQ(top()->CurrentProgram(), 1);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(std::count(host_opcodes.begin(), host_opcodes.end(), vl::HOST_UPDATE_DISPLAY), 1);
    EXPECT_EQ(dispatch(vl::PLUG_GET_PROGRAM), 1);
    // The program list's choice goes the same way.
    const vl::ui::Rect list = decorator->RowWidgets()[3]->GetRect();
    drive(vl::EDITOR_DRIVER_PRESS, list.left + 3, list.top + 3);
    drive(vl::EDITOR_DRIVER_RELEASE, list.left + 3, list.top + 3);
    ASSERT_TRUE(editor().view().Menu().has_value());
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_CHOOSE, 0, 0, 0, 34927 + 5), 1);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(dispatch(vl::PLUG_GET_PROGRAM), 5);
    EXPECT_EQ(top()->CurrentProgram(), 5);
    EXPECT_EQ(std::count(host_opcodes.begin(), host_opcodes.end(), vl::HOST_UPDATE_DISPLAY), 2);
    // The host's own choice is not reported back to it.
    dispatch(vl::PLUG_SET_PROGRAM, 0, 2);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(std::count(host_opcodes.begin(), host_opcodes.end(), vl::HOST_UPDATE_DISPLAY), 2);
    EXPECT_EQ(top()->CurrentProgram(), 2);
}

// The program row stands above the panel and the editor grows by its lines, so the panel keeps
// the size it was designed at and nothing of it is cut: one line at 300 pixels, more when the
// row wraps at a narrow panel.
TEST_F(PluginEditor, TheProgramRowAddsItsLinesToTheEditorsRectangle) {
    for (const int32_t width : {300, 60}) {
        start(width, 120);
        vl::ERect* rect = nullptr;
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_GET_RECT, 0, 0, &rect), 1);
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
        auto* decorator = dynamic_cast<CPatchSelDecorator*>(editor().view().Child());
        ASSERT_NE(decorator, nullptr);
        const int row = decorator->FlowRow(width).bottom;
        EXPECT_GE(row, width == 300 ? 1 : CPatchSelDecorator::kLineHeight + 1) << width;
        EXPECT_LE(row, width == 300 ? CPatchSelDecorator::kLineHeight : 1000) << width;
        EXPECT_EQ(rect->right, width);
        EXPECT_EQ(rect->bottom, 120 + row) << width;
        ASSERT_NE(editor().panel(), nullptr);
        EXPECT_EQ(editor().panel()->GetRect().top, row);
        EXPECT_EQ(editor().panel()->GetRect().height(), 120) << width;
        dispatch(vl::PLUG_CLOSE);
        effect = nullptr;
    }
}

// " COPY" opens the program copy dialog over the panel and the driver call returns at once;
// the range typed into it is filled with copies of the current program, which the host then
// lists by their new names.
TEST_F(PluginEditor, TheProgramRowsCopyOpensTheProgramCopyDialogOverThePanel) {
    start(400, 260);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    dispatch(vl::PLUG_SET_PROGRAM, 0, 2);
    top()->SetProgramNameAt(2, "Lead");
    auto* decorator = dynamic_cast<CPatchSelDecorator*>(editor().view().Child());
    ASSERT_NE(decorator, nullptr);
    const vl::ui::Rect copy = decorator->RowWidgets().back()->GetRect();
    drive(vl::EDITOR_DRIVER_PRESS, copy.left + 4, copy.top + 4);
    EXPECT_EQ(drive(vl::EDITOR_DRIVER_RELEASE, copy.left + 4, copy.top + 4), 1);
    auto* dialog = dynamic_cast<vl::gui::dlg_patch_mgr*>(editor().dialogs()->Shown());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Caption(), "Patch Copy");
    // The last field (the range's end, program 5 counted from 1): typed into through the driver.
    const vl::ui::Rect last = dialog->ControlRect(vl::gui::dlg_patch_mgr::kIdLast);
    drive(vl::EDITOR_DRIVER_PRESS, last.left + 3, last.top + 3);
    drive(vl::EDITOR_DRIVER_RELEASE, last.left + 3, last.top + 3);
    drive(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, 0, 35);  // End
    drive(vl::EDITOR_DRIVER_CHAR, 0, 0, 0, 8);       // backspace
    drive(vl::EDITOR_DRIVER_CHAR, 0, 0, 0, '5');
    EXPECT_EQ(dialog->Edit(vl::gui::dlg_patch_mgr::kIdLast)->WindowText(), "5");
    const std::string sixth = top()->ProgramName(5);
    drive(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, 0, 13);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(editor().dialogs()->Shown(), nullptr);
    std::vector<std::string> names;
    for (int program = 2; program <= 5; ++program) {
        char text[64] = {};
        dispatch(vl::PLUG_GET_PROGRAM_NAME_INDEXED, program, 0, text);
        names.push_back(text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Lead", "(Copy 1) Lead", "(Copy 2) Lead", sixth}));
    // Closing the editor takes its dialogs away with it.
    drive(vl::EDITOR_DRIVER_PRESS, copy.left + 4, copy.top + 4);
    drive(vl::EDITOR_DRIVER_RELEASE, copy.left + 4, copy.top + 4);
    EXPECT_NE(editor().dialogs()->Shown(), nullptr);
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_EQ(PanelDialogHooks::installed(), nullptr);
}

TEST_F(PluginEditor, TheContextMenuOffersAboutAndRunsItOnThePanel) {
    start(64, 48, false, nullptr, false);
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
    ASSERT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, vl::EDITOR_DRIVER_OVERLAYS,
                       &shown),
              1);
    EXPECT_EQ(shown.about_open, 1);
    EXPECT_STREQ(shown.text, "A patch made for the editor's tests");
    drive(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, 0, '\r');
    dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, vl::EDITOR_DRIVER_OVERLAYS, &shown);
    EXPECT_EQ(shown.about_open, 0);
    // A right click in the middle of a press that holds the capture shows no menu: the
    // locked panel does not capture, so the menu opens again here.
    drive(vl::EDITOR_DRIVER_CONTEXT, 20, 20);
    EXPECT_TRUE(editor().view().Menu().has_value());
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_EQ(CVisualOb::contextObject, nullptr);
}

TEST_F(PluginEditor, TheDriverMovesTheClockTheDoublePressIsTimedBy) {
    start(64, 48, false, nullptr, false);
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

// Two instances' editors: messages and dialogs go to the editor opened last of those open, and
// back to the one opened before it when that one closes, whichever closes first.
TEST_F(PluginEditor, WithTwoEditorsOpenTheOneLeftOpenKeepsShowingTheMessages) {
    start(400, 300);
    vl::AEffect* first = effect;
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    start(400, 300);
    vl::AEffect* second = effect;
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    auto shows = [&](vl::AEffect* instance, const char* text) {
        effect = instance;
        vl::post_message(text);
        dispatch(vl::PLUG_EDIT_IDLE);
        vl::EditorDriverOverlays shown;
        dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, vl::EDITOR_DRIVER_OVERLAYS,
                 &shown);
        const bool showing = shown.notice_open == 1 && std::string(shown.text) == text;
        if (shown.notice_open == 1)
            drive(vl::EDITOR_DRIVER_KEY_DOWN, 0, 0, 0, '\r');
        return showing;
    };
    EXPECT_TRUE(shows(second, "to the last opened"));
    effect = first;
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_TRUE(shows(second, "after the first closed"));
    effect = first;
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    EXPECT_TRUE(shows(first, "to the first, opened again"));
    EXPECT_FALSE(shows(second, "not to the second meanwhile"));
    effect = first;
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_TRUE(shows(second, "back to the second"));
    EXPECT_NE(PanelDialogHooks::installed(), nullptr);
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_EQ(PanelDialogHooks::installed(), nullptr);
    vl::post_message("none open");
    EXPECT_EQ(vl::MessageSink::instance().last(), "none open");
    dispatch(vl::PLUG_CLOSE);
    effect = first;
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
