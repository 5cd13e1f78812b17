// The default widgets the sequencers' parameters ask the view factory for: the settings' edit
// boxes as wide as their numbers (with a spin button for the step, the bar and the pattern), the
// "Mode" list, the "Beat" LED and the "Slide" button, a drum step's button and a drum row's text
// button with the row's short name, and nothing without a factory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/default_control_choice.h"
#include "document/document_view_factory.h"
#include "module_docs/sequencer/cdrum_seq.h"
#include "module_docs/sequencer/cstep_seq2.h"
#include "module_docs_sequencer/sequencer_rig.h"

namespace {

// What each parameter asked for, in the order asked.
class ShapeRecorder : public DocumentViewFactory {
public:
    void AdoptItem(CVisualOb*, CVisualOb*) override {}
    CVisualOb* CreateDefaultControl(generic_parameter& parameter,
                                    const DefaultControlChoice& shape) override {
        asked.push_back({&parameter, shape});
        return nullptr;
    }
    std::vector<std::pair<generic_parameter*, DefaultControlChoice>> asked;
};

class SequencerDefaultControls : public sequencer_test::SequencerProject {
protected:
    SequencerDefaultControls() { DocumentViewFactory::install(&factory_); }
    ~SequencerDefaultControls() override { DocumentViewFactory::install(nullptr); }

    // Asks every parameter of the sequencer for its default widget.
    void AskEvery(CDocOb& sequencer) {
        std::unique_ptr<GenericIterator<generic_parameter>> it =
            sequencer.CreateParameterIterator();
        ASSERT_NE(it, nullptr);
        for (it->first(); !it->is_done(); it->next())
            EXPECT_EQ(it->current()->create_default_control(), nullptr);
    }

    ShapeRecorder factory_;
};

struct Shape {
    DefaultControlKind kind;
    int width_chars;
    std::string image;
};

TEST_F(SequencerDefaultControls, TheStepSequencersSettingsAskForThePanelsWidgets) {
    auto* steps = Add<CStepSeq2>("Step Sequencer");
    ASSERT_NE(steps, nullptr);
    AskEvery(*steps);
    using enum DefaultControlKind;
    const std::map<std::string, Shape> expected = {
        {"BPM", {edit, 3, ""}},
        {"StepNum", {edit_with_spin, 2, ""}},
        {"StepCount", {edit, 3, ""}},
        {"Bar", {edit_with_spin, 2, ""}},
        {"Pattern", {edit_with_spin, 3, ""}},
        {"Note", {edit, 3, ""}},
        {"Velocity", {edit, 3, ""}},
        {"Modulation", {edit, 3, ""}},
        {"Mode", {combo, 8, ""}},
        {"Beat", {bitmap_button, 0, "led"}},
        {"Slide", {bitmap_button, 0, "button_sm"}},
    };
    std::map<std::string, int> seen;
    for (const auto& [parameter, shape] : factory_.asked) {
        // The module's plugs ask as every parameter does.
        if (dynamic_cast<parameter_sequencer*>(parameter) == nullptr)
            continue;
        const std::string name = parameter->get_name();
        SCOPED_TRACE(name);
        const auto found = expected.find(name);
        ASSERT_NE(found, expected.end());
        EXPECT_EQ(shape.kind, found->second.kind);
        EXPECT_EQ(shape.width_chars, found->second.width_chars);
        EXPECT_EQ(shape.image != nullptr ? shape.image : "", found->second.image);
        ++seen[name];
    }
    EXPECT_EQ(seen.size(), expected.size());
}

TEST_F(SequencerDefaultControls, ADrumStepIsAButtonAndADrumRowATextButtonWithItsShortName) {
    auto* drums = Add<CDrumSeq>("Drum Sequencer");
    ASSERT_NE(drums, nullptr);
    AskEvery(*drums);
    std::vector<std::string> rows;
    int steps = 0;
    for (const auto& [parameter, shape] : factory_.asked) {
        const std::string name = parameter->get_name();
        if (name == "DB") {
            EXPECT_EQ(shape.kind, DefaultControlKind::bitmap_button);
            EXPECT_STREQ(shape.image, "button");
            ++steps;
        } else if (name == "BB") {
            EXPECT_EQ(shape.kind, DefaultControlKind::text_button);
            EXPECT_EQ(shape.colour, 0x001E1EFFu);  // red 255, green 30, blue 30
            rows.push_back(shape.caption);
        }
    }
    EXPECT_EQ(steps, 16);
    ASSERT_EQ(rows.size(), size_t(CDrumSeq::kDrumCount));
    for (int row = 0; row < CDrumSeq::kDrumCount; ++row)
        EXPECT_EQ(rows[size_t(row)], CDrumSeq::DrumShortName(row)) << row;
    EXPECT_EQ(rows.front(), "AC");
    EXPECT_EQ(rows[1], "BD");
}

TEST_F(SequencerDefaultControls, WithoutAFactoryOrForAnUnknownSettingThereIsNone) {
    auto* steps = Add<CStepSeq2>("Step Sequencer");
    parameter_sequencer unknown(parameter_sequencer::kSetting, steps, 11);
    EXPECT_EQ(unknown.create_default_control(), nullptr);
    EXPECT_TRUE(factory_.asked.empty());  // a shape of no widget is not asked for
    DocumentViewFactory::install(nullptr);
    AskEvery(*steps);
    EXPECT_TRUE(factory_.asked.empty());
}

}  // namespace
