// The command-line host's editor mode on the tests' own X server: the plug-in library with a
// project beside it shows, in the window vlhost grabs, exactly the panel the headless editor
// draws; a Debian-packaged plug-in's editor opens sized from its rectangle, shows its face and
// takes a click; and the mode fails clearly where there is nothing to show.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "hosting/offline_renderer.h"
#include "platform/message_sink.h"
#include "platform/ui/png_file.h"
#include "platform/vst2/opcodes.h"
#include "plugin/document_engine_builder.h"
#include "plugin/editor/editor_driver.h"
#include "plugin/editor/vl_vst_editor.h"
#include "plugin/vl_vst.h"
#include "tests/plugin/editor_test_project.h"
#include "tests/plugin/plugin_test_support.h"
#include "tests/support/xvfb_server.h"

namespace {

using namespace plugin_test;
namespace fs = std::filesystem;

constexpr const char* kDebianPlugin = "/usr/lib/vst/3BandEQ-vst.so";

std::string vlhost_with_display() {
    return "DISPLAY=" + test_x11::XvfbServer::instance().name() + " " + built("tools/vlhost");
}

// The panel the editor draws with no window behind it, from the project file.
vl::ui::PixelSurface headless_panel(const Scratch& scratch, const std::string& project) {
    fs::copy_file(project, scratch.Path("Headless.dat"));
    vl::AudioEffect* made = make_plugin_with_editor(scratch, "Headless");
    EXPECT_NE(made, nullptr);
    if (made == nullptr)
        return {};
    vl::AEffect* effect = made->getAeffect();
    EXPECT_EQ(effect->dispatcher(effect, vl::PLUG_EDIT_OPEN, 0, 0, nullptr, 0), 1);
    effect->dispatcher(effect, vl::PLUG_EDIT_IDLE, 0, 0, nullptr, 0);
    const std::string png = scratch.Path("headless.png");
    EXPECT_EQ(effect->dispatcher(effect, vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex,
                                 vl::EDITOR_DRIVER_WRITE_PNG, const_cast<char*>(png.c_str()), 0),
              1);
    effect->dispatcher(effect, vl::PLUG_CLOSE, 0, 0, nullptr, 0);
    std::optional<vl::ui::PixelSurface> picture = vl::ui::read_png(png);
    return picture ? std::move(*picture) : vl::ui::PixelSurface();
}

TEST(VlhostEditorMode, TheGrabbedWindowOfAProjectEqualsItsHeadlessPanel) {
    REQUIRE_XVFB();
    vl::MessageSink::instance().set_echo(false);
    Scratch scratch;
    // A bare copy of the plug-in library with the project beside it.
    fs::copy_file(built("plugin/velostrum_vst.so"), scratch.Path("Grab.so"));
    write_bytes(scratch.Path("Grab.dat"), gradient_panel_project(90, 50));
    std::string output;
    const std::string grabbed_png = scratch.Path("grabbed.png");
    ASSERT_EQ(run_program(vlhost_with_display() + " " + scratch.Path("Grab.so") +
                              " --editor --idle 5 --grab " + grabbed_png,
                          &output),
              0)
        << output;
    EXPECT_NE(output.find("editor: 90 x 50"), std::string::npos) << output;
    const std::optional<vl::ui::PixelSurface> grabbed = vl::ui::read_png(grabbed_png);
    ASSERT_TRUE(grabbed.has_value());
    const vl::ui::PixelSurface expected = headless_panel(scratch, scratch.Path("Grab.dat"));
    ASSERT_EQ(grabbed->width(), 90);
    ASSERT_EQ(grabbed->height(), 50);
    ASSERT_EQ(expected.width(), 90);
    ASSERT_EQ(expected.height(), 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 90; ++x) {
            ASSERT_EQ(grabbed->colour_at(x, y), expected.colour_at(x, y)) << x << "," << y;
            ASSERT_EQ(expected.colour_at(x, y), gradient_background_at(x % 16, y % 16));
        }
    vl::MessageSink::instance().set_echo(true);
}

TEST(VlhostEditorMode, ADebianPluginsEditorOpensSizedFromItsRectangleAndTakesAClick) {
    REQUIRE_XVFB();
    ASSERT_TRUE(fs::exists(kDebianPlugin)) << "dpf-plugins-vst is not installed";
    vl::OfflineRenderer renderer(44100, 512);
    ASSERT_EQ(renderer.Load(kDebianPlugin), 0);
    const vl::VstEditorRect rect = renderer.Plugin().GetEditorRect();
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);
    Scratch scratch;
    const std::string png = scratch.Path("eq.png");
    std::string output;
    // A click on the "Low" slider's track above its handle moves the slider there. The GL driver
    // that the plug-in's editor loads is unloaded with it, and what it keeps is then reported as
    // leaks of unknown code by a sanitizer build: leaks are not looked for in this run.
    ASSERT_EQ(run_program("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " + vlhost_with_display() +
                              " " + kDebianPlugin +
                              " --editor --list-params --idle 50 --click 78,75 --grab " + png,
                          &output),
              0)
        << output;
    EXPECT_NE(output.find("editor: " + std::to_string(width) + " x " + std::to_string(height)),
              std::string::npos)
        << output;
    const std::optional<vl::ui::PixelSurface> picture = vl::ui::read_png(png);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width(), width);
    EXPECT_EQ(picture->height(), height);
    // Its face, not an empty window: many colours, light lettering and scales on a dark ground.
    std::set<vl::ui::ColourRef> colours;
    int light = 0, dark = 0;
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
            const vl::ui::ColourRef c = picture->colour_at(x, y);
            colours.insert(c);
            const int level = (vl::ui::red_of(c) + vl::ui::green_of(c) + vl::ui::blue_of(c)) / 3;
            light += level >= 128;
            dark += level < 64;
        }
    EXPECT_GT(colours.size(), 200u);
    EXPECT_GT(light, 1000);
    EXPECT_GT(dark, width * height / 2);
    const size_t after = output.find("after the editor:");
    ASSERT_NE(after, std::string::npos) << output;
    EXPECT_NE(output.find("param 0: Low = 0.500000"), std::string::npos) << output;
    EXPECT_EQ(output.find("param 0: Low = 0.500000", after), std::string::npos) << output;
}

TEST(VlhostEditorMode, ThereIsNothingToShowWithoutADisplayOrAnEditor) {
    // No display at all.
    std::string output;
    EXPECT_EQ(run_program("DISPLAY=:9999 " + built("tools/vlhost") + " " + kDebianPlugin +
                              " --editor --idle 1",
                          &output),
              4)
        << output;
    EXPECT_NE(output.find("cannot connect to the X display"), std::string::npos) << output;
    // Actions without the editor are a usage error.
    EXPECT_EQ(run_program(built("tools/vlhost") + " " + kDebianPlugin + " --click 1,1", &output),
              1);
    EXPECT_NE(output.find("need --editor"), std::string::npos) << output;
    REQUIRE_XVFB();
    // A plug-in without an editor.
    EXPECT_EQ(run_program(vlhost_with_display() + " " + built("tools/vl_test_effect.so") +
                              " --editor --idle 1",
                          &output),
              4)
        << output;
    EXPECT_NE(output.find("the plug-in has no editor"), std::string::npos) << output;
}

}  // namespace
