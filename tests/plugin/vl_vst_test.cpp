// The plug-in object in this process, driven through its effect record as a host drives it:
// start-up from a project file, the engine built on resume and deleted on suspend, blocks while
// stopped and running, host parameters both ways, programs, chunks, names, pins and capabilities.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "document/container.h"
#include "document/generic_parameter.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "engine/ug_control.h"
#include "engine/vl_audio_master.h"
#include "engine/vl_exception.h"
#include "platform/message_sink.h"
#include "platform/vst2/opcodes.h"
#include "plugin/document_engine_builder.h"
#include "plugin/document_shell_container.h"
#include "plugin/vl_vst.h"
#include "plugin_test_support.h"

namespace {

using namespace plugin_test;

// What the plug-in asked of its host.
struct HostRecord {
    // Opcodes are kept in arrival order and include the ones the callback answers with 0, so
    // count() can also show that a request was not made.
    std::vector<int32_t> opcodes;
    std::vector<std::pair<int32_t, float>> automated;
    struct Midi {
        int32_t delta;
        uint8_t status, data1, data2;
        // Lets a whole list of received events be compared in one EXPECT_EQ, so a missing, extra
        // or reordered event fails as well as a wrong byte.
        bool operator==(const Midi&) const = default;
    };
    std::vector<Midi> midi;
    // Counts calls, not events: one call that carries three events adds 1 here and three entries
    // to midi. Tests that expect no output check this, since even an empty list would raise it.
    int sends = 0;
    int count(int32_t opcode) const {
        return static_cast<int>(std::count(opcodes.begin(), opcodes.end(), opcode));
    }
};
// The callback is a plain function and cannot reach the fixture, so the record of the running test
// is found through this global. SetUp points it at the fixture's member and TearDown clears it.
HostRecord* g_host = nullptr;

// Plays the host's side of the effect interface. It logs the opcode first and then answers the few
// requests that matter here; the rest get 0, which includes the idle and MIDI requests that tests
// merely count.
intptr_t host_callback(vl::AEffect*, int32_t opcode, int32_t index, intptr_t, void* ptr,
                       float opt) {
    // Without a current record there is nowhere to log, so a call that arrives outside a test's
    // lifetime gets 0 instead of writing through a null pointer.
    if (g_host == nullptr)
        return 0;
    g_host->opcodes.push_back(opcode);
    switch (opcode) {
        case vl::HOST_VERSION:
            return vl::kVstVersion;
        case vl::HOST_AUTOMATE:
            g_host->automated.emplace_back(index, opt);
            return 0;
        case vl::HOST_PROCESS_EVENTS: {
            ++g_host->sends;
            auto* events = static_cast<vl::VstEvents*>(ptr);
            for (int32_t i = 0; i < events->numEvents; ++i) {
                // The event is read as MIDI without a look at its type field, so this host suits a
                // plug-in that sends MIDI events and no other kind.
                auto* e = reinterpret_cast<vl::VstMidiEvent*>(vl::vst_event_slots(events)[i]);
                // midiData holds plain char, which may be signed, so status 0x90 could read as a
                // negative number. The casts bring the bytes back to 0 to 255 before they are
                // compared.
                g_host->midi.push_back({e->deltaFrames, static_cast<uint8_t>(e->midiData[0]),
                                        static_cast<uint8_t>(e->midiData[1]),
                                        static_cast<uint8_t>(e->midiData[2])});
            }
            return 1;
        }
        default:
            return 0;
    }
}

// Counts builds; can refuse like a patch with a feedback path.
class CountingBuilder : public EngineBuilder {
public:
    // The count and the rate are noted before the refusal, so a build that throws still counts as
    // an attempt. Otherwise the work goes to the real builder, and the tests run real engines.
    std::unique_ptr<EngineGraph> Build(ShellContainer& root, VlAudioMaster& master) override {
        ++builds;
        last_rate = master.SampleRate();
        // Stands in for a graph with a loop, without the need to wire one. The exception names no
        // modules, so both pointers are null and whoever catches it must cope with that.
        if (feedback)
            throw VlException(VlException::kFeedbackPath, nullptr, nullptr);
        return inner.Build(root, master);
    }
    // Counts and does not pass the call on to inner. A test that looks for highlighted wires with
    // this builder therefore sees only highlighting that happens outside this call.
    void HighlightFeedback(const VlException&) override { ++highlights; }
    // Passed on unchanged, so that a parameter is matched to its unit just as it would be without
    // the counting layer.
    ug_control* ControlUnitOf(generic_parameter& parameter) override {
        return inner.ControlUnitOf(parameter);
    }

    DocumentEngineBuilder inner;
    bool feedback = false;
    int builds = 0;
    int highlights = 0;
    double last_rate = 0;
};

// Each test gets a scratch folder, a host record and at most one live plug-in. A test calls
// start(), checks the result for null, and from then on goes through the effect record. A second
// start() must follow a close(), because the pointers are simply overwritten.
class PluginObject : public ::testing::Test {
protected:
    void SetUp() override {
        g_host = &host;
        vl::MessageSink::instance().set_echo(false);
        // The sink is shared by the whole process, so messages left by an earlier test would upset
        // the checks on how many messages were shown.
        vl::MessageSink::instance().clear();
    }
    void TearDown() override {
        // Closing comes before g_host is cleared, so whatever the plug-in asks of its host while
        // it shuts down still lands in a live record.
        close();
        g_host = nullptr;
        vl::MessageSink::instance().set_echo(true);
    }

    // Writes the project beside the library path and starts a plug-in on it.
    vl::AEffect* start(const std::vector<uint8_t>& project, bool feedback = false) {
        // The file is named after the library, Test.dat for Test.so, and is written before
        // construction because the plug-in reads it while it starts.
        write_bytes(scratch.Path("Test.dat"), project);
        return start_existing(feedback);
    }
    // Starts on whatever the scratch folder holds. With no project written beforehand this is how
    // a missing data file is tested.
    vl::AEffect* start_existing(bool feedback = false) {
        VlVstSetup setup;
        setup.services = make_test_services(scratch.path() + "/", scratch.Path("Test.so"));
        auto counting = std::make_unique<CountingBuilder>();
        counting->feedback = feedback;
        // The raw pointer is taken before the move, since counting is null afterwards. The setup
        // owns the builder from then on, so this pointer is for reading counters while the plug-in
        // exists.
        builder = counting.get();
        setup.builder = std::move(counting);
        setup.module_path = scratch.Path("Test.so");
        vl::AudioEffect* made = make_vl_vst(&host_callback, std::move(setup));
        plugin = static_cast<VlVst*>(made);
        // A failed start-up returns null, and effect then becomes null too. Tests check that with
        // ASSERT before anything else, because dispatch() uses effect without a check.
        effect = made != nullptr ? made->getAeffect() : nullptr;
        return effect;
    }
    // May be called twice: the first call sets effect to null and the next one sends nothing.
    // Tests that start several plug-ins rely on this, as TearDown closes once more. Nothing is
    // deleted here; ending the object is left to PLUG_CLOSE.
    void close() {
        if (effect != nullptr)
            effect->dispatcher(effect, vl::PLUG_CLOSE, 0, 0, nullptr, 0.f);
        effect = nullptr;
        plugin = nullptr;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string text(int32_t opcode, int32_t index = 0) {
        char buffer[256];
        // The buffer starts full of non-zero bytes, so the text ends only where the plug-in put a
        // terminator. An expected empty text thus proves that a terminator was written, where a
        // zeroed buffer would prove nothing.
        std::memset(buffer, 'x', sizeof buffer);
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }
    // The on or off state travels in the value argument, not in the index: 1 resumes and 0
    // suspends.
    void resume() { dispatch(vl::PLUG_MAINS_CHANGED, 0, 1); }
    void suspend() { dispatch(vl::PLUG_MAINS_CHANGED, 0, 0); }
    // Reaches through the shell's view to the document container behind it, where the panel
    // controls live. The result is null when the view is of another type.
    CContainer* top() {
        auto* view = dynamic_cast<DocumentShellContainer*>(plugin->TopContainer());
        return view != nullptr ? &view->Container() : nullptr;
    }
    // One level above top(): the root holds the top container and, beside it, the endpoint modules
    // that stand for the host's plugs.
    CContainer* root() { return dynamic_cast<CContainer*>(plugin->App().GetDocument()->Root()); }
    // The name must belong to a child of the top container that is a TestPanelControl, as the
    // result of the cast is dereferenced unchecked. The project must therefore have been made with
    // controls.
    TestPanelControl& control(std::string_view name) {
        return *dynamic_cast<TestPanelControl*>(child_named(*top(), name));
    }
    TestPanelControl& cutoff() { return control("Cutoff frequency of the big ladder filter"); }
    // Returns a copy, so a list already fetched does not change when the sink is cleared or gets
    // another message.
    std::vector<std::string> messages() { return vl::MessageSink::instance().messages(); }

    Scratch scratch;
    HostRecord host;
    VlVst* plugin = nullptr;
    vl::AEffect* effect = nullptr;
    CountingBuilder* builder = nullptr;
};

// Sample storage together with the pointer array a process call takes. Zero channels are allowed
// and give an empty pointer list, as an instrument without audio inputs needs.
struct Buffers {
    Buffers(int channels, int frames, float value)
        : data(static_cast<size_t>(channels),
               std::vector<float>(static_cast<size_t>(frames), value)) {
        // The pointers are collected once the channels have their final size. Resizing a channel
        // later, or copying the whole object, would leave them aimed at the wrong storage.
        for (auto& c : data)
            pointers.push_back(c.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// The in-process projects carry panel controls unless a test says otherwise.
std::vector<uint8_t> project(ProjectShape shape = {}) {
    // Overrides what the caller put in the shape. A test that wants the shape's own setting calls
    // make_project_bytes directly instead.
    shape.controls = true;
    return make_project_bytes(shape);
}

TEST_F(PluginObject, StartUpAnnouncesWhatTheProjectHolds) {
    ASSERT_NE(start(project()), nullptr);
    EXPECT_EQ(effect->magic, vl::kEffectMagic);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numParams, 3);
    EXPECT_EQ(effect->numPrograms,
              32);  // the project's count: the top container has "Patch Select"
    // The four characters of the project's id are packed with the first one in the highest byte.
    EXPECT_EQ(effect->uniqueID, ('V' << 24) | ('L' << 16) | ('t' << 8) | 's');
    // Compared as a whole and not bit by bit, so a flag too many fails the test just as a missing
    // one does.
    EXPECT_EQ(effect->flags, vl::EFFECT_CAN_REPLACE | vl::EFFECT_PROGRAMS_ARE_CHUNKS |
                                 vl::EFFECT_IS_SYNTH);  // can mono is off in this project
    EXPECT_TRUE(plugin->IsReplacing());
    EXPECT_FALSE(plugin->IsRunning());
    EXPECT_EQ(host.count(vl::HOST_NEED_IDLE), 1);
    EXPECT_EQ(dispatch(vl::PLUG_GET_PROGRAM), 0);
    EXPECT_EQ(dispatch(vl::PLUG_GET_VENDOR_VERSION), 1);
    EXPECT_EQ(plugin->App().VendorText(), "Orbelion");
    EXPECT_FALSE(plugin->App().GetDocument()->IsEditable());
    EXPECT_EQ(plugin->App().AppFolder(), scratch.path() + "/");
}

// The order matters beyond this test: parameter 1 is the cutoff and parameter 2 is Mode, and later
// tests use these indices without looking the names up.
TEST_F(PluginObject, AutomatableParametersComeFirstEachGroupByName) {
    ASSERT_NE(start(project()), nullptr);
    EXPECT_EQ(text(vl::PLUG_GET_PARAM_NAME, 0), "Attack");
    EXPECT_EQ(text(vl::PLUG_GET_PARAM_NAME, 1), "Cutoff frequency of the big lad");  // 31 of 40
    EXPECT_EQ(text(vl::PLUG_GET_PARAM_NAME, 2), "Mode");
    EXPECT_EQ(text(vl::PLUG_GET_PARAM_DISPLAY, 1), "2.5");
    EXPECT_EQ(text(vl::PLUG_GET_PARAM_LABEL, 1), "volts");
    EXPECT_EQ(dispatch(vl::PLUG_CAN_BE_AUTOMATED, 1), 1);
    EXPECT_EQ(dispatch(vl::PLUG_CAN_BE_AUTOMATED, 2), 0);
    // The host sees the value on a scale from 0 to 1 while the panel shows ten times as much: the
    // text 2.5 reads as 0.25 here. The other cutoff values in these tests follow the same rule,
    // such as 7.5 and 0.75.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.25f);
    // The index equal to the count: 0 and empty texts.
    EXPECT_EQ(effect->getParameter(effect, 3), 0.0f);
    EXPECT_EQ(text(vl::PLUG_GET_PARAM_NAME, 3), "");
    EXPECT_EQ(dispatch(vl::PLUG_CAN_BE_AUTOMATED, 3), 0);
}

TEST_F(PluginObject, CountsFollowTheTopContainer) {
    struct Case {
        int inputs, outputs;
        bool patch_select;
        bool controls;
        int32_t parameters, programs;
    };
    // The three rows vary one thing against another: no controls gives no parameters, and without
    // the patch select module there is one program whatever the settings say. Only the middle row
    // has it, and so reports the default 16.
    const Case cases[] = {
        {3, 2, false, false, 0, 1}, {0, 1, true, true, 3, 16}, {4, 4, false, true, 3, 1}};
    const std::unique_ptr<DocumentProjectServices> services = make_test_services();
    for (const Case& c : cases) {
        const std::unique_ptr<CContainer> made = make_project_root({.inputs = c.inputs,
                                                                    .outputs = c.outputs,
                                                                    .midi = false,
                                                                    .patch_select = c.patch_select,
                                                                    .controls = c.controls},
                                                                   services->Registry());
        ProjectSettings settings;  // program count 16 by default
        settings.id_text = "ab";
        ASSERT_NE(start(project_bytes(settings, *made, services->Registry())), nullptr);
        EXPECT_EQ(effect->numInputs, c.inputs);
        EXPECT_EQ(effect->numOutputs, c.outputs);
        EXPECT_EQ(effect->numParams, c.parameters);
        EXPECT_EQ(effect->numPrograms, c.programs);
        // An id shorter than four characters is filled up with spaces on the right, so "ab"
        // becomes 'a', 'b', space, space.
        EXPECT_EQ(effect->uniqueID, ('a' << 24) | ('b' << 16) | (' ' << 8) | ' ');
        // These two flags are the reverse of those in the start-up test, mono on and synth off, so
        // neither can be a fixed value.
        EXPECT_NE(effect->flags & vl::EFFECT_CAN_MONO, 0);
        EXPECT_EQ(effect->flags & vl::EFFECT_IS_SYNTH, 0);
        // Must come before the next round, because start() overwrites effect without closing the
        // plug-in it pointed to.
        close();
    }
}

TEST_F(PluginObject, TheHostPlugsAreWiredToNewEndpointModules) {
    ASSERT_NE(start(project({.inputs = 2, .outputs = 3})), nullptr);
    CUG* in = child_named(*root(), "VST Input");
    CUG* out = child_named(*root(), "VST Output");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    // The MIDI plug, one "Audio" plug per wired channel, and the spare that follows them.
    ASSERT_EQ(in->PlugCount(), 4);
    // With two inputs and three outputs the sums are 1 + 2 + 1 = 4 for the input module and 1 + 3
    // + 1 = 5 for the output module. Plug 0 is MIDI, so audio channel n sits at plug n on both.
    ASSERT_EQ(out->PlugCount(), 5);
    EXPECT_TRUE(in->PlugAt(3)->IsSpareAutoPlug());
    EXPECT_TRUE(out->PlugAt(4)->IsSpareAutoPlug());
    // Top container plug by top container plug, in its plug order.
    struct Expected {
        const char* top_plug;
        CUG* endpoint;
        int endpoint_plug;
    };
    for (const Expected& e :
         {Expected{"In 1", in, 1}, Expected{"In 2", in, 2}, Expected{"MIDI In", in, 0},
          Expected{"Out 1", out, 1}, Expected{"Out 2", out, 2}, Expected{"Out 3", out, 3},
          Expected{"MIDI Out", out, 0}}) {
        SCOPED_TRACE(e.top_plug);
        CPlug2* plug = top()->FindPlug(e.top_plug);
        ASSERT_NE(plug, nullptr);
        // Exactly one wire is asked for, so the connection checked next is also the only one the
        // plug has.
        EXPECT_EQ(plug->WireCount(), 1u);
        EXPECT_TRUE(plug->IsConnectedTo(e.endpoint->PlugAt(e.endpoint_plug)));
    }
    std::vector<std::string> order;
    for (int i = 0; i < plugin->TopContainer()->PlugCount(); ++i) {
        const ShellPlug plug = plugin->TopContainer()->Plug(i);
        // The spare plug that grows new channels is no host plug and is left out, and so are plugs
        // of any direction other than in or out.
        if (!plug.spare_auto_duplicate && (plug.direction == DR_IN || plug.direction == DR_OUT))
            order.push_back(plug.name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"In 1", "In 2", "MIDI In", "Out 1", "Out 2", "Out 3",
                                               "MIDI Out"}));
}

TEST_F(PluginObject, EveryFailedStartUpEndsThatConstructionOnly) {
    // No exception reaches the caller: construction gives null and the reason goes to the message
    // sink.
    EXPECT_EQ(start_existing(), nullptr);  // no project at all
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              "Test: Can't find plugin data file. (" + scratch.Path("Test.dat") + ")");

    EXPECT_EQ(start(make_empty_project_bytes()), nullptr);
    // The message of the first failure is still in the sink, so the newest one is looked at.
    EXPECT_EQ(messages().back(), "Test: The project holds no container.");

    // The next construction in the same process tries again.
    EXPECT_NE(start(project()), nullptr);
}

TEST_F(PluginObject, ResumeBuildsTheEngineAndSuspendDeletesIt) {
    ASSERT_NE(start(project()), nullptr);
    dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, 441);
    resume();
    EXPECT_EQ(builder->builds, 1);
    EXPECT_TRUE(plugin->IsRunning());
    ASSERT_NE(plugin->App().AudioMaster(), nullptr);
    // The host's 441 frames are served by an engine block of 63, and 441 / 63 = 7, so one host
    // call runs seven whole engine blocks.
    EXPECT_EQ(plugin->App().AudioMaster()->BlockSize(), 63);
    EXPECT_EQ(host.count(vl::HOST_WANT_MIDI), 1);

    // The output starts at 9, a value the input never holds at that place on channel 1 except at
    // frame 9, so skipped frames stand out. The rising and falling ramps tell the two channels
    // apart and show any shift in time.
    Buffers in(2, 441, 0.0f), out(2, 441, 9.0f);
    for (int i = 0; i < 441; ++i) {
        in.data[0][i] = static_cast<float>(i);
        in.data[1][i] = -static_cast<float>(i);
    }
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 441);
    // Full equality over all 441 frames shows that the samples pass the seven engine blocks
    // without delay, gaps or change of gain.
    EXPECT_EQ(out.data[0], in.data[0]);
    EXPECT_EQ(out.data[1], in.data[1]);

    suspend();
    EXPECT_FALSE(plugin->IsRunning());
    EXPECT_EQ(plugin->App().AudioMaster(), nullptr);
    // Stopped: a replacing call writes silence, an accumulating one adds nothing.
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 441);
    // The buffer still held the ramp from the running block, 100 at this frame, so 0 can only come
    // from the stopped plug-in writing it.
    EXPECT_EQ(out.data[0][100], 0.0f);
    Buffers added(2, 441, 0.5f);
    effect->process(effect, in.pointers.data(), added.pointers.data(), 441);
    EXPECT_EQ(added.data[1][100], 0.5f);
    EXPECT_EQ(host.sends, 0);
}

TEST_F(PluginObject, ABlockBeforeTheFirstResumeIsSilentAndSendsNothing) {
    ASSERT_NE(start(project({.inputs = 1, .outputs = 1})), nullptr);
    Buffers in(1, 64, 0.5f), out(1, 64, 3.0f);
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0], std::vector<float>(64, 0.0f));
    EXPECT_EQ(host.sends, 0);
}

// The mode is fixed by the first block after a resume. Frame 3 goes from 1 to 1.25 by adding 0.25,
// and to 1.5 when the replacing call still adds. After suspend and resume the replacing call comes
// first and leaves 0.25. These values are exact in binary, so plain equality works.
TEST_F(PluginObject, TheFirstCallOfARunDecidesAddingForTheWholeRun) {
    ASSERT_NE(start(project({.inputs = 1, .outputs = 1})), nullptr);
    dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, 64);
    resume();
    Buffers in(1, 64, 0.25f), out(1, 64, 1.0f);
    effect->process(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0][3], 1.25f);
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0][3], 1.5f);  // still adding
    suspend();
    resume();
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0][3], 0.25f);
}

TEST_F(PluginObject, ASampleRateChangeRebuildsOnlyARunningEngine) {
    ASSERT_NE(start(project()), nullptr);
    dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, 48000.f);  // stopped: only stored
    EXPECT_EQ(builder->builds, 0);
    resume();
    EXPECT_EQ(builder->builds, 1);
    EXPECT_EQ(builder->last_rate, 48000.0);
    // Setting the rate that already applies must not cost a rebuild, which would throw away the
    // running engine and its state.
    dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, 48000.f);  // the same rate
    EXPECT_EQ(builder->builds, 1);
    dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, 96000.f);
    EXPECT_EQ(builder->builds, 2);
    EXPECT_EQ(builder->last_rate, 96000.0);
    EXPECT_TRUE(plugin->IsRunning());
    EXPECT_EQ(plugin->App().AudioMaster()->SampleRate(), 96000.0);
}

TEST_F(PluginObject, AFeedbackPathLeavesTheEngineStoppedAndSilent) {
    ASSERT_NE(start(project({.inputs = 1, .outputs = 1}), /*feedback=*/true), nullptr);
    resume();
    EXPECT_FALSE(plugin->IsRunning());
    EXPECT_EQ(plugin->App().AudioMaster(), nullptr);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], kFeedbackPathMessage);
    // The plug-in catches the builder's exception, shows one message and asks the builder once to
    // mark the loop. The host's resume call itself returns normally.
    EXPECT_EQ(builder->highlights, 1);
    Buffers in(1, 64, 0.5f), out(1, 64, 3.0f);
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0][0], 0.0f);
}

TEST_F(PluginObject, OnlyAProjectWithMidiInputAsksForMidi) {
    ASSERT_NE(start(make_project_bytes({.inputs = 1, .outputs = 1, .midi = false})), nullptr);
    resume();
    EXPECT_EQ(host.count(vl::HOST_WANT_MIDI), 0);
    char yes[] = "receiveVstMidiEvent";
    char send[] = "sendVstMidiEvent";
    // The answer -1 is a firm no for a capability the plug-in knows but this project lacks. An
    // unknown text gets 0 instead, as the next test shows.
    EXPECT_EQ(dispatch(vl::PLUG_CAN_DO, 0, 0, yes), -1);
    EXPECT_EQ(dispatch(vl::PLUG_CAN_DO, 0, 0, send), -1);
}

TEST_F(PluginObject, CanDoComparesWholeTexts) {
    ASSERT_NE(start(project()), nullptr);
    char receive[] = "receiveVstMidiEvent";
    char send[] = "sendVstMidiEvent";
    // The name of a real capability with one letter added: a comparison of the beginning alone
    // would wrongly answer 1.
    char longer[] = "sendVstMidiEventX";
    char other[] = "receiveVstEvents";
    EXPECT_EQ(dispatch(vl::PLUG_CAN_DO, 0, 0, receive), 1);
    EXPECT_EQ(dispatch(vl::PLUG_CAN_DO, 0, 0, send), 1);
    EXPECT_EQ(dispatch(vl::PLUG_CAN_DO, 0, 0, longer), 0);
    EXPECT_EQ(dispatch(vl::PLUG_CAN_DO, 0, 0, other), 0);
}

TEST_F(PluginObject, HostMidiGoesThroughThePatchAndBackToTheHost) {
    ASSERT_NE(start(project({.inputs = 0, .outputs = 1})), nullptr);
    dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, 997);
    resume();
    vl::VstMidiEvent events[3]{};
    // One delta lies before the block and one on its last frame, 996 of 997. The negative one is
    // expected back as 0, so a late event is played at the start of the block and not dropped.
    const int32_t deltas[] = {-5, 3, 996};
    // 0xC3 is a program change, which has a single data byte in MIDI. The 64 sent as its second
    // data byte is therefore not expected back; 0xFF stands in that place.
    const uint8_t statuses[] = {0x90, 0xC3, 0x80};
    // The event list ends in an array of pointers whose real length is given by numEvents. The
    // extra member behind the head provides the room for three slots.
    struct {
        vl::VstEvents head;
        vl::VstEvent* more[3];
    } list{};
    list.head.numEvents = 3;
    for (int i = 0; i < 3; ++i) {
        events[i].type = vl::VST_EVENT_MIDI;
        events[i].byteSize = 24;
        events[i].deltaFrames = deltas[i];
        events[i].midiData[0] = static_cast<char>(statuses[i]);
        events[i].midiData[1] = 5;
        events[i].midiData[2] = 64;
        // The slots hold pointers to the local events, not copies, so the array must stay alive
        // while the plug-in may still read the list.
        vl::vst_event_slots(&list.head)[i] = reinterpret_cast<vl::VstEvent*>(&events[i]);
    }
    EXPECT_EQ(dispatch(vl::PLUG_PROCESS_EVENTS, 0, 0, &list.head), 1);
    Buffers in(0, 997, 0.0f), out(1, 997, 0.0f);
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 997);
    EXPECT_EQ(host.midi, (std::vector<HostRecord::Midi>{
                             {0, 0x90, 5, 64}, {3, 0xC3, 5, 0xFF}, {996, 0x80, 5, 64}}));
    // The list is used by one block only.
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 997);
    EXPECT_EQ(host.midi.size(), 3u);
}

TEST_F(PluginObject, HostValuesWithoutAnEngineGoToTheDocumentUnreported) {
    ASSERT_NE(start(project()), nullptr);
    // The local reference hides the fixture's method of the same name, so the method has to be
    // called through this.
    TestPanelControl& cutoff = this->cutoff();
    effect->setParameter(effect, 1, 0.75f);
    EXPECT_EQ(cutoff.get_text(), "7.5");
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.75f);
    EXPECT_TRUE(host.automated.empty());

    // From a thread other than the GUI thread the value waits for the idle step.
    std::thread([&] { effect->setParameter(effect, 1, 0.5f); }).join();
    EXPECT_EQ(cutoff.get_text(), "7.5");
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.5f);
    dispatch(vl::PLUG_IDLE);
    EXPECT_EQ(cutoff.get_text(), "5");
    EXPECT_TRUE(host.automated.empty());
}

TEST_F(PluginObject, HostValuesWithAnEngineReachTheUnitAtTheNextBlockAndTheDocumentAtOnce) {
    ASSERT_NE(start(project({.inputs = 1, .outputs = 1})), nullptr);
    dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, 64);
    resume();
    TestPanelControl& cutoff = this->cutoff();
    // A control has a unit only while an engine exists, so it is fetched after resume. The pointer
    // belongs to that engine and is of no use after a suspend.
    auto* unit = dynamic_cast<ug_control*>(cutoff.Unit());
    ASSERT_NE(unit, nullptr);
    Buffers in(1, 64, 0.0f), out(1, 64, 0.0f);
    effect->setParameter(effect, 1, 0.75f);
    EXPECT_EQ(cutoff.get_text(), "7.5");  // the GUI thread: the document has it at once
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_FLOAT_EQ(unit->get_normalised(), 0.75f);
    EXPECT_TRUE(host.automated.empty());

    // From the host's automation thread, with no idle call ever: the engine takes it at the
    // next block, the document at the next GUI-side call.
    std::thread([&] { effect->setParameter(effect, 1, 0.6f); }).join();
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_FLOAT_EQ(unit->get_normalised(), 0.6f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.6f);
    // Asking for the display text is the call that moves the waiting value into the document, so
    // 0.6 shows as 6 without any idle step.
    EXPECT_EQ(text(vl::PLUG_GET_PARAM_DISPLAY, 1), "6");
    std::thread([&] { effect->setParameter(effect, 1, 0.4f); }).join();
    void* data = nullptr;
    const intptr_t size = dispatch(vl::PLUG_GET_CHUNK, 0, 0, &data);
    ASSERT_GT(size, 0);
    // Copied out because the plug-in owns the memory behind data, and this chunk is used again
    // after the plug-in has been closed.
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data),
                                     static_cast<uint8_t*>(data) + size);
    // Taking the chunk has to bring in the waiting 0.4 first, or the host would save the older
    // 0.6.
    EXPECT_EQ(cutoff.Value(0), "4");
    EXPECT_EQ(host.count(vl::HOST_AUTOMATE), 0);

    // Suspend and resume build the engine from the document, which holds what the host set.
    std::thread([&] { effect->setParameter(effect, 1, 0.3f); }).join();
    suspend();
    resume();
    EXPECT_EQ(this->cutoff().get_text(), "3");
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.3f);
    // The new engine's slots carry the next value as before.
    effect->setParameter(effect, 1, 0.2f);
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    // Fetched again, since the earlier unit went with the engine that suspend deleted.
    auto* rebuilt = dynamic_cast<ug_control*>(this->cutoff().Unit());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FLOAT_EQ(rebuilt->get_normalised(), 0.2f);

    // A new instance given the chunk plays the value the chunk was taken with.
    close();
    ASSERT_NE(start(project({.inputs = 1, .outputs = 1})), nullptr);
    // PLUG_SET_CHUNK takes a pointer to writable memory, so the constant original is copied first.
    std::vector<uint8_t> again = chunk;
    ASSERT_EQ(dispatch(vl::PLUG_SET_CHUNK, 0, static_cast<intptr_t>(again.size()), again.data()),
              1);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.4f);
    EXPECT_EQ(this->cutoff().get_text(), "4");
    EXPECT_EQ(text(vl::PLUG_GET_PARAM_DISPLAY, 1), "4");
}

TEST_F(PluginObject, AStoppedEngineLeavesNoStaleBuffers) {
    ASSERT_NE(start(project({.inputs = 1, .outputs = 1})), nullptr);
    dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, 64);
    resume();
    Buffers in(1, 64, 0.25f), out(1, 64, 3.0f);
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0], std::vector<float>(64, 0.25f));
    // Stops the engine from within while the host still believes the plug-in is resumed, so blocks
    // keep arriving without a suspend.
    plugin->App().AudioMaster()->RequestStop();
    Buffers stale(1, 64, 3.0f);
    effect->processReplacing(effect, in.pointers.data(), stale.pointers.data(), 64);
    EXPECT_EQ(stale.data[0], std::vector<float>(64, 0.0f));
    // In place, as some hosts run: the input is not handed back either.
    Buffers shared(1, 64, 0.5f);
    // Input and output are the same memory here. If the plug-in merely returned, the host would
    // hear its own 0.5 again, so silence has to be written.
    effect->processReplacing(effect, shared.pointers.data(), shared.pointers.data(), 64);
    EXPECT_EQ(shared.data[0], std::vector<float>(64, 0.0f));
}

TEST_F(PluginObject, AStoppedEngineAddsNothing) {
    ASSERT_NE(start(project({.inputs = 1, .outputs = 1})), nullptr);
    dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, 64);
    resume();
    plugin->App().AudioMaster()->RequestStop();
    Buffers in(1, 64, 0.25f), out(1, 64, 3.0f);
    // In adding mode the buffer belongs to earlier sources as well: the 3.0 must stay, neither
    // cleared to silence nor raised by the 0.25 input.
    effect->process(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0], std::vector<float>(64, 3.0f));
}

TEST_F(PluginObject, NonFiniteHostInputReadsAsSilence) {
    ASSERT_NE(start(project({.inputs = 1, .outputs = 1})), nullptr);
    dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, 64);
    resume();
    Buffers in(1, 64, 0.25f), out(1, 64, 3.0f);
    in.data[0][1] = std::numeric_limits<float>::quiet_NaN();
    in.data[0][2] = std::numeric_limits<float>::infinity();
    in.data[0][3] = -std::numeric_limits<float>::infinity();
    in.data[0][4] = std::numeric_limits<float>::signaling_NaN();
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    std::vector<float> expected(64, 0.25f);
    // Frames 1 to 4 become 0 and frames 0 and 5 onwards keep 0.25, so the bad samples are replaced
    // one by one and do not silence or spoil their neighbours.
    std::fill(expected.begin() + 1, expected.begin() + 5, 0.0f);
    EXPECT_EQ(out.data[0], expected);
}

TEST_F(PluginObject, EditsAreReportedAsAutomationProgramChangesAreNot) {
    ASSERT_NE(start(project()), nullptr);
    TestPanelControl& cutoff = this->cutoff();
    TestPanelControl& mode = control("Mode");
    // Unlike setParameter, a change made on the control itself must be told to the host, or it
    // could not record it. The text 3 goes out as parameter 1 with 0.3.
    cutoff.set_text("3");  // a user's edit on the panel
    ASSERT_EQ(host.automated.size(), 1u);
    EXPECT_EQ(host.automated[0].first, 1);
    EXPECT_FLOAT_EQ(host.automated[0].second, 0.3f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.3f);
    // The host can still read the new value of a parameter that is not automatable, but gets no
    // callback, so the list stays at one entry.
    mode.set_text("9");  // not automatable
    EXPECT_EQ(host.automated.size(), 1u);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.9f);

    dispatch(vl::PLUG_SET_PROGRAM, 0, 1);  // program 1 holds 7.5
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.75f);
    EXPECT_EQ(host.automated.size(), 1u);
    EXPECT_EQ(dispatch(vl::PLUG_GET_PROGRAM), 1);
    // The panel switching programs does not change what the host set.
    top()->SetCurrentProgram(5);
    EXPECT_EQ(dispatch(vl::PLUG_GET_PROGRAM), 1);
    // Out of range: ignored.
    dispatch(vl::PLUG_SET_PROGRAM, 0, -1);
    // Programs run from 0 to 31, so 32 is the first index past the end. Neither bad call may move
    // the host's program or the one on the panel.
    dispatch(vl::PLUG_SET_PROGRAM, 0, 32);
    EXPECT_EQ(dispatch(vl::PLUG_GET_PROGRAM), 1);
    EXPECT_EQ(top()->CurrentProgram(), 5);
}

TEST_F(PluginObject, ProgramNamesAreCutToTheHostsBuffers) {
    ASSERT_NE(start(project()), nullptr);
    EXPECT_EQ(text(vl::PLUG_GET_PROGRAM_NAME), "Init");
    char name[64];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(dispatch(vl::PLUG_GET_PROGRAM_NAME_INDEXED, 1, -1, name), 1);
    // The name comes back cut to 24 characters plus a terminator, shorter than the 31 allowed for
    // parameter and effect names.
    EXPECT_EQ(std::string(name), "A program name longer th");
    EXPECT_EQ(dispatch(vl::PLUG_GET_PROGRAM_NAME_INDEXED, 32, -1, name), 0);  // not a program
    char rename[] = "Renamed";
    dispatch(vl::PLUG_SET_PROGRAM_NAME, 0, 0, rename);
    EXPECT_EQ(text(vl::PLUG_GET_PROGRAM_NAME), "Renamed");
    // The source is the current program, 0, and the index names the target. The copy's name gets a
    // prefix, and a target outside the 32 programs is refused with 0.
    EXPECT_EQ(dispatch(vl::PLUG_COPY_PROGRAM, 3), 1);
    dispatch(vl::PLUG_GET_PROGRAM_NAME_INDEXED, 3, -1, name);
    EXPECT_EQ(std::string(name), "(Copy 1) Renamed");
    EXPECT_EQ(dispatch(vl::PLUG_COPY_PROGRAM, 40), 0);
}

TEST_F(PluginObject, NamesAndPinsAsTheHostReadsThem) {
    ASSERT_NE(start(project({.inputs = 1, .outputs = 4})), nullptr);
    EXPECT_EQ(text(vl::PLUG_GET_EFFECT_NAME), "Synth Container With A Title Lo");
    EXPECT_EQ(text(vl::PLUG_GET_VENDOR_STRING),
              "A vendor whose name runs on far beyond sixty-three characters i");
    EXPECT_EQ(text(vl::PLUG_GET_PRODUCT_STRING), "Test Product");
    vl::VstPinProperties pin;
    // Filled with a pattern so that a field the plug-in leaves unset does not pass for the 0
    // expected in arrangementType.
    std::memset(&pin, 0x55, sizeof pin);
    ASSERT_EQ(dispatch(vl::PLUG_GET_OUTPUT_PROPERTIES, 2, 0, &pin), 1);
    EXPECT_EQ(pin.flags, vl::PIN_IS_ACTIVE | vl::PIN_IS_STEREO);  // four outputs, stereo flag set
    EXPECT_STREQ(pin.label, "Out 3");
    EXPECT_STREQ(pin.shortLabel, "Out 3");
    EXPECT_EQ(pin.arrangementType, 0);
    EXPECT_EQ(dispatch(vl::PLUG_GET_OUTPUT_PROPERTIES, 4, 0, &pin), 0);
    // Input 0 does exist in this project, yet the answer is 0: pin details are given for outputs,
    // not for this input.
    EXPECT_EQ(dispatch(vl::PLUG_GET_INPUT_PROPERTIES, 0, 0, &pin), 0);
    close();

    ASSERT_NE(start(project({.inputs = 1, .outputs = 3})), nullptr);
    ASSERT_EQ(dispatch(vl::PLUG_GET_OUTPUT_PROPERTIES, 0, 0, &pin), 1);
    EXPECT_EQ(pin.flags, vl::PIN_IS_ACTIVE);  // three outputs are never pairs
}

TEST_F(PluginObject, ChunksRoundTripAndABadOneChangesNothing) {
    ASSERT_NE(start(project()), nullptr);
    void* data = nullptr;
    const intptr_t size = dispatch(vl::PLUG_GET_CHUNK, 0, 0, &data);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(data),
                                     static_cast<uint8_t*>(data) + size);
    effect->setParameter(effect, 1, 0.9f);  // program 0
    char rename[] = "Renamed";
    dispatch(vl::PLUG_SET_PROGRAM_NAME, 0, 0, rename);
    dispatch(vl::PLUG_SET_PROGRAM, 0, 2);
    effect->setParameter(effect, 1, 0.4f);  // program 2
    // Half of a valid chunk begins correctly, so the damage shows up only part of the way through.
    // The checks after it prove that nothing read before that point was applied.
    std::vector<uint8_t> garbage(saved.begin(),
                                 saved.begin() + static_cast<long>(saved.size() / 2));
    EXPECT_EQ(
        dispatch(vl::PLUG_SET_CHUNK, 0, static_cast<intptr_t>(garbage.size()), garbage.data()), 0);
    EXPECT_EQ(top()->CurrentProgram(), 2);
    EXPECT_EQ(cutoff().Value(0), "9");
    EXPECT_EQ(cutoff().Value(2), "4");
    EXPECT_EQ(top()->ProgramName(0), "Renamed");

    // The bank: every program's values and names, the program the host chose stays.
    std::vector<uint8_t> again = saved;
    EXPECT_EQ(dispatch(vl::PLUG_SET_CHUNK, 0, static_cast<intptr_t>(again.size()), again.data()),
              1);
    EXPECT_EQ(top()->CurrentProgram(), 2);
    EXPECT_EQ(cutoff().Value(0), "2.5");
    EXPECT_EQ(cutoff().Value(1), "7.5");
    EXPECT_EQ(cutoff().Value(2), "2.5");
    EXPECT_EQ(top()->ProgramName(0), "Init");
    // The current program is 2, whose 0.4 was replaced by the saved 2.5, so the host must read
    // 0.25 and not the value it set last.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.25f);

    // A program chunk lands on the current program, whichever program it came from.
    dispatch(vl::PLUG_SET_PROGRAM, 0, 1);
    void* program_data = nullptr;
    // Index 1 asks for a single program and index 0 for the whole bank. Program 1 holds 7.5, which
    // is what must turn up in program 3.
    const intptr_t program_size = dispatch(vl::PLUG_GET_CHUNK, 1, 0, &program_data);
    std::vector<uint8_t> program(static_cast<uint8_t*>(program_data),
                                 static_cast<uint8_t*>(program_data) + program_size);
    dispatch(vl::PLUG_SET_PROGRAM, 0, 3);
    EXPECT_EQ(
        dispatch(vl::PLUG_SET_CHUNK, 1, static_cast<intptr_t>(program.size()), program.data()), 1);
    EXPECT_EQ(cutoff().Value(3), "7.5");
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.75f);
}

TEST_F(PluginObject, HostChunksNeverNameTheFilesTheProjectWrites) {
    // A panel control that feeds the file name of a module that writes files keeps its value
    // when a chunk from the host arrives, whatever the chunk holds.
    for (const char* writer : {"Audio Out", "Wave Recorder", "MIDI Recorder"}) {
        SCOPED_TRACE(writer);
        ASSERT_NE(start(project()), nullptr);
        Module_Registry* registry = Module_Registry::Instance();
        ASSERT_NE(registry, nullptr);
        // The container takes over the new module, and the returned pointer is used to find its
        // plug, as the original owner has been emptied by then.
        auto* module = dynamic_cast<CUG*>(top()->AddChild(registry->CreateEditorObject(writer)));
        ASSERT_NE(module, nullptr);
        CPlug2* file_name = module->FindPlug("File Name");
        ASSERT_NE(file_name, nullptr);
        // The wire as a project holds it; the plug types differ.
        top()->AddChild(
            std::unique_ptr<CDocOb>(new CLine2(cutoff().FindPlug("MIDI Out"), file_name)));

        void* data = nullptr;
        const intptr_t size = dispatch(vl::PLUG_GET_CHUNK, 1, 0, &data);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        // The chunk was taken at 2.5, so a value of 9 after loading shows that the stored one was
        // held back and not just equal by chance.
        effect->setParameter(effect, 1, 0.9f);
        ASSERT_EQ(cutoff().Value(0), "9");
        // Clears what earlier steps left behind, so the one message counted below must come from
        // loading the chunk.
        vl::MessageSink::instance().clear();
        // The chunk as a whole is accepted with 1. The value held back is reported in a message
        // that names the control, not as a failed load.
        EXPECT_EQ(
            dispatch(vl::PLUG_SET_CHUNK, 1, static_cast<intptr_t>(saved.size()), saved.data()), 1);
        EXPECT_EQ(cutoff().Value(0), "9");
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_NE(messages()[0].find("\"Cutoff frequency of the big ladder filter\""),
                  std::string::npos)
            << messages()[0];
        close();
    }
}

TEST_F(PluginObject, AModuleWhoseUnitDoesNotRunStopsTheBuildWithOneMessage) {
    const std::unique_ptr<DocumentProjectServices> services = make_test_services();
    const std::unique_ptr<CContainer> made =
        make_project_root({.inputs = 1, .outputs = 1, .patch_select = false}, services->Registry());
    // The panel keyboard's unit is played only from its panel object, which is not built.
    top_container_of(*made)->AddChild(services->Registry().CreateEditorObject("KeyBoard"));
    ASSERT_NE(start(project_bytes(make_settings(), *made, services->Registry())), nullptr);
    resume();
    EXPECT_FALSE(plugin->IsRunning());
    EXPECT_EQ(plugin->App().AudioMaster(), nullptr);
    ASSERT_EQ(messages().size(), 1u);
    // The message names both the module as the user knows it and the unit that cannot run, and it
    // is shown once although the build as a whole fails.
    EXPECT_NE(messages()[0].find("\"KeyBoard\" cannot be run yet"), std::string::npos)
        << messages()[0];
    EXPECT_NE(messages()[0].find("ug_midi_keyboard"), std::string::npos) << messages()[0];
    Buffers in(1, 64, 0.5f), out(1, 64, 3.0f);
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0], std::vector<float>(64, 0.0f));
}

TEST_F(PluginObject, AFeedbackPathInTheProjectIsShownOnceAndItsWiresHighlighted) {
    const std::unique_ptr<DocumentProjectServices> services = make_test_services();
    const std::unique_ptr<CContainer> made =
        make_project_root({.inputs = 1, .outputs = 1, .patch_select = false}, services->Registry());
    CContainer& inner = *top_container_of(*made);
    std::unique_ptr<CDocOb> a_made = services->Registry().CreateEditorObject("VCA");
    std::unique_ptr<CDocOb> b_made = services->Registry().CreateEditorObject("VCA");
    auto* a = dynamic_cast<CUG*>(inner.AddChild(std::move(a_made)));
    auto* b = dynamic_cast<CUG*>(inner.AddChild(std::move(b_made)));
    a->SetTitle("A");
    b->SetTitle("B");
    // The two wires close a loop, A to B and back to A. The builder's feedback switch stays off in
    // this test, so the loop has to be found in the graph itself.
    ASSERT_NE(a->FindPlug("Output")->Connect(b->FindPlug("Signal")), nullptr);
    ASSERT_NE(b->FindPlug("Output")->Connect(a->FindPlug("Signal")), nullptr);
    ASSERT_NE(start(project_bytes(make_settings(), *made, services->Registry())), nullptr);
    resume();
    EXPECT_FALSE(plugin->IsRunning());
    EXPECT_EQ(plugin->App().AudioMaster(), nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{kFeedbackPathMessage}));
    int highlighted = 0;
    for (CDocOb* child : top()->Children())
        if (auto* wire = dynamic_cast<CLine2*>(child))
            highlighted += wire->IsHighlighted() ? 1 : 0;
    // Which wires of the loop get marked is left open, so one highlighted wire among the children
    // is enough.
    EXPECT_GE(highlighted, 1);
    // No module keeps a unit of the engine that was never made.
    EXPECT_EQ(child_named(*top(), "A")->Unit(), nullptr);
    Buffers in(1, 64, 0.5f), out(1, 64, 3.0f);
    effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0][0], 0.0f);
}

}  // namespace
