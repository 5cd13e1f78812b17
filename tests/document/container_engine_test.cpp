// Projects made through the document API, saved, loaded and built into engines that run: the
// units the build makes and where they go, the connections along the wires, the automation
// connections, and the feedback refusal that leaves nothing behind.
#include <gtest/gtest.h>

#include "document/engine_edit_hooks.h"
#include "engine/vl_exception.h"
#include "project_fixture.h"

namespace project_test {
namespace {

class ContainerEngine : public ProjectFixture {
protected:
    // ramp -> gain -> recorder in the root.
    void MakeChain(const char* gain_text) {
        ramp_ = Add(root(), "1 KHz Tone", "Ramp");
        gain_ = Add(root(), "Level Adj", "Gain");
        recorder_ = Add(root(), "Audio Out", "Recorder");
        Plug(gain_, "Gain")->SetValueText(gain_text);
        Wire(ramp_, "Out", gain_, "In");
        Wire(gain_, "Out", recorder_, "In");
    }
    std::vector<float>& Recorded() { return UnitOf<recorder_unit>(recorder_)->samples_; }

    CUG* ramp_ = nullptr;
    CUG* gain_ = nullptr;
    CUG* recorder_ = nullptr;
};

TEST_F(ContainerEngine, ChainRunsWithTheDocumentValuesSampleBySample) {
    MakeChain("2.5");
    ASSERT_TRUE(BuildAndStart()) << failure_.message;
    Run(4 * kBlock);
    const std::vector<float>& samples = Recorded();
    ASSERT_EQ(samples.size(), 4u * kBlock);
    for (size_t n = 0; n < samples.size(); ++n)
        ASSERT_EQ(samples[n], ramp_unit::sample_at(static_cast<sample_time>(n)) * 2.5f) << n;
    // Upstream units run first: numbers grow upstream in steps of 4 from the chain end.
    EXPECT_EQ(recorder_->Unit()->sort_order(), 0);
    EXPECT_EQ(gain_->Unit()->sort_order(), 4);
    EXPECT_EQ(ramp_->Unit()->sort_order(), 8);
}

TEST_F(ContainerEngine, SavedAndLoadedProjectBuildsTheSameEngine) {
    MakeChain("-3");
    Reload();
    // After loading, the modules stand in the reverse order: find them by title.
    CUG* recorder = nullptr;
    for (CUG* module : root().ChildModules()) {
        if (module->GetTitle() == "Recorder")
            recorder = module;
    }
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(BuildAndStart()) << failure_.message;
    Run(2 * kBlock);
    const std::vector<float>& samples = UnitOf<recorder_unit>(recorder)->samples_;
    ASSERT_EQ(samples.size(), 2u * kBlock);
    for (size_t n = 0; n < samples.size(); ++n)
        ASSERT_EQ(samples[n], ramp_unit::sample_at(static_cast<sample_time>(n)) * -3.0f) << n;
}

TEST_F(ContainerEngine, TwoWiresIntoOneInputMeetInOneAdder) {
    MakeChain("1");
    CUG* second = Add(root(), "1 KHz Tone", "Second");
    Wire(second, "Out", gain_, "In");
    ASSERT_TRUE(BuildAndStart()) << failure_.message;
    Run(kBlock);
    int adders = 0;
    ug_container& box = engine_->RootUnit();
    for (const auto& unit : box.voice_at(0)->units())
        adders += dynamic_cast<adder_unit*>(unit.get()) != nullptr ? 1 : 0;
    EXPECT_EQ(adders, 1);
    const std::vector<float>& samples = Recorded();
    ASSERT_EQ(samples.size(), static_cast<size_t>(kBlock));
    for (size_t n = 0; n < samples.size(); ++n) {
        const float ramp = ramp_unit::sample_at(static_cast<sample_time>(n));
        ASSERT_EQ(samples[n], ramp + ramp) << n;
    }
}

TEST_F(ContainerEngine, BoundariesDissolveSoThatInnerUnitsMeetOuterOnes) {
    // root: ramp -> [box: gain] -> recorder
    ramp_ = Add(root(), "1 KHz Tone", "Ramp");
    recorder_ = Add(root(), "Audio Out", "Recorder");
    CContainer* box = AddContainer(root(), "Box");
    gain_ = Add(*box, "Level Adj", "Gain");
    Plug(gain_, "Gain")->SetValueText("4");
    WireInto(ramp_, "Out", box, gain_, "In");
    WireOut(gain_, "Out", box, recorder_, "In");
    Reload();
    ASSERT_TRUE(BuildAndStart()) << failure_.message;
    CUG* recorder = nullptr;
    for (CUG* module : root().ChildModules())
        recorder = module->GetTitle() == "Recorder" ? module : recorder;
    Run(2 * kBlock);
    const std::vector<float>& samples = UnitOf<recorder_unit>(recorder)->samples_;
    ASSERT_EQ(samples.size(), 2u * kBlock);
    for (size_t n = 0; n < samples.size(); ++n)
        ASSERT_EQ(samples[n], ramp_unit::sample_at(static_cast<sample_time>(n)) * 4.0f) << n;
    // Without a note source the box adds no voice domain: its gain is in the root's voice.
    CUG* box_module = nullptr;
    for (CUG* module : root().ChildModules())
        box_module = module->GetTitle() == "Box" ? module : box_module;
    ASSERT_NE(box_module, nullptr);
    ASSERT_NE(dynamic_cast<ug_container*>(box_module->Unit()), nullptr);
    bool gain_in_root = false;
    for (const auto& unit : engine_->RootUnit().voice_at(0)->units())
        gain_in_root = gain_in_root || dynamic_cast<gain_unit*>(unit.get()) != nullptr;
    EXPECT_TRUE(gain_in_root);
}

// root: midi -> [synth: note source -Gate-> gain] -> recorder; two notes sound in two voices
// whose sum an adder hands to the recorder.
class PolyphonicProject : public ContainerEngine {
protected:
    void MakeSynth(const char* polyphony) {
        midi_ = Add(root(), "MIDI In", "Keys");
        recorder_ = Add(root(), "Audio Out", "Recorder");
        synth_ = AddContainer(root(), "Synth");
        Plug(synth_, "Polyphony")->SetValueText(polyphony);
        source_ = Add(*synth_, "Midi to CV", "Notes");
        gain_ = Add(*synth_, "Level Adj", "Gain");
        WireInto(midi_, "MIDI Out", synth_, source_, "MIDI In");
        Wire(source_, "Gate", gain_, "In");
        WireOut(gain_, "Out", synth_, recorder_, "In");
    }
    void NoteOn(sample_time time, int note, int velocity) {
        UnitOf<midi_source_unit>(midi_)->ring_.push(
            time, pack_midi(0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)));
    }
    CUG* midi_ = nullptr;
    CContainer* synth_ = nullptr;
    CUG* source_ = nullptr;
};

TEST_F(PolyphonicProject, NotesPlayInVoicesThatAreSummedForTheSharedRecorder) {
    MakeSynth("4");
    ASSERT_TRUE(BuildAndStart()) << failure_.message;
    auto* synth_unit = dynamic_cast<ug_container*>(synth_->Unit());
    ASSERT_NE(synth_unit, nullptr);
    // Voices are made at build: copies of voice 0 up to the polyphony.
    EXPECT_EQ(synth_unit->voice_count(), 4);
    // The synth's units are its own, not the root's.
    for (const auto& unit : engine_->RootUnit().voice_at(0)->units())
        EXPECT_EQ(dynamic_cast<note_source_unit*>(unit.get()), nullptr);
    NoteOn(10, 60, 127);
    NoteOn(10, 64, 64);
    Run(2 * kBlock);
    const std::vector<float>& samples = Recorded();
    ASSERT_EQ(samples.size(), 2u * kBlock);
    const float both = 1.0f + 64.0f / 127.0f;
    EXPECT_EQ(samples[kBlock + 10], both);
    EXPECT_EQ(samples.back(), both);
}

TEST_F(PolyphonicProject, AContainerWithoutNoteSourceInsideJoinsTheVoicesAroundIt) {
    MakeSynth("3");
    // The gain moves into a container of its own inside the synth.
    CContainer* inner = AddContainer(*synth_, "Filters");
    CUG* inner_gain = Add(*inner, "Level Adj", "Inner Gain");
    Plug(inner_gain, "Gain")->SetValueText("2");
    WireInto(gain_, "Out", inner, inner_gain, "In");
    CUG* second_recorder = Add(root(), "Audio Out", "Second Recorder");
    CUG* synth_io = synth_->FindOrCreateIoModule();
    CPlug2* synth_io_spare = Plug(synth_io, "Spare");
    WireOut(inner_gain, "Out", inner, synth_io, "Spare");
    CPlug2* synth_outside = synth_io_spare->LinkedPlug();
    ASSERT_NE(synth_outside, nullptr);
    ASSERT_NE(synth_outside->Connect(Plug(second_recorder, "In")), nullptr);
    ASSERT_TRUE(BuildAndStart()) << failure_.message;
    auto* synth_unit = dynamic_cast<ug_container*>(synth_->Unit());
    ASSERT_NE(synth_unit, nullptr);
    ASSERT_EQ(synth_unit->voice_count(), 3);
    // Every voice holds a copy of the inner gain.
    for (int v = 0; v < 3; ++v) {
        int gains = 0;
        for (const auto& unit : synth_unit->voice_at(v)->units())
            gains += dynamic_cast<gain_unit*>(unit.get()) != nullptr ? 1 : 0;
        EXPECT_EQ(gains, 2) << "voice " << v;
    }
    NoteOn(3, 60, 127);
    NoteOn(3, 62, 127);
    Run(2 * kBlock);
    const std::vector<float>& samples = UnitOf<recorder_unit>(second_recorder)->samples_;
    ASSERT_EQ(samples.size(), 2u * kBlock);
    EXPECT_EQ(samples.back(), 4.0f);  // two voices at gate 1, times 2
}

TEST_F(ContainerEngine, ADisabledModuleIsLeftOutWithEveryWireToAndFromIt) {
    MakeChain("2");
    gain_->SetDisabled(true);
    ASSERT_TRUE(BuildAndStart()) << failure_.message;
    EXPECT_EQ(gain_->Unit(), nullptr);
    ASSERT_NE(ramp_->Unit(), nullptr);
    ASSERT_NE(recorder_->Unit(), nullptr);
    EXPECT_FALSE(ramp_->Unit()->get_plug(0)->IsConnected());
    UPlug* in = recorder_->Unit()->get_plug(0);
    // The recorder's input is fed only by the value it keeps (a parameter of the IO module).
    for (connector* wire : in->connectors())
        EXPECT_EQ(wire->from->owner()->module(), nullptr);
    Run(kBlock);
    for (float sample : Recorded())
        ASSERT_EQ(sample, 0.0f);
}

TEST_F(ContainerEngine, ADisabledContainerTakesItsWholeInsideOut) {
    ramp_ = Add(root(), "1 KHz Tone", "Ramp");
    recorder_ = Add(root(), "Audio Out", "Recorder");
    CContainer* box = AddContainer(root(), "Box");
    gain_ = Add(*box, "Level Adj", "Gain");
    WireInto(ramp_, "Out", box, gain_, "In");
    WireOut(gain_, "Out", box, recorder_, "In");
    box->SetDisabled(true);
    ASSERT_TRUE(Build()) << failure_.message;
    EXPECT_EQ(box->Unit(), nullptr);
    EXPECT_EQ(gain_->Unit(), nullptr);
    EXPECT_EQ(box->FindOrCreateIoModule()->Unit(), nullptr);
    EXPECT_NE(ramp_->Unit(), nullptr);
}

TEST_F(ContainerEngine, AnInputWhosePartnerAcrossTheBoundaryIsUnwiredGetsNoConnection) {
    recorder_ = Add(root(), "Audio Out", "Recorder");
    CContainer* box = AddContainer(root(), "Box");
    gain_ = Add(*box, "Level Adj", "Gain");
    // Inside: the IO module's spare feeds the gain; outside nothing reaches the box.
    CUG* io = box->FindOrCreateIoModule();
    CPlug2* io_plug = Plug(io, "Spare");
    ASSERT_NE(io_plug->Connect(Plug(gain_, "In")), nullptr);
    ASSERT_NE(io_plug->LinkedPlug(), nullptr);
    EXPECT_FALSE(io_plug->LinkedPlug()->HasWires());
    ASSERT_TRUE(Build()) << failure_.message;
    ASSERT_NE(gain_->Unit(), nullptr);
    UPlug* io_unit_plug = io->UnitForPlug(io_plug);
    ASSERT_NE(io_unit_plug, nullptr);
    EXPECT_FALSE(io_unit_plug->IsConnected());
    // The gain's input keeps its own value (a parameter, not the IO module's plug).
    for (connector* wire : gain_->Unit()->get_plug(0)->connectors())
        EXPECT_NE(wire->from, io_unit_plug);
}

TEST_F(ContainerEngine, FeedbackPathAbortsTheBuildAndLeavesNothingBehind) {
    MakeChain("1");
    CUG* back = Add(root(), "Level Adj", "Back");
    CLine2* forward = Wire(gain_, "Out", back, "In");
    CLine2* loop = Wire(back, "Out", gain_, "In");
    EXPECT_FALSE(BuildAndStart());
    EXPECT_EQ(engine_, nullptr);
    EXPECT_EQ(failure_.kind, EngineBuildFailure::Kind::feedback_path);
    EXPECT_EQ(failure_.message,
              "This patch contains a FEEDBACK path, (not supported at present).\n Please remove "
              "them before continuing.\n(They are highlighed in red)");
    ASSERT_EQ(messages_.all().size(), 1u);
    EXPECT_EQ(messages_.all().front(), failure_.message);
    // The two modules that close the loop, and the wire from the first to the second is red.
    ASSERT_NE(failure_.module, nullptr);
    ASSERT_NE(failure_.other_module, nullptr);
    const bool gain_and_back = (failure_.module == gain_ && failure_.other_module == back) ||
                               (failure_.module == back && failure_.other_module == gain_);
    EXPECT_TRUE(gain_and_back);
    EXPECT_TRUE(failure_.module == gain_ ? forward->IsHighlighted() : loop->IsHighlighted());
    // Nothing half-made: no module keeps a unit, and the project builds once the loop is gone.
    EXPECT_EQ(ModulesWithUnits(root()), 0);
    loop->DeleteObject();
    messages_.clear();
    ASSERT_TRUE(BuildAndStart()) << failure_.message;
    Run(kBlock);
    EXPECT_EQ(Recorded().size(), static_cast<size_t>(kBlock));
}

TEST_F(ContainerEngine, AModuleWiredToItselfIsAFeedbackPath) {
    gain_ = Add(root(), "Level Adj", "Gain");
    Wire(gain_, "Out", gain_, "In");
    EXPECT_FALSE(Build());
    EXPECT_EQ(failure_.kind, EngineBuildFailure::Kind::feedback_path);
    EXPECT_EQ(failure_.module, gain_);
    EXPECT_EQ(failure_.other_module, gain_);
    EXPECT_EQ(ModulesWithUnits(root()), 0);
}

TEST_F(ContainerEngine, AModuleWhoseUnitIsNotBuiltYetAbortsTheBuild) {
    MakeChain("1");
    CUG* oscillator = Add(root(), "Phase Dist Osc", "Osc");  // its unit class is not linked here
    ASSERT_NE(oscillator, nullptr);
    EXPECT_FALSE(Build());
    EXPECT_EQ(failure_.kind, EngineBuildFailure::Kind::unit_unavailable);
    EXPECT_FALSE(failure_.message.empty());
    EXPECT_EQ(ModulesWithUnits(root()), 0);
}

TEST_F(ContainerEngine, DeletingTheEngineMakesEveryModuleForgetItsUnit) {
    MakeChain("1");
    CContainer* box = AddContainer(root(), "Box");
    Add(*box, "Level Adj", "Inner");
    ASSERT_TRUE(BuildAndStart());
    EXPECT_GT(ModulesWithUnits(root()), 4);
    Run(kBlock);
    engine_.reset();
    EXPECT_EQ(ModulesWithUnits(root()), 0);
}

// MIDI automation: the panel controls of a container with a "MIDI Automator" sit between the
// automator and its output; the control wired to the automator's "Channel" is left out.
TEST_F(ContainerEngine, PanelControlsAreTiedToTheMidiAutomator) {
    auto* automated = Add<TestControl>(root(), "Slider", "Cutoff");
    auto* not_automatable = Add<TestControl>(root(), "Slider", "Label");
    not_automatable->automatable = false;
    auto* channel = Add<TestControl>(root(), "Slider", "Channel Select");
    CUG* automator = Add(root(), "MIDI Automator", "Automator");
    CPlug2* channel_value = Plug(channel, "Value");
    // The channel control feeds the automator's enum "Channel": a wire of its own kind.
    ASSERT_NE(Plug(channel, "MIDI Out"), nullptr);
    CLine2* channel_wire = new CLine2(channel_value, Plug(automator, "Channel"));
    root().AddChild(std::unique_ptr<CDocOb>(channel_wire));
    ASSERT_TRUE(Build()) << failure_.message;

    ug_container& root_unit = engine_->RootUnit();
    ASSERT_NE(root_unit.midi_automator(), nullptr);
    ASSERT_NE(root_unit.midi_automator_output(), nullptr);
    UPlug* hidden_out = root_unit.midi_automator()->find_plug_by_name("Hidden Output");
    UPlug* hidden_in = root_unit.midi_automator_output()->find_plug_by_name("Hidden Input");
    const auto fed_by_automator = [&](TestControl* control) {
        UPlug* midi_in = control->Unit()->find_plug_by_name("MIDI In");
        for (connector* wire : midi_in->connectors()) {
            if (wire->from == hidden_out)
                return true;
        }
        return false;
    };
    const auto feeds_output = [&](TestControl* control) {
        for (connector* wire : hidden_in->connectors()) {
            if (wire->from->owner() == control->Unit())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(fed_by_automator(automated));
    EXPECT_TRUE(feeds_output(automated));
    EXPECT_FALSE(fed_by_automator(not_automatable));
    EXPECT_FALSE(fed_by_automator(channel));
    EXPECT_FALSE(feeds_output(channel));
    // The channel control is never automated: its controller id is none.
    auto* channel_unit = dynamic_cast<ug_control*>(channel->Unit());
    ASSERT_NE(channel_unit, nullptr);
    EXPECT_EQ(channel_unit->get_controller_id(), -1);
    // The hidden connections place the control between the automator and its output.
    EXPECT_GT(root_unit.midi_automator()->sort_order(), automated->Unit()->sort_order());
    EXPECT_GT(automated->Unit()->sort_order(), root_unit.midi_automator_output()->sort_order());
}

// A structural edit while the engine runs goes through the application's stop and restart.
class RecordingHooks : public EngineEditHooks {
public:
    bool IsEngineRunning() const override { return running; }
    void StopEngineForChange() override { calls.push_back("stop"); }
    void RestartEngine() override { calls.push_back("restart"); }
    bool running = true;
    std::vector<std::string> calls;
};

TEST_F(ContainerEngine, DeletingTheSelectionStopsAndRestartsARunningEngine) {
    MakeChain("1");
    RecordingHooks hooks;
    EngineEditHooks::install(&hooks);
    gain_->SetSelected(true, false);
    root().DeleteSelection();
    EngineEditHooks::install(nullptr);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"stop", "restart"}));
    for (CUG* module : root().ChildModules())
        EXPECT_NE(module->GetTitle(), "Gain");
    EXPECT_FALSE(Plug(ramp_, "Out")->HasWires());
}

TEST_F(ContainerEngine, ContainerSettingsReachTheirUnitsAndOneEngineExistsAtATime) {
    CContainer* box = AddContainer(root(), "Box");
    Add(*box, "Midi to CV", "Notes");
    Plug(box, "Polyphony")->SetValueText("500");
    Plug(box, "MIDI Automation")->SetValueText("1");
    ASSERT_TRUE(Build()) << failure_.message;
    auto* unit = dynamic_cast<ug_container*>(box->Unit());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->polyphony(), 200);  // the setting, clamped
    EXPECT_EQ(unit->voice_count(), 200);
    EXPECT_TRUE(unit->midi_automation());
    VlAudioMaster other;
    EXPECT_THROW(ProjectEngine::Build(root(), other), std::logic_error);
    EXPECT_EQ(box->Unit(), unit);  // the engine that exists keeps its units
    engine_.reset();
    EXPECT_TRUE(Build());
}

TEST_F(ContainerEngine, ADisabledRootMakesNoEngine) {
    MakeChain("1");
    root().SetDisabled(true);
    EXPECT_FALSE(Build());
    EXPECT_EQ(failure_.kind, EngineBuildFailure::Kind::no_unit);
    EXPECT_EQ(ModulesWithUnits(root()), 0);
    EXPECT_EQ(messages_.all().size(), 1u);
}

}  // namespace
}  // namespace project_test
