// The push button as a momentary switch (1 while held by mouse or space bar, 0 after, to the
// parameter, the mapper and the bound float feature), its sizes and its pushed look, and the
// browse button asking the file chooser and writing what was chosen.
#include <gtest/gtest.h>

#include <memory>

#include "document/control_mapper.h"
#include "document/generic_feature.h"
#include "gui/widgets/file_chooser_hook.h"
#include "gui/widgets/my_browse_button.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/widget_look.h"
#include "widget_rig.h"

namespace {

using widget_rig::RecordingParameter;
using widget_rig::Surface;

// Push and browse buttons are driven by simulated mouse and keyboard input on a test surface, and
// the checks look at what they write and how they draw. A push button reports its value along
// three paths: the watched parameter, the mapper given at construction and a feature bound to its
// control. A browse button passes a request to the installed file chooser hook and writes to its
// parameter when the answer comes back. The hook is global, so a test that installs one has to
// take it out again.
class RecordingMapper : public control_mapper_bmc {
public:
    // Keeps a reference, so the vector must outlive any call to on_control_value.
    explicit RecordingMapper(std::vector<float>& values) : values_(values) {}
    void on_control_value(float value) override { values_.push_back(value); }

private:
    std::vector<float>& values_;
};

class Button : public ::testing::Test {
protected:
    void SetUp() override {
        button = surface.add(new CMyButton("Go", {20, 20, 80, 44}, new RecordingMapper(mapped)));
        button->Watch(&parameter);
        surface.open();
    }
    Surface surface;
    RecordingParameter parameter{DT_DOUBLE, "", "0"};
    std::vector<float> mapped;
    CMyButton* button = nullptr;
};

TEST_F(Button, HeldByTheMouseItWritesOneAndLetGoOffTheButtonStillZero) {
    surface.display.press(40, 30, 0);
    EXPECT_EQ(parameter.normalised, std::vector<float>{1.0f});
    EXPECT_EQ(mapped, std::vector<float>{1.0f});
    EXPECT_TRUE(button->IsPushed());
    // Leaving the button ends the pushed look but writes nothing: the lists below still hold one 1
    // and one 0.
    surface.display.move(150, 150, MK_LBUTTON);
    EXPECT_FALSE(button->IsPushed());
    // The release is outside the button's rectangle and still reaches it, as the press took the
    // gesture.
    surface.display.release(150, 150, 0);
    EXPECT_EQ(parameter.normalised, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(mapped, (std::vector<float>{1.0f, 0.0f}));
    // The press gave it the focus.
    EXPECT_EQ(CVisualOb::focusObject, button);
}

TEST_F(Button, AHeldSpaceBarRepeatsThePressAndItsReleaseWritesZeroOnce) {
    button->SetFocus();
    // Three key downs without a key up are what auto-repeat sends. Each one writes 1 again, while
    // the single key up writes one 0.
    surface.display.key_down(32, 0);
    surface.display.key_down(32, 0);
    surface.display.key_down(32, 0);
    surface.display.key_up(32, 0);
    EXPECT_EQ(parameter.normalised, (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
}

TEST_F(Button, ItsPositionControlDrivesTheBoundFloatFeature) {
    variable_float_normalised2 feature;
    std::string name;
    generic_control* control = nullptr;
    ASSERT_TRUE(button->GetControl(0, name, control));
    EXPECT_EQ(name, "Position");
    // There is one control, at index 0; any further index is refused.
    EXPECT_FALSE(button->GetControl(1, name, control));
    ASSERT_TRUE(control->bind(&feature));
    surface.display.press(40, 30, 0);
    EXPECT_FLOAT_EQ(feature.get(), 1.0f);
    surface.display.release(40, 30, 0);
    EXPECT_FLOAT_EQ(feature.get(), 0.0f);
    // The feature is local to this test and goes before the fixture's button, so the binding must
    // end first.
    control->unbind();
}

TEST_F(Button, ThePushedLookSwapsTheLightAndDarkEdges) {
    namespace look = vl::gui::widget_look;
    EXPECT_EQ(surface.at(20, 20), look::highlight());
    // The rectangle ends before 80 and 44, which makes (79, 43) its last pixel.
    EXPECT_EQ(surface.at(79, 43), look::dark_shadow());
    surface.display.press(40, 30, 0);
    EXPECT_EQ(surface.at(20, 20), look::dark_shadow());
    EXPECT_EQ(surface.at(79, 43), look::highlight());
    surface.write_png("button_pushed.png");
    surface.display.release(40, 30, 0);
}

TEST(WidgetSizes, ACaptionlessButtonIs20By15AndABrowseButton20By20) {
    Surface surface;
    auto* plain = surface.add(new CMyButton("", {0, 0, 10, 10}, nullptr));
    auto* browse = surface.add(new CMyBrowseButton());
    // The preferred size does not depend on the 10 by 10 rectangle the button was given.
    EXPECT_EQ(plain->GetPreferredSize(), (vl::ui::Size{20, 15}));
    EXPECT_EQ(browse->GetPreferredSize(), (vl::ui::Size{20, 20}));
    auto* captioned = surface.add(new CMyButton("Help...", {0, 0, 10, 10}, nullptr));
    const vl::ui::Size extent = captioned->Font().font->text_extent("Help...");
    // A caption adds 8 to the text's width and 4 to its height.
    EXPECT_EQ(captioned->GetPreferredSize(), (vl::ui::Size{extent.width + 8, extent.height + 4}));
}

// Answers the requests the way a test scripts them, when it says so.
class ScriptedChooser : public vl::gui::FileChooserHook {
public:
    // Keeps the callback instead of calling it, so the dialog counts as open until the test calls
    // answer.
    void ChooseFile(CVisualOb&, const vl::gui::FileRequest& request, Done done) override {
        requests.push_back(request);
        pending = std::move(done);
    }
    void answer(bool chosen, const std::string& path) {
        // The callback is moved out and pending cleared before the call, so a new request made
        // from inside it is not overwritten.
        Done done = std::move(pending);
        pending = nullptr;
        done(chosen, path);
    }
    std::vector<vl::gui::FileRequest> requests;
    Done pending;
};

class BrowseButton : public ::testing::Test {
protected:
    void SetUp() override {
        vl::gui::FileChooserHook::install(&chooser);
        parameter.extension = "sf2";
        browse = surface.add(new CMyBrowseButton());
        browse->SetRect({10, 10, 30, 30});
        browse->Watch(&parameter);
        surface.open();
    }
    // The chooser is a member of the fixture, so the global hook must let go of it before it is
    // destroyed.
    void TearDown() override { vl::gui::FileChooserHook::install(nullptr); }
    Surface surface;
    ScriptedChooser chooser;
    RecordingParameter parameter{DT_TEXT, "", "banks/old.sf2"};
    CMyBrowseButton* browse = nullptr;
};

TEST_F(BrowseButton, APressAsksForAFileOfTheParametersTypeAndWritesTheChoice) {
    surface.click(15, 15);
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_TRUE(chooser.requests[0].open);
    EXPECT_EQ(chooser.requests[0].extension, "sf2");
    EXPECT_EQ(chooser.requests[0].path, "banks/old.sf2");
    // Nothing is written while the chooser is open.
    EXPECT_TRUE(parameter.texts.empty());
    chooser.answer(true, "banks/new.sf2");
    EXPECT_EQ(parameter.texts, std::vector<std::string>{"banks/new.sf2"});
    EXPECT_EQ(browse->FileName(), "banks/new.sf2");
}

TEST_F(BrowseButton, ACancelledChoiceAndAnAnswerAfterTheButtonWentWriteNothing) {
    surface.click(15, 15);
    chooser.answer(false, "");
    surface.click(15, 15);
    // Taken out of the tree before the deletion, so the parent keeps no pointer to it.
    surface.top.RemoveChild(browse);
    delete browse;
    // The chooser still holds the button's callback here; calling it must neither touch the
    // deleted button nor write to the parameter.
    chooser.answer(true, "late.sf2");
    EXPECT_TRUE(parameter.texts.empty());
}

TEST_F(BrowseButton, ItShowsTheOpenFolderPictureOnWhite) {
    const vl::ui::PixelSurface& picture = vl::gui::browse_button_picture();
    EXPECT_EQ(picture.width(), 21);
    EXPECT_EQ(surface.at(10, 10), vl::ui::rgb(255, 255, 255));
    // Each comparison adds 0 or 1, so this counts pure yellow pixels within the button's 20 by 20
    // area.
    int yellow = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            yellow += surface.at(10 + x, 10 + y) == vl::ui::rgb(255, 255, 0);
    EXPECT_GT(yellow, 10);
}

// No hook is installed here, so the press must finish without a choice and leave the parameter as
// it was.
TEST(BrowseButtonWithoutChooser, APressEndsAsACancelledDialog) {
    Surface surface;
    RecordingParameter parameter{DT_TEXT, "", "a.wav"};
    auto* browse = surface.add(new CMyBrowseButton());
    browse->SetRect({0, 0, 20, 20});
    browse->Watch(&parameter);
    surface.open();
    // The parameter names no extension, so the button reports an empty one.
    EXPECT_EQ(browse->FileExtension(), "");
    surface.click(5, 5);
    EXPECT_TRUE(parameter.texts.empty());
}

}  // namespace
