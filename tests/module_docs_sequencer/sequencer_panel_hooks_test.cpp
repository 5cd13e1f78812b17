// What the sequencers ask of the panel GUI: the panel view's fixed panel from the view factory
// (the drum layout for the drum sequencer), and the pattern copy dialog, which reads the
// sequencer's current pattern and copies through it.
#include <gtest/gtest.h>

#include "document/document_view_factory.h"
#include "document/panel_dialog_hooks.h"
#include "document/view_kinds.h"
#include "module_docs/sequencer/cdrum_seq.h"
#include "module_docs/sequencer/cstep_seq2.h"
#include "module_docs_sequencer/sequencer_rig.h"

namespace {

// Records each request for a sequencer panel and returns no view, so the tests need no real GUI.
class RecordingFactory : public DocumentViewFactory {
public:
    void AddPropertiesPage(CDocOb&, CVisualOb*) override {}
    void AdoptItem(CVisualOb*, CVisualOb*) override {}
    CVisualOb* CreateDefaultControl(generic_parameter&, const DefaultControlChoice&) override {
        return nullptr;
    }
    CVisualOb* CreateSequencerPanel(CDocOb& sequencer, int kind) override {
        // Keeps the address of the sequencer, which the test compares with the module it created,
        // and the layout number: 0 for steps, 1 for drums.
        asked.push_back({&sequencer, kind});
        return nullptr;
    }
    std::vector<std::pair<CDocOb*, int>> asked;
};

class RecordingDialogs : public PanelDialogHooks {
public:
    void ShowProgramCopyDialog(CUG_with_patches&) override {}
    // Receives the sequencer through its pattern interface, the only view of it that the dialog
    // gets.
    void ShowPatternCopyDialog(pattern_sequencer_target& sequencer) override {
        asked.push_back(&sequencer);
    }
    std::vector<pattern_sequencer_target*> asked;
};

class SequencerPanelHooks : public sequencer_test::SequencerProject {
protected:
    // The tests install objects local to their bodies. Clearing both hooks here keeps those
    // pointers from reaching the next test, even when an ASSERT ends a body early.
    ~SequencerPanelHooks() override {
        DocumentViewFactory::install(nullptr);
        PanelDialogHooks::install(nullptr);
    }
};

TEST_F(SequencerPanelHooks, ThePanelViewAsksTheFactoryForTheStepOrTheDrumLayout) {
    auto* steps = Add<CStepSeq2>("Step Sequencer");
    auto* drums = Add<CDrumSeq>("Drum Sequencer");
    // Runs before the install below, since it checks the case of no factory.
    EXPECT_EQ(steps->CreateVisual(VIEW_PANEL), nullptr);  // no factory: no visual
    RecordingFactory factory;
    DocumentViewFactory::install(&factory);
    steps->CreateVisual(VIEW_PANEL);
    drums->CreateVisual(VIEW_PANEL);
    drums->CreateVisual(VIEW_STRUCTURE);
    // Three calls but two requests: the structure view does not ask for a sequencer panel.
    EXPECT_EQ(factory.asked, (std::vector<std::pair<CDocOb*, int>>{{steps, 0}, {drums, 1}}));
}

TEST_F(SequencerPanelHooks, ThePatternCopyDialogWorksOnTheSequencersPatterns) {
    auto* steps = Add<CStepSeq2>("Step Sequencer");
    RecordingDialogs dialogs;
    steps->ShowPatternCopyDialog();  // nothing without dialogs
    PanelDialogHooks::install(&dialogs);
    steps->SetPattern(3);
    // Acts on pattern 3, selected just before. Five differs from the default of 16, so copies can
    // be told from untouched patterns.
    steps->SetStepCount(5);
    pattern_sequencer_target& target = *steps;
    target.ShowPatternCopyDialog();
    ASSERT_EQ(dialogs.asked, std::vector<pattern_sequencer_target*>{steps});
    EXPECT_EQ(target.CurrentPatternIndex(), 3);
    // Copies pattern 3 to patterns 6 through 7, both included; pattern 8 still having 16 steps
    // shows where the range ends.
    target.CopyPatternRange(3, 6, 7);
    EXPECT_EQ(steps->StepCount(6), 5);
    EXPECT_EQ(steps->StepCount(7), 5);
    EXPECT_EQ(steps->StepCount(8), 16);
    target.ClearPattern(true);
    // Clearing applies to the current pattern and brings its step count back from 5 to 16.
    EXPECT_EQ(steps->StepCount(3), 16);
}

}  // namespace
