// The demo plug-in's face: its panel shows the "Wet" knob drawn from the skin the project
// stores, and the knob's pointer follows the host parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "editor_test_project.h"
#include "platform/message_sink.h"
#include "platform/ui/png_file.h"
#include "platform/vst2/opcodes.h"
#include "plugin/document_project_services.h"
#include "plugin/editor/editor_driver.h"
#include "tools/make_demo_project/demo_project.h"
#include "tools/make_demo_project/demo_skin.h"

namespace {

using namespace plugin_test;
namespace fs = std::filesystem;

struct Point {
    double x = 0, y = 0;
    int count = 0;
};

// The centroid of the knob pointer's yellow in the picture, each pixel weighed by how much of
// the pointer it shows (green above blue: the panel and the knob's body are bluish greys), at
// the pixel's centre.
Point pointer_centroid(const vl::ui::PixelSurface& picture) {
    Point p;
    double weights = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const vl::ui::ColourRef c = picture.colour_at(x, y);
            const double weight = (vl::ui::green_of(c) - vl::ui::blue_of(c) - 16) / 116.0;
            if (weight <= 0)
                continue;
            p.x += (x + 0.5) * weight;
            p.y += (y + 0.5) * weight;
            weights += weight;
            ++p.count;
        }
    if (weights > 0) {
        p.x /= weights;
        p.y /= weights;
    }
    return p;
}

class DemoPanel : public ::testing::Test {
protected:
    void SetUp() override {
        vl::MessageSink::instance().set_echo(false);
        const DocumentProjectServices services("", "");
        write_bytes(scratch.Path("Demo.dat"), demo::demo_project_bytes(services.Registry()));
        VlVstSetup setup;
        setup.services = std::make_unique<DocumentProjectServices>(scratch.path() + "/",
                                                                   scratch.Path("Demo.so"));
        setup.builder = std::make_unique<DocumentEngineBuilder>();
        setup.module_path = scratch.Path("Demo.so");
        setup.make_editor = make_vl_vst_editor;
        vl::AudioEffect* made = make_vl_vst(&quiet_editor_host, std::move(setup));
        ASSERT_NE(made, nullptr);
        effect = made->getAeffect();
    }
    void TearDown() override {
        if (effect != nullptr)
            dispatch(vl::PLUG_CLOSE);
        vl::MessageSink::instance().set_echo(true);
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0);
    }
    vl::ui::PixelSurface panel_picture(const std::string& name) {
        dispatch(vl::PLUG_EDIT_IDLE);
        const std::string png = scratch.Path(name);
        EXPECT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex,
                           vl::EDITOR_DRIVER_WRITE_PNG, const_cast<char*>(png.c_str())),
                  1);
        const fs::path kept =
            fs::path(VELOSTRUM_BINARY_DIR) / "test_output" / "plugin" / ("demo_panel_" + name);
        fs::create_directories(kept.parent_path());
        fs::copy_file(png, kept, fs::copy_options::overwrite_existing);
        std::optional<vl::ui::PixelSurface> picture = vl::ui::read_png(png);
        return picture ? std::move(*picture) : vl::ui::PixelSurface();
    }

    Scratch scratch;
    vl::AEffect* effect = nullptr;
};

TEST_F(DemoPanel, TheWetKnobsPointerFollowsTheHostParameter) {
    vl::ERect* rect = nullptr;
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_GET_RECT, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, demo::kPanelWidth);
    EXPECT_EQ(rect->bottom, demo::kPanelHeight);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    // The echo starts at half its range: the pointer stands straight up.
    const Point middle = pointer_centroid(panel_picture("middle.png"));
    ASSERT_GT(middle.count, 10);
    EXPECT_GT(middle.x, demo::kKnobLeft);
    EXPECT_LT(middle.x, demo::kKnobLeft + demo::kKnobSide);
    // At either end it points 135 degrees to the side of the top, mirrored about the middle.
    effect->setParameter(effect, 0, 1.0f);
    const Point high = pointer_centroid(panel_picture("high.png"));
    effect->setParameter(effect, 0, 0.0f);
    const Point low = pointer_centroid(panel_picture("low.png"));
    ASSERT_GT(high.count, 10);
    ASSERT_GT(low.count, 10);
    EXPECT_GT(high.x, middle.x + 5);
    EXPECT_LT(low.x, middle.x - 5);
    EXPECT_GT(high.y, middle.y + 5);
    EXPECT_NEAR(high.y, low.y, 0.5);
    EXPECT_NEAR(high.x - middle.x, middle.x - low.x, 0.5);
    // 135 degrees from the top at a pointer distance d from the centre: the end lies 0.71 d to
    // the side of the middle and 1.71 d below it.
    EXPECT_NEAR((high.y - middle.y) / (high.x - middle.x), 1.0 + std::sqrt(2.0), 0.2);
}

}  // namespace
