// "Control Plugs" in a running engine of the program's own units: a text entry's text and an
// oscillator's level travel from the audio thread through the refresh hand-off to the value
// holders, and to the controls bound to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/container.h"
#include "document/generic_control.h"
#include "document/module_registry.h"
#include "document/project_engine.h"
#include "engine/gui_update_queue.h"
#include "engine/lookup_table.h"
#include "engine/vl_audio_master.h"
#include "module_docs/control_plugs_document.h"
#include "module_docs/controls/control_base.h"
#include "platform/message_sink.h"
#include "plugin/document_project_services.h"
#include "plugin/unit_registration.h"

namespace {

// Frames in one Process call. The same number is given to the master as its host block size and
// steps the render loop, so the two stay in agreement.
constexpr int kBlock = 64;
constexpr double kRate = 44100.0;

// Replaces the control's redraw with a counter, so a test can tell whether a refresh arrived
// without a window to draw in.
class shown_text : public control_text {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

class shown_level : public control_float_normalised {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

TEST(ControlPlugsEngine, TextsAndLevelsReachTheBoundControlsThroughTheRefreshStep) {
    register_built_unit_classes();
    vl::MessageSink::instance().set_echo(false);
    DocumentProjectServices services("", "");
    Module_Registry& registry = services.Registry();
    GuiUpdateQueue refreshes;
    // The queue pointer is static, shared by all units, and refers to a local of this test, so it
    // has to be set back to null before the test returns.
    CUG::SetRefreshQueue(&refreshes);

    std::unique_ptr<CDocOb> made = registry.CreateEditorObject("Container");
    // Ownership moves from the base-class pointer to one of the container's type. The children
    // below are held as plain pointers into this tree and are not used after root is reset.
    std::unique_ptr<CContainer> root(dynamic_cast<CContainer*>(made.release()));
    auto* text = dynamic_cast<CControl*>(root->AddChild(registry.CreateEditorObject("Text Entry")));
    auto* level = dynamic_cast<CUG*>(root->AddChild(registry.CreateEditorObject("Level Adj")));
    auto* mirror =
        dynamic_cast<CControlPlugs*>(root->AddChild(registry.CreateEditorObject("Control Plugs")));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(mirror, nullptr);
    CPlug2* text_in = mirror->AddMirroredPlug(DR_IN, DT_TEXT, "");
    CPlug2* level_in = mirror->AddMirroredPlug(DR_IN, DT_AUDIO, "");
    ASSERT_NE(text->FindPlug("Text Out")->Connect(text_in), nullptr);
    ASSERT_NE(level->FindPlug("Output")->Connect(level_in), nullptr);
    // 4 V times 5 V at full scale 10 V: 2 V, a normalised 0.2.
    level->FindPlug("Input 1")->SetValueText("4");
    level->FindPlug("Input 2")->SetValueText("5");
    text->SetAllProgramsFromText("hello");

    shown_text text_control;
    shown_level level_control;
    // Both controls are bound before the engine exists, so what they show later must have come
    // through the bound features.
    ASSERT_TRUE(text_control.bind(text_in->ValueHolder()->feature()));
    ASSERT_TRUE(level_control.bind(level_in->ValueHolder()->feature()));

    LookupTableRegistry tables;
    VlAudioMaster master;
    master.SetSampleRate(kRate);
    master.SetHostBlockSize(kBlock);
    master.SetLookupTables(&tables);
    EngineBuildFailure failure;
    // The master is configured first because Build receives it along with the document. A null
    // result leaves the reason in failure.message.
    std::unique_ptr<ProjectEngine> engine = ProjectEngine::Build(*root, master, &failure);
    ASSERT_NE(engine, nullptr) << failure.message;
    engine->Start();
    master.SetRunning(true);
    // Half a second is 22050 frames. The loop runs 345 blocks, 22080 frames, as it stops at the
    // first multiple of 64 not below that.
    for (int done = 0; done < static_cast<int>(kRate / 2); done += kBlock)
        master.Process(kBlock);
    // Nothing reaches the controls before the GUI side's refresh step.
    EXPECT_EQ(level_control.refreshes, 0);
    // Drain is called on this same thread after rendering has stopped, which makes the before and
    // after checks deterministic.
    refreshes.Drain();
    EXPECT_EQ(text_control.text(), "hello");
    EXPECT_NEAR(level_control.value(), 0.2f, 0.005f);
    EXPECT_GE(level_control.refreshes, 1);

    // The engine goes before the document it was built from, and the queue is detached only once
    // both are gone.
    engine.reset();
    root.reset();
    CUG::SetRefreshQueue(nullptr);
    vl::MessageSink::instance().clear();
    vl::MessageSink::instance().set_echo(true);
}

}  // namespace
