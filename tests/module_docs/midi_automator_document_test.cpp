// "MIDI Automator" modules in built projects: the automator and its output unit, both of the
// module, sit before and after the automatable panel controls of their container; a controller
// received on "MIDI In" moves the control filed under it, a control's move leaves the module's
// "MIDI Out" as controller messages, and the module survives a save and a load.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "module_docs/midi_automator_document.h"
#include "module_docs_project_rig.h"
#include "engine/helpers.h"
#include "engine/midi_ring.h"
#include "engine/test_units.h"
#include "modules/control/midi/ug_midi_automator.h"
#include "modules/control/midi/ug_midi_automator_out.h"

namespace editor_test {
namespace {

using project_test::TestControl;

constexpr uint32_t control_change(int channel, int controller, int value) {
    return 0xB0u + static_cast<uint32_t>(channel) + (static_cast<uint32_t>(controller) << 8) +
           (static_cast<uint32_t>(value) << 16);
}

class MidiAutomatorDocument : public EditorProject {
protected:
    // MIDI source -> automator; a control under controller 7; the automator's "MIDI Out" into a
    // sink; "MIDI Automation" on in the root.
    void MakeProject() {
        Plug(&root(), "MIDI Automation")->SetValueText("1");
        source_ = Add("MIDI In", "Source");
        automator_ = Add<CMidiAutomator>("MIDI Automator", "Automator");
        control_ = Add<TestControl>("Slider", "Cutoff");
        sink_ = Add("MIDI Out", "Sink");
        Plug(control_, "MIDI Controller ID")->SetValueText("7");
        Wire(source_, "MIDI Out", automator_, "MIDI In");
        Wire(automator_, "MIDI Out", sink_, "MIDI In");
    }
    // Pushes messages at the engine's clock and wakes what the source feeds, as a MIDI source does.
    void Send(std::initializer_list<uint32_t> messages) {
        auto* source = UnitOf<project_test::midi_source_unit>(source_);
        ASSERT_NE(source, nullptr);
        for (uint32_t message : messages)
            source->ring_.push(master_->Clock(), message);
        source->get_plug(0)->WakeDownstream();
    }
    automated_unit* Control() { return UnitOf<automated_unit>(control_); }
    engine_test::test_midi_sink* Sink() { return UnitOf<engine_test::test_midi_sink>(sink_); }

    CUG* source_ = nullptr;
    CMidiAutomator* automator_ = nullptr;
    TestControl* control_ = nullptr;
    CUG* sink_ = nullptr;
};

TEST_F(MidiAutomatorDocument, TheContainerUnitKnowsBothUnitsAndTheControlSitsBetweenThem) {
    MakeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    ug_container& root_unit = engine_->RootUnit();
    auto* automator = UnitOf<ug_midi_automator>(automator_);
    auto* output = dynamic_cast<ug_midi_automator_out*>(automator_->HiddenUnitOf());
    ASSERT_NE(automator, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(root_unit.midi_automator(), automator);
    EXPECT_EQ(root_unit.midi_automator_output(), output);
    EXPECT_EQ(output->automator(), automator);
    EXPECT_EQ(output->module(), static_cast<ug_module_link*>(automator_));
    EXPECT_EQ(output->parent(), &root_unit);
    // Higher numbers run first: automator, control, output.
    ASSERT_NE(Control(), nullptr);
    EXPECT_GT(automator->sort_order(), Control()->sort_order());
    EXPECT_GT(Control()->sort_order(), output->sort_order());
    // The wire from the module's "MIDI Out" leaves from the output unit.
    EXPECT_FALSE(automator->get_plug(ug_midi_automator::kMidiOutPlug)->IsConnected());
    EXPECT_TRUE(output->get_plug(ug_midi_automator_out::kMidiOutPlug)->IsConnected());

    engine_.reset();
    EXPECT_EQ(automator_->Unit(), nullptr);
    EXPECT_EQ(automator_->HiddenUnitOf(), nullptr);
}

TEST_F(MidiAutomatorDocument, AControllerOnItsChannelMovesTheControlFiledUnderIt) {
    MakeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    ASSERT_NE(Control(), nullptr);
    Control()->values_.clear();
    Send({control_change(0, 7, 64),    // channel 1: the automator's
          control_change(0, 8, 100),   // no control under 8
          control_change(1, 7, 10)});  // channel 2: not listened to
    Run(kBlock * 2);
    const float expected = static_cast<float>(64 << 7) / static_cast<float>(kMidi14FullScale);
    EXPECT_EQ(Control()->values_, std::vector<float>{expected});
}

TEST_F(MidiAutomatorDocument, AControlsMoveLeavesTheModulesMidiOutAsControllerMessages) {
    MakeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    ASSERT_NE(Sink(), nullptr);
    Sink()->received_.clear();
    // A panel edit: the control takes its value and reports the move.
    Control()->post_ui_notify(ug_control::kNotifyRecallAndReport, 0);
    Run(kBlock * 2);
    // 0.5 on controller 7 in 14 bits: 8128 = 63 x 128 + 64 (controllers 7 and 39).
    std::vector<uint32_t> messages;
    for (const auto& [time, message] : Sink()->received_)
        messages.push_back(message);
    EXPECT_EQ(messages,
              (std::vector<uint32_t>{control_change(0, 7, 63), control_change(0, 39, 64)}));
}

TEST_F(MidiAutomatorDocument, ALoadedAutomatorIsOneAgainAndStillAutomates) {
    MakeProject();
    Reload();
    auto* automator = dynamic_cast<CMidiAutomator*>(Titled("Automator"));
    ASSERT_NE(automator, nullptr);
    EXPECT_EQ(automator->GetRuntimeClass().name(), "CMidiAutomator");
    EXPECT_EQ(automator->Type(), registry_.TypeAtPosition(90));
    EXPECT_EQ(Plug(automator, "MIDI In")->WireCount(), 1u);
    EXPECT_EQ(Plug(automator, "MIDI Out")->WireCount(), 1u);
    source_ = Titled("Source");
    control_ = dynamic_cast<TestControl*>(Titled("Cutoff"));
    ASSERT_TRUE(Build()) << failure_.message;
    EXPECT_EQ(engine_->RootUnit().midi_automator_output(), automator->HiddenUnitOf());
    Run(kBlock);
    Send({control_change(0, 7, 127)});
    Run(kBlock * 2);
    ASSERT_NE(Control(), nullptr);
    EXPECT_EQ(Control()->values_.back(),
              static_cast<float>(127 << 7) / static_cast<float>(kMidi14FullScale));
}

}  // namespace
}  // namespace editor_test
