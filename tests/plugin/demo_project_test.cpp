// The demo project made through the document API: its structure, what the plug-in announces
// once it has loaded it, how the shell wires it to the host endpoints, and its sound played in
// this process through the plug-in object as a host plays it: the first note at its pitch and
// level, voices that stop at 16, and silence once every note has ended.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo_audio_analysis.h"
#include "document/container.h"
#include "document/module_info.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "engine/ug_container.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"
#include "hosting/vst_event_list.h"
#include "platform/message_sink.h"
#include "platform/vst2/opcodes.h"
#include "plugin/document_engine_builder.h"
#include "plugin/document_project_services.h"
#include "plugin/vl_vst.h"
#include "plugin_test_support.h"
#include "tools/make_demo_project/demo_project.h"

namespace {

using namespace plugin_test;

// Serves both as the rate given to the plug-in and as the factor from seconds to frames in the
// tests, so 0.2 s is about 8820 frames.
constexpr double kRate = 44100.0;

// Stands in for the host. Only the version question gets a real answer; the plug-in gets 0 for
// every other request, so the tests run without host time or tempo.
intptr_t host_callback(vl::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vl::HOST_VERSION ? vl::kVstVersion : 0;
}

// Gives the first child with exactly this title, or null. Titles are needed where types repeat:
// the voice holds two ADSR modules, and only the title tells them apart.
CUG* child_titled(const CContainer& container, std::string_view title) {
    for (CUG* module : container.ChildModules())
        if (module->GetTitle() == title)
            return module;
    return nullptr;
}

// Sorting makes the result independent of the order in which modules were added, so expected lists
// must be in byte order ("Midi to CV" before "Moog Filter"). Duplicates stay, which is how two
// ADSRs are told from one.
std::vector<std::string> child_types(const CContainer& container) {
    std::vector<std::string> types;
    for (CUG* module : container.ChildModules())
        types.push_back(module->Type() != nullptr ? module->Type()->TypeId() : "?");
    std::sort(types.begin(), types.end());
    return types;
}

// The modules are a subset of the children, and what is left over is counted as wires. A child of
// some further kind would raise this number too.
size_t wire_count(const CContainer& container) {
    return container.Children().size() - container.ChildModules().size();
}

TEST(DemoProject, TheVoiceIsBuiltThroughTheDocument) {
    // Declared before the root so that it is destroyed after it: the modules of the tree come from
    // this registry.
    const DocumentProjectServices services("", "");
    const std::unique_ptr<CContainer> root = demo::build_demo_root(services.Registry());
    EXPECT_EQ(root->GetTitle(), "Main");
    EXPECT_EQ(child_types(*root), (std::vector<std::string>{"Container", "IO Mod"}));

    auto* top = dynamic_cast<CContainer*>(child_titled(*root, demo::kTopTitle));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(child_types(*top),
              (std::vector<std::string>{"Container", "Delay", "IO Mod", "Level Adj", "Slider"}));
    EXPECT_EQ(wire_count(*top), 7u);
    EXPECT_EQ(child_titled(*top, demo::kEchoTitle)->FindPlug("Delay Time (secs)")->ValueText(),
              "0.3");
    EXPECT_EQ(child_titled(*top, demo::kEchoLevelTitle)->FindPlug("Input 2")->ValueText(), "5");
    // The host sees one MIDI input and two audio outputs, named for the host.
    EXPECT_EQ(top->CountAudioPlugs(DR_IN), 0);
    EXPECT_EQ(top->CountAudioPlugs(DR_OUT), 2);
    ASSERT_NE(top->MidiInputPlug(), nullptr);
    EXPECT_EQ(top->MidiOutputPlug(), nullptr);
    EXPECT_NE(top->FindPlug(demo::kLeftOutput), nullptr);
    EXPECT_NE(top->FindPlug(demo::kRightOutput), nullptr);

    auto* voices = dynamic_cast<CContainer*>(child_titled(*top, demo::kVoicesTitle));
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(voices->FindPlug("Polyphony")->ValueText(), "16");
    EXPECT_TRUE(voices->HasNoteSourceInside());
    EXPECT_EQ(child_types(*voices),
              (std::vector<std::string>{"ADSR", "ADSR", "IO Mod", "Midi to CV", "Moog Filter",
                                        "Oscillator", "VCA"}));
    EXPECT_EQ(wire_count(*voices), 9u);
    EXPECT_EQ(child_titled(*voices, "Oscillator")->FindPlug("Waveform")->ValueText(), "1");
    EXPECT_EQ(child_titled(*voices, "VCA")->FindPlug("Response Curve")->ValueText(), "2");
    CUG* amp = child_titled(*voices, demo::kAmpEnvelopeTitle);
    ASSERT_NE(amp, nullptr);
    EXPECT_EQ(amp->FindPlug("Overall Level")->ValueText(), "4");
    // Both envelopes follow the note's gate.
    CPlug2* gate = child_titled(*voices, "Midi to CV")->FindPlug("Gate");
    EXPECT_EQ(gate->WireCount(), 2u);
    EXPECT_TRUE(gate->IsConnectedTo(amp->FindPlug("Gate")));
}

// Each test gets its own folder, project file and plug-in object. A test calls resume() before
// render(), which appends to left and right; one that starts a new recording clears both and sets
// rendered to 0, so that note frames and sample indexes count from the same origin.
class DemoPlugin : public ::testing::Test {
protected:
    // The sink is emptied first, so that the last message shown when loading fails comes from this
    // set-up and not from an earlier test.
    void SetUp() override {
        vl::MessageSink::instance().set_echo(false);
        vl::MessageSink::instance().clear();
        {
            // These services live only long enough to write the project. The plug-in gets services
            // of its own below, so nothing but the file's bytes passes from the builder to the
            // plug-in.
            const DocumentProjectServices services("", "");
            write_bytes(scratch.Path("Demo.dat"), demo::demo_project_bytes(services.Registry()));
        }
        VlVstSetup setup;
        setup.services = std::make_unique<DocumentProjectServices>(scratch.path() + "/",
                                                                   scratch.Path("Demo.so"));
        setup.builder = std::make_unique<DocumentEngineBuilder>();
        setup.module_path = scratch.Path("Demo.so");
        // The setup, with the services and builder it owns, moves into the plug-in. If the result
        // is null, the assertion ends the set-up and the test body is skipped, but TearDown still
        // runs with effect null.
        plugin = static_cast<VlVst*>(make_vl_vst(&host_callback, std::move(setup)));
        ASSERT_NE(plugin, nullptr) << (vl::MessageSink::instance().messages().empty()
                                           ? std::string()
                                           : vl::MessageSink::instance().messages().back());
        effect = plugin->getAeffect();
    }
    void TearDown() override {
        // The fixture holds plain pointers and deletes nothing; the close opcode is what ends the
        // plug-in. It is sent while the scratch folder still exists, since members are destroyed
        // after TearDown.
        if (effect != nullptr)
            effect->dispatcher(effect, vl::PLUG_CLOSE, 0, 0, nullptr, 0.f);
        vl::MessageSink::instance().set_echo(true);
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // Rate and block size go in before the plug-in is switched on, as VST 2 hosts do. This does
    // not switch it off first, so a test that changes the block size of a running plug-in must do
    // so itself.
    void resume(int block) {
        dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, static_cast<float>(kRate));
        dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, block);
        dispatch(vl::PLUG_MAINS_CHANGED, 0, 1);
    }
    // Renders frames in host blocks; MIDI events (frame, status, note, velocity) go to the
    // block they fall in.
    struct Note {
        // Counted from the last time rendered was set to 0, not from the start of the current
        // render() call.
        int frame;
        uint8_t status, note, velocity;
    };
    // Cuts the time into blocks with a shorter last one: 44100 frames at 512 make 86 full blocks
    // and one of 68. Notes outside this call's range are passed over, so one list can serve
    // several calls in a row.
    void render(int frames, int block, const std::vector<Note>& notes) {
        std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
        float* outs[2] = {l.data(), r.data()};
        vl::VstEventList events;
        for (int start = 0; start < frames; start += block) {
            const int n = std::min(block, frames - start);
            events.Clear();
            // The range is half open, so a note falls in exactly one block. The host's offset is
            // relative to that block: frame 8820 at block 512 lies in the block starting at 8704
            // and is sent with offset 116.
            for (const Note& note : notes)
                if (note.frame >= rendered + start && note.frame < rendered + start + n)
                    events.AppendMidi(note.frame - rendered - start, note.status, note.note,
                                      note.velocity);
            // Events must arrive before the process call they belong to. The list stays untouched
            // until the next turn of the loop, so its memory is valid throughout that call.
            if (!events.IsEmpty())
                dispatch(vl::PLUG_PROCESS_EVENTS, 0, 0, events.Events());
            effect->processReplacing(effect, nullptr, outs, n);
            // Only n samples are taken, because after a short last block the rest of the buffer
            // still holds the block before it.
            left.insert(left.end(), l.begin(), l.begin() + n);
            right.insert(right.end(), r.begin(), r.begin() + n);
        }
        // Moved on only after the loop, since start already counts the frames within this call. A
        // following call then continues the same timeline.
        rendered += frames;
    }
    // Times count from the last clearing of left. Only the end is clamped to what was recorded, so
    // from_s must lie within it. The span points into left and is invalid once more is rendered.
    std::span<const float> left_between(double from_s, double to_s) const {
        const size_t a = static_cast<size_t>(from_s * kRate);
        const size_t b = std::min(left.size(), static_cast<size_t>(to_s * kRate));
        return std::span<const float>(left).subspan(a, b - a);
    }
    // The tree the plug-in itself loaded from the file, including what the shell added to it, not
    // the one the builder made.
    CContainer& root() { return *dynamic_cast<CContainer*>(plugin->App().GetDocument()->Root()); }

    Scratch scratch;
    VlVst* plugin = nullptr;
    vl::AEffect* effect = nullptr;
    std::vector<float> left, right;
    int rendered = 0;
};

TEST_F(DemoPlugin, AnnouncesAStereoSynthWithItsNames) {
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numParams, 1);
    EXPECT_EQ(effect->numPrograms, 1);
    // Four characters packed with the first in the highest byte, giving 0x564C646D. Hosts use this
    // number to recognise the plug-in in saved songs, so a change would break them.
    EXPECT_EQ(effect->uniqueID, ('V' << 24) | ('L' << 16) | ('d' << 8) | 'm');
    EXPECT_NE(effect->flags & vl::EFFECT_IS_SYNTH, 0);
    char text[256] = {};
    dispatch(vl::PLUG_GET_EFFECT_NAME, 0, 0, text);
    EXPECT_STREQ(text, "Velostrum Demo");
    dispatch(vl::PLUG_GET_VENDOR_STRING, 0, 0, text);
    EXPECT_STREQ(text, "Orbelion");
    char receive[] = "receiveVstMidiEvent";
    char send[] = "sendVstMidiEvent";
    // In VST 2, 1 means yes, -1 means no and 0 means not known, so the second check wants a
    // definite refusal. The questions are char arrays because a string literal does not convert to
    // void*.
    EXPECT_EQ(dispatch(vl::PLUG_CAN_DO, 0, 0, receive), 1);
    EXPECT_EQ(dispatch(vl::PLUG_CAN_DO, 0, 0, send), -1);
    vl::VstPinProperties pin{};
    ASSERT_EQ(dispatch(vl::PLUG_GET_OUTPUT_PROPERTIES, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Left");
    EXPECT_EQ(pin.flags, vl::PIN_IS_ACTIVE | vl::PIN_IS_STEREO);
    ASSERT_EQ(dispatch(vl::PLUG_GET_OUTPUT_PROPERTIES, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Right");
}

TEST_F(DemoPlugin, TheEchoSliderIsTheHostParameterThatSetsTheEchoLevel) {
    char text[256] = {};
    dispatch(vl::PLUG_GET_PARAM_NAME, 0, 0, text);
    EXPECT_STREQ(text, demo::kEchoSliderTitle);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f);  // 5 V of 0..10 V
    EXPECT_EQ(dispatch(vl::PLUG_CAN_BE_AUTOMATED, 0), 1);

    // The host moves it: no echo, then a full-level one, each exact to float rounding.
    constexpr int kBlock = 512;
    resume(kBlock);
    ASSERT_TRUE(plugin->IsRunning());
    // Rounded, not cut off: a product a hair below a whole number would otherwise give a lag one
    // sample short. A delay of 0.3 s gives 13230 samples.
    const size_t lag = static_cast<size_t>(std::lround(demo::kEchoSeconds * kRate));
    const int off = static_cast<int>(0.2 * kRate);
    // The parameter's value is also the gain expected of the echo: at 0 the right channel must
    // equal the left, at 1 it must add the delayed copy at full level.
    for (const float level : {0.0f, 1.0f}) {
        SCOPED_TRACE(level);
        effect->setParameter(effect, 0, level);
        EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), level);
        left.clear();
        right.clear();
        rendered = 0;
        // Silence first, so that no echo of the previous pass reaches this one.
        render(static_cast<int>(1.0 * kRate), kBlock, {});
        left.clear();
        right.clear();
        // The plug-in has been running for a second, but note frames count from here again, so the
        // note at frame 0 falls on the first sample of the new recording.
        rendered = 0;
        render(static_cast<int>(0.8 * kRate), kBlock, {{0, 0x90, 69, 100}, {off, 0x80, 69, 64}});
        EXPECT_LT(demo_test::echo_error(left, right, lag, level), 1e-6);
        // Two silent channels would also have no echo error; this shows that the note really
        // sounded.
        EXPECT_GT(demo_test::level_of(left).peak, 0.05);
    }
}

TEST_F(DemoPlugin, TheShellWiresTheTopContainerToTheHostEndpoints) {
    // The project's own root holds only a container and an IO Mod, so these two modules were added
    // when the plug-in loaded it.
    CUG* input = child_titled(root(), "VST Input");
    CUG* output = child_titled(root(), "VST Output");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    auto* top = dynamic_cast<CContainer*>(child_titled(root(), demo::kTopTitle));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(input->FindPlug("MIDI Out")->IsConnectedTo(top->MidiInputPlug()));
    // Each wired "Audio" plug took a host channel; a spare follows them.
    ASSERT_EQ(output->PlugCount(), 4);
    EXPECT_TRUE(output->PlugAt(1)->IsConnectedTo(top->FindPlug(demo::kLeftOutput)));
    EXPECT_TRUE(output->PlugAt(2)->IsConnectedTo(top->FindPlug(demo::kRightOutput)));
    EXPECT_TRUE(output->PlugAt(3)->IsSpareAutoPlug());
    // The top container has no MIDI output, so nothing can feed this plug.
    EXPECT_FALSE(output->FindPlug("MIDI In")->HasWires());
}

TEST_F(DemoPlugin, TheFirstNotePlaysA440AtTheVoicesLevel) {
    constexpr int kBlock = 441;  // not a multiple of the engine block
    resume(kBlock);
    ASSERT_TRUE(plugin->IsRunning());
    const int off = static_cast<int>(0.9 * kRate);
    render(static_cast<int>(1.5 * kRate), kBlock, {{0, 0x90, 69, 100}, {off, 0x80, 69, 64}});

    const demo_test::Level whole = demo_test::level_of(left);
    EXPECT_EQ(whole.non_finite, 0u);
    EXPECT_LT(whole.peak, 0.5);
    // One voice bus to both outputs, the right one with its echo.
    EXPECT_LT(demo_test::echo_error(left, right,
                                    static_cast<size_t>(std::lround(demo::kEchoSeconds * kRate)),
                                    demo::kEchoGain),
              1e-6);

    // Leaves out the first 50 ms, where the envelopes rise, and stops 50 ms before the note-off at
    // 0.9 s, so only the held note is measured.
    const std::span<const float> note = left_between(0.05, 0.85);
    const demo_test::Level held = demo_test::level_of(note);
    // A saw at 5 V through a linear VCA at 7 V of the 4 V envelope: about 0.14 at the
    // sustain, less the filter's share.
    EXPECT_GT(held.rms, 0.02);
    EXPECT_LT(held.peak, 0.3);
    const double f0 = demo_test::strongest_frequency(note, kRate, 300.0, 600.0);
    // Three cents at 440 Hz are about 0.76 Hz. The search band ends at 600 Hz, so the second
    // partial at 880 Hz cannot be taken for the pitch.
    EXPECT_NEAR(demo_test::cents_between(f0, 440.0), 0.0, 3.0) << f0 << " Hz";
    // The filter leaves the fundamental the strongest partial.
    const double fundamental = demo_test::magnitude_at(note, kRate, f0);
    for (int h = 2; h <= 6; ++h)
        EXPECT_LT(demo_test::magnitude_at(note, kRate, h * f0), fundamental) << "partial " << h;

    // After the release the output falls silent.
    EXPECT_LT(demo_test::level_of(left_between(1.4, 1.5)).peak, 1e-4);
}

TEST_F(DemoPlugin, ChordsOfMoreThanSixteenNotesTakeSixteenVoicesBelowClipping) {
    constexpr int kBlock = 512;
    resume(kBlock);
    auto* top = dynamic_cast<CContainer*>(child_titled(root(), demo::kTopTitle));
    auto* voices = dynamic_cast<CContainer*>(child_titled(*top, demo::kVoicesTitle));
    auto* unit = dynamic_cast<ug_container*>(voices->Unit());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->voice_count(), demo::kVoices);

    std::vector<Note> notes;
    // The starts are 7 frames apart, the last at frame 133, so all twenty notes arrive within the
    // first host block of 512. Their numbers run from 40 to 78 without a repeat.
    for (int i = 0; i < 20; ++i)  // four notes more than the voices
        notes.push_back({i * 7, 0x90, static_cast<uint8_t>(40 + 2 * i), 110});
    const int off = static_cast<int>(1.0 * kRate);
    for (int i = 0; i < 20; ++i)
        notes.push_back({off, 0x80, static_cast<uint8_t>(40 + 2 * i), 0});
    // Stops half a second before the note-offs at 1.0 s, so the voices are counted while all
    // twenty keys are down. The second call takes the same list: the note-ons now lie behind
    // rendered and are not sent again, and the note-offs fall 22050 frames into it.
    render(static_cast<int>(0.5 * kRate), kBlock, notes);
    int held = 0;
    for (int v = 0; v < unit->voice_count(); ++v)
        held += unit->voice_at(v)->is_held() ? 1 : 0;
    EXPECT_EQ(held, demo::kVoices);
    render(static_cast<int>(1.5 * kRate), kBlock, notes);

    const demo_test::Level chord = demo_test::level_of(left_between(0.0, 1.0));
    EXPECT_EQ(chord.non_finite, 0u);
    EXPECT_GT(chord.rms, 0.05);
    EXPECT_LT(chord.peak, 1.0);
    EXPECT_LT(demo_test::level_of(left_between(1.8, 2.0)).peak, 1e-4);
}

}  // namespace

namespace {

// The demo played note by note, each note released and silent long before the next, so that
// its voice is suspended in between: every host block size gives the same samples, whether a
// note falls on an engine block's first sample or within the block.
TEST_F(DemoPlugin, HostBlockSizeDoesNotChangeTheSoundOfNotesAfterSilence) {
    // At block 441 all four events land on the first frame of a host block (4410 is 10 blocks); at
    // 512 the first has offset 314. Some 75000 frames, 1.7 s, separate the first release from the
    // second note.
    const std::vector<Note> notes = {
        {4410, 0x90, 57, 100},
        {13230, 0x80, 57, 0},
        {88200, 0x90, 64, 90},
        {97020, 0x80, 64, 0},
    };
    const int frames = static_cast<int>(3.5 * kRate);
    std::vector<float> reference;
    // Block 1 comes first and becomes the reference: there every event has offset 0 and no block
    // boundary can hide a timing error.
    for (const int block : {1, 64, 441, 512, 4096}) {
        SCOPED_TRACE(block);
        // Switched off before resume() sets the new block size, so that each pass begins from a
        // fresh start and not in the tail of the pass before.
        dispatch(vl::PLUG_MAINS_CHANGED, 0, 0);
        resume(block);
        left.clear();
        right.clear();
        rendered = 0;
        render(frames, block, notes);
        ASSERT_EQ(left.size(), static_cast<size_t>(frames));
        if (reference.empty()) {
            reference = left;
            continue;
        }
        // The length stands for "no difference". Samples are compared exactly, and a failure
        // reports one index, where the two passes part, instead of a message for each sample.
        size_t first_difference = left.size();
        for (size_t t = 0; t < left.size(); ++t) {
            if (left[t] != reference[t]) {
                first_difference = t;
                break;
            }
        }
        EXPECT_EQ(first_difference, left.size());
    }
    // And it sounded: both notes.
    for (const double at : {0.12, 2.02}) {
        // Equal passes could all be silent, so each note is checked about 20 ms after its start:
        // 0.12 s is frame 5292, for the note at 4410. The 2000 samples end well before its
        // release.
        const auto from = static_cast<size_t>(at * kRate);
        EXPECT_GT(demo_test::level_of(std::span<const float>(reference).subspan(from, 2000)).peak,
                  0.05)
            << at;
    }
}

}  // namespace
