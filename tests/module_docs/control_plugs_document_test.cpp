// "Control Plugs": mirrored plugs offer their value holders as features; the engine's averages
// and texts reach the holders on the refresh step, and the controls bound to them follow.
#include <gtest/gtest.h>

#include <string>

#include "document/generic_control.h"
#include "document/generic_feature.h"
#include "module_docs/control_plugs_document.h"
#include "tests/module_docs/module_docs_project_rig.h"

namespace editor_test {
namespace {

// Each test gives a module that starts with one plug of its own some mirrored plugs, then works on
// the features behind their value holders. The two counting controls are bound to such features,
// so a test sees the value that arrived and also how often the control was told of it. What the
// engine side leaves behind is carried over by an explicit step, either draining the refresh queue
// or calling Refresh on the module.
class counting_float_control : public control_float_normalised {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

class counting_text_control : public control_text {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

class ControlPlugsDocument : public EditorProject {
protected:
    void SetUp() override {
        module_ = Add<CControlPlugs>("Control Plugs", "Mirror");
        ASSERT_NE(module_, nullptr);
    }
    CControlPlugs* module_ = nullptr;
};

// Plug 0 is the module's own and is skipped, so the feature list starts out empty and feature i
// belongs to plug i + 1. Feature 3 is past the end after three additions and must be refused.
TEST_F(ControlPlugsDocument, OnlyTheMirroredPlugsAreFeatures) {
    std::string name;
    generic_feature* feature = nullptr;
    EXPECT_FALSE(module_->GetFeature(0, name, feature));
    module_->AddMirroredPlug(DR_IN, DT_AUDIO, "");
    module_->AddMirroredPlug(DR_OUT, DT_TEXT, "mid");
    module_->AddMirroredPlug(DR_PARAMETER, DT_TEXT, "");
    ASSERT_EQ(module_->PlugCount(), 4);
    EXPECT_EQ(module_->PlugAt(2)->file_extension(), "mid");
    // Names follow the direction and not the data type: the two text plugs come out as "Output"
    // and "Parameter".
    const char* names[] = {"Input", "Output", "Parameter"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(module_->GetFeature(i, name, feature)) << i;
        EXPECT_EQ(name, names[i]);
        EXPECT_EQ(feature, module_->PlugAt(i + 1)->ValueHolder()->feature());
    }
    EXPECT_NE(
        dynamic_cast<variable_float_normalised*>(module_->PlugAt(1)->ValueHolder()->feature()),
        nullptr);
    EXPECT_NE(dynamic_cast<variable_text*>(module_->PlugAt(2)->ValueHolder()->feature()), nullptr);
    EXPECT_FALSE(module_->GetFeature(3, name, feature));
}

TEST_F(ControlPlugsDocument, TheAverageOfAnInputReachesTheBoundControl) {
    CPlug2* input = module_->AddMirroredPlug(DR_IN, DT_AUDIO, "");
    input->SetValueText("5");  // unwired: the input is fed its own value, 5 V
    counting_float_control control;
    ASSERT_TRUE(control.bind(input->ValueHolder()->feature()));
    const float before = control.value();
    const int refreshes_before = control.refreshes;
    ASSERT_TRUE(Build()) << failure_.message;
    Run(44100);
    refreshes_.Drain();
    EXPECT_NE(control.value(), before);
    // The 5 V arrives normalised to a tenth, 0.5; the tolerance is there because an average is
    // compared, not a copied value.
    EXPECT_NEAR(control.value(), 0.5f, 0.01f);
    EXPECT_GT(control.refreshes, refreshes_before);
}

TEST_F(ControlPlugsDocument, PostedTextsReachTheHolderOnceAndTheLaterWins) {
    CPlug2* text_in = module_->AddMirroredPlug(DR_IN, DT_TEXT, "");
    text_in->SetValueText("first");
    counting_text_control control;
    ASSERT_TRUE(control.bind(text_in->ValueHolder()->feature()));
    ASSERT_TRUE(Build()) << failure_.message;
    EXPECT_EQ(module_->TextRecordCount(), 1u);
    // Binding and building may already have refreshed the control, so counting starts here.
    control.refreshes = 0;
    const int index = module_->IndexOfPlug(text_in);
    module_->PostText(index, "second");
    // Both posts come before one Refresh, so "third" replaces "second" and the control hears of a
    // single change.
    module_->PostText(index, "third");
    module_->Refresh();
    EXPECT_EQ(control.text(), "third");
    EXPECT_EQ(control.refreshes, 1);
    // The same text again changes nothing.
    module_->PostText(index, "third");
    module_->Refresh();
    EXPECT_EQ(control.refreshes, 1);
    // A rebuilt engine forgets texts that were posted and not yet applied.
    module_->PostText(index, "lost");
    // "lost" differs from the text held, so it would show in the control if it outlived the
    // rebuild.
    ASSERT_TRUE(Build()) << failure_.message;
    module_->Refresh();
    EXPECT_EQ(control.text(), "third");
}

TEST_F(ControlPlugsDocument, MirroredPlugsComeBackFromTheArchive) {
    module_->AddMirroredPlug(DR_IN, DT_AUDIO, "");
    module_->AddMirroredPlug(DR_IN, DT_TEXT, "wav");
    const std::vector<uint8_t> bytes = RecordOf(*module_);
    std::unique_ptr<CControlPlugs> read = ReadRecord<CControlPlugs>(bytes, 94790);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->PlugCount(), 3);
    EXPECT_EQ(read->PlugAt(2)->Datatype(), DT_TEXT);
    EXPECT_EQ(read->PlugAt(2)->file_extension(), "wav");
    EXPECT_NE(read->PlugAt(1)->ValueHolder(), nullptr);
    // Writing the loaded module again must give the same bytes, which also covers stored fields
    // not compared above.
    EXPECT_EQ(RecordOf(*read), bytes);
}

}  // namespace
}  // namespace editor_test
