// The "VST Plugin" unit run in a real engine with a plug-in set on it directly: audio through
// the plug-in at exact sample values by either process entry, the MIDI it is given (channel
// filter, remapping, frame offsets), the MIDI it sends back, automation of its parameters by
// controllers, NRPN and RPN, and the 32-frame alignment fix.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "document/notifiable.h"
#include "engine/test_units.h"
#include "hosting/ctl_vst_plugin.h"
#include "hosting/ug_vst_plugin.h"
#include "hosting/vst_wrapper.h"
#include "hosting_test_support.h"
#include "platform/message_sink.h"
#include "vst_unit_rig.h"

namespace {

using engine_test::test_midi_sink;
using engine_test::test_midi_source;
using engine_test::test_recorder;
using engine_test::test_source;
using vst_rig::Rig;
using vst_rig::scripted;

// Routes the plug-in's requests to the unit, as the module does.
class UnitOwner : public vl::test::RecordingOwner {
public:
    // Not owned: UnitBench fills it in once the unit exists. Until then both callbacks below do
    // nothing, or answer null, rather than touch a missing unit.
    ug_vst_plugin* unit = nullptr;
    void ProcessEvents(vl::VstEvents* events) override {
        if (unit != nullptr)
            unit->receive_plugin_midi(events);
    }
    vl::VstTimeInfo* GetTimeInfo(int32_t filter) override {
        return unit != nullptr ? unit->get_time_info(filter) : nullptr;
    }
};

// A host whose transport stands at sample 5000 at the start of every host block.
class TransportHost : public VlEngineHost {
public:
    // The answer is the same at each call, so a position other than 5000 seen by the plug-in must
    // come from the unit's own shift. The structure is cleared first, leaving the fields not set
    // here at zero.
    bool get_host_time_info(int32_t, VlTimeInfo& info) override {
        info = VlTimeInfo{};
        info.samplePos = 5000;
        info.sampleRate = 44100;
        return true;
    }
};

// The channel counts also fix the plug numbering used by the bench, since the settings plugs
// follow the audio plugs. The engine may split a host block: 192 frames run as engine blocks of
// 96.
struct BenchShape {
    int inputs = 2;
    int outputs = 2;
    int host_block = 64;
};

// A unit with its plug-in, a ramp (1, 2, 3, ...) on input 0, 0.5 held on input 1, a recorder on
// every output, and a MIDI source on "MIDI In".
class UnitBench {
public:
    // Builds and wires the unit without a plug-in, which a test adds afterwards by LoadScripted()
    // or set_wrapper(). The plugs have to be created before the wiring, which addresses them by
    // index.
    explicit UnitBench(BenchShape setup = BenchShape(), VlEngineHost* host = nullptr)
        : setup_(setup), rig_(setup.host_block, 44100.0, host) {
        // The sink is a singleton, so this setting reaches beyond the bench and stays after it is
        // gone.
        vl::MessageSink::instance().set_echo(false);
        auto made = std::make_unique<ug_vst_plugin>();
        made->set_audio_master(&rig_.master());
        made->create_plugs_for_channels(setup.inputs, setup.outputs);
        // Ownership moves to the rig here; the bench keeps a plain pointer that is good for as
        // long as rig_ lives.
        unit_ = rig_.adopt(std::move(made));
        // The wrapper was built with the address of owner_ before the unit existed, so setting the
        // pointer now is enough for the plug-in's requests to reach the unit.
        owner_.unit = unit_;
        midi_ = rig_.add<test_midi_source>();
        Rig::wire(midi_, 0, unit_, 0);
        for (int i = 0; i < setup.inputs; ++i) {
            test_source* source = rig_.add<test_source>();
            // Counting up from 1 gives every frame its own value, so a block that is shifted,
            // repeated or lost shows as a wrong sample; a constant would hide it.
            if (i == 0)
                source->stream_at(0, 1.0f);
            else
                source->held_ = 0.5f;
            // Plugs 0 to 2 are MIDI in, the channel and MIDI out, so audio starts at 3. With two
            // inputs and two outputs, the inputs are 3 and 4 and the outputs 5 and 6.
            Rig::wire(source, 0, unit_, 3 + i);
        }
        for (int i = 0; i < setup.outputs; ++i) {
            recorders_.push_back(rig_.add<test_recorder>());
            Rig::wire(unit_, 3 + setup.inputs + i, recorders_.back(), 0);
        }
        sink_ = rig_.add<test_midi_sink>();
        Rig::wire(unit_, 2, sink_, 0);
    }

    // Returns void because the ASSERT macros leave by a plain return. A failed load therefore ends
    // this helper before the wrapper is handed to the unit.
    void LoadScripted() {
        ASSERT_EQ(wrapper_.LoadEntry(&vst_rig::scripted_entry, "scripted.so"), 0);
        unit_->set_wrapper(&wrapper_);
    }
    // Writes straight into the plug's storage, so the plug must hold a bool. The settings follow
    // the audio plugs: with two inputs and two outputs, setting 0 is plug 7 and setting 2 is plug
    // 9. The tests call it before start().
    void SetFlag(int setting, bool on) {
        const int index = 3 + setup_.inputs + setup_.outputs + setting;
        *static_cast<bool*>(unit_->get_plug(index)->holder()) = on;
    }
    // Channels count from 0 and -1 means all, so 4 selects what musicians call channel 5. The
    // storage must be an int16_t, as the cast assumes.
    void SetChannel(int16_t channel) {
        *static_cast<int16_t*>(unit_->get_plug(1)->holder()) = channel;
    }
    // Input 0's sample at a time (the ramp), and what the plug-in makes of input c.
    static float Ramp(int64_t t) { return 1.0f + static_cast<float>(t); }
    static float Input(int c, int64_t t) { return c == 0 ? Ramp(t) : 0.5f; }

    Rig& rig() { return rig_; }
    ug_vst_plugin* unit() { return unit_; }
    test_midi_source* midi() { return midi_; }
    test_midi_sink* sink() { return sink_; }
    // A recorder gets one sample per frame from the start of the run, so the index is also the
    // engine's sample time. The reference sees samples added by later runs.
    const std::vector<float>& out(int c) { return recorders_[static_cast<size_t>(c)]->samples_; }
    vl::VST_Wrapper& wrapper() { return wrapper_; }

private:
    BenchShape setup_;
    Rig rig_;
    // Declared before wrapper_, which takes its address: members are built in order of declaration
    // and destroyed in reverse, so the owner outlives the wrapper.
    UnitOwner owner_;
    vl::VST_Wrapper wrapper_{&owner_};
    ug_vst_plugin* unit_ = nullptr;
    test_midi_source* midi_ = nullptr;
    test_midi_sink* sink_ = nullptr;
    std::vector<test_recorder*> recorders_;
};

// Offsets for SetFlag(), counted from the first plug after the audio outputs, not plug indices.
constexpr int kReplacingFix = 0;
constexpr int kAlignFix = 1;
constexpr int kAutomation = 2;

// ---- audio ------------------------------------------------------------------------------------

TEST(VstPluginUnit, AudioThroughEitherEntryAtExactSamples) {
    struct Case {
        bool can_replace;
        bool replacing_fix;
        bool expect_replacing;
    };
    // The replacing entry is expected only when the plug-in offers it and the fix is off. The fix
    // forces the accumulating entry on a plug-in that could replace, and a plug-in without a
    // replacing entry gets the accumulating one anyway.
    for (const Case c :
         {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.can_replace << c.replacing_fix);
        // The scripted plug-in's settings and records are shared by all the tests, so they are
        // reset before anything is configured; otherwise calls logged by the previous case would
        // be counted again.
        vst_rig::reset_scripted();
        scripted().can_replace = c.can_replace;
        // The accumulating entry must see cleared outputs: a replacing entry that adds would
        // show what was left in them.
        UnitBench bench;
        bench.LoadScripted();
        bench.SetFlag(kReplacingFix, c.replacing_fix);
        bench.rig().start();
        bench.rig().run(256);
        ASSERT_EQ(bench.out(0).size(), 256u);
        for (int64_t t = 0; t < 256; ++t) {
            ASSERT_EQ(bench.out(0)[static_cast<size_t>(t)],
                      vst_rig::ScriptedPlugin::Output(UnitBench::Ramp(t), 0))
                << t;
            ASSERT_EQ(bench.out(1)[static_cast<size_t>(t)], 1.25f) << t;
        }
        // 256 frames in host blocks of 64 make four calls of 64 frames.
        ASSERT_EQ(scripted().process_frames, std::vector<int32_t>(4, 64));
        for (bool replacing : scripted().process_replacing)
            EXPECT_EQ(replacing, c.expect_replacing);
        EXPECT_EQ(scripted().resumes, 1);
        EXPECT_EQ(scripted().sample_rate, 44100.0f);
        EXPECT_EQ(scripted().block_size, 64);
        // Stopped explicitly so that the suspend can be checked while the bench still exists.
        bench.rig().stop();
        EXPECT_EQ(scripted().suspends, 1);
    }
}

TEST(VstPluginUnit, TestEffectPassesTheEngineSignalBitForBit) {
    const std::string path = vl::test::test_effect_path();
    ASSERT_TRUE(vl::test::file_exists(path)) << path;
    UnitBench bench;
    ASSERT_EQ(bench.wrapper().Load(path), 0);
    bench.unit()->set_wrapper(&bench.wrapper());
    bench.rig().start();
    bench.rig().run(200);
    // Exact comparison is sound here: the ramp's whole numbers up to 200 and the held 0.5 are all
    // represented exactly in a float.
    for (int64_t t = 0; t < 200; ++t) {
        ASSERT_EQ(bench.out(0)[static_cast<size_t>(t)], UnitBench::Ramp(t)) << t;
        ASSERT_EQ(bench.out(1)[static_cast<size_t>(t)], 0.5f) << t;
    }
}

TEST(VstPluginUnit, WithoutAPluginNothingIsCalledAndOutputsStaySilent) {
    vst_rig::reset_scripted();
    UnitBench bench;  // no wrapper loaded
    bench.rig().start();
    bench.rig().run(128);
    for (float v : bench.out(0))
        ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(scripted().process_frames.empty());
}

TEST(VstPluginUnit, APluginThatThrowsIsSwitchedOffAndTheEngineGoesOn) {
    vst_rig::reset_scripted();
    UnitBench bench;
    bench.LoadScripted();
    bench.rig().start();
    bench.rig().run(64);
    // Changed between runs, so the first block is processed normally and the second is the one
    // that throws.
    scripted().throw_in_process = true;
    bench.rig().run(64);
    EXPECT_TRUE(bench.unit()->failed());
    // The plug-in would work again from here on. Silence in the third block therefore comes from
    // the unit keeping it switched off, not from another exception.
    scripted().throw_in_process = false;
    bench.rig().run(64);
    ASSERT_EQ(bench.out(0).size(), 192u);
    EXPECT_EQ(bench.out(0)[10], vst_rig::ScriptedPlugin::Output(UnitBench::Ramp(10), 0));
    // Silence begins with the block that threw, at sample 64, and the recorder still receives all
    // 192 samples.
    for (size_t t = 64; t < 192; ++t)
        ASSERT_EQ(bench.out(0)[t], 0.0f) << t;
    EXPECT_EQ(scripted().process_frames.size(), 1u) << "never called again";
}

// ---- alignment fix ------------------------------------------------------------------------------

TEST(VstPluginUnit, AlignmentFixRunsThirtyTwoFrameBlocksThirtyTwoFramesLate) {
    // 128 is a whole number of 32-frame blocks, while 100 leaves 4 frames over and 63 leaves 31,
    // so the unit must carry frames from one host block to the next.
    for (const int block : {128, 100, 63}) {
        SCOPED_TRACE(block);
        vst_rig::reset_scripted();
        UnitBench bench(BenchShape{2, 2, block});
        bench.LoadScripted();
        bench.SetFlag(kAlignFix, true);
        bench.rig().start();
        const int total = block * 6;
        bench.rig().run(total);
        ASSERT_EQ(bench.out(0).size(), static_cast<size_t>(total));
        // The output at t is what the plug-in made of the input at t - 32. Sample 32 thus comes
        // from ramp value 1, and the 32 samples before it are silent.
        for (int64_t t = 0; t < total; ++t) {
            const float expected0 =
                t < 32 ? 0.0f : vst_rig::ScriptedPlugin::Output(UnitBench::Ramp(t - 32), 0);
            const float expected1 = t < 32 ? 0.0f : 1.25f;
            ASSERT_EQ(bench.out(0)[static_cast<size_t>(t)], expected0) << t;
            ASSERT_EQ(bench.out(1)[static_cast<size_t>(t)], expected1) << t;
        }
        for (int32_t frames : scripted().process_frames)
            ASSERT_EQ(frames, 32);
        // Integer division leaves out a last block that is not yet full: 768 frames give 24 calls,
        // 600 give 18 and 378 give 11.
        EXPECT_EQ(scripted().process_frames.size(), static_cast<size_t>(total / 32));
        // Told a block no smaller than what it processes.
        EXPECT_EQ(scripted().block_size, std::max(block, 32));
    }
}

TEST(VstPluginUnit, AlignmentFixWithBlocksOf128CallsFourTimesPerBlock) {
    vst_rig::reset_scripted();
    UnitBench bench(BenchShape{2, 2, 128});
    bench.LoadScripted();
    bench.SetFlag(kAlignFix, true);
    bench.rig().start();
    bench.rig().run(128);
    EXPECT_EQ(scripted().process_frames, std::vector<int32_t>(4, 32));
    // The record of calls keeps growing across runs, so four more calls bring it to eight.
    bench.rig().run(128);
    EXPECT_EQ(scripted().process_frames, std::vector<int32_t>(8, 32));
}

TEST(VstPluginUnit, AlignmentFixHandsMidiToTheBlockItFallsIn) {
    vst_rig::reset_scripted();
    UnitBench bench(BenchShape{2, 2, 128});
    bench.LoadScripted();
    bench.SetFlag(kAlignFix, true);
    bench.SetChannel(-1);
    // Time 70 lies in the third 32-frame block, which covers 64 to 95, so its offset must count
    // from 64 and not from the start of the 128-frame engine block.
    bench.midi()->ring_.push(70, pack_midi(0x90, 60, 100));
    bench.rig().start();
    bench.rig().run(128);
    ASSERT_EQ(scripted().received.size(), 1u);
    EXPECT_EQ(scripted().received[0].delta, 70 - 64);
}

// ---- MIDI to the plug-in -----------------------------------------------------------------------

struct MidiCase {
    const char* what;
    int16_t channel;
    uint32_t message;
    bool passes;
    uint8_t status, data1, data2;
};

TEST(VstPluginUnit, ChannelFilterAndRemapping) {
    // The low four bits of the status hold the channel. When one channel is chosen they are
    // cleared, so 0x94 with filter 4 arrives as 0x90; with filter -1 the status 0x95 stays as it
    // is. Messages with a single data byte arrive with FF in the unused second one.
    const MidiCase cases[] = {
        {"chosen channel 5 becomes channel 1", 4, pack_midi(0x94, 60, 100), true, 0x90, 60, 100},
        {"channel 6 is dropped", 4, pack_midi(0x95, 60, 100), false, 0, 0, 0},
        {"All passes every channel unchanged", -1, pack_midi(0x95, 60, 100), true, 0x95, 60, 100},
        {"program change carries FF", -1, pack_midi(0xC5, 7, 0), true, 0xC5, 7, 0xFF},
        {"channel pressure carries FF", 4, pack_midi(0xD4, 33, 0), true, 0xD0, 33, 0xFF},
        {"system message is dropped", -1, pack_midi(0xF8), false, 0, 0, 0},
        {"data byte as status is dropped", -1, pack_midi(0x40, 1, 2), false, 0, 0, 0},
    };
    for (const MidiCase& c : cases) {
        SCOPED_TRACE(c.what);
        vst_rig::reset_scripted();
        UnitBench bench;
        bench.LoadScripted();
        bench.SetChannel(c.channel);
        bench.midi()->ring_.push(10, c.message);
        bench.rig().start();
        bench.rig().run(64);
        if (!c.passes) {
            EXPECT_TRUE(scripted().received.empty());
            continue;
        }
        ASSERT_EQ(scripted().received.size(), 1u);
        const auto& r = scripted().received[0];
        EXPECT_EQ(r.delta, 10);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.data1, c.data1);
        EXPECT_EQ(r.data2, c.data2);
    }
}

TEST(VstPluginUnit, FrameOffsetsWithinEachSpanAndLateMessagesAtZero) {
    vst_rig::reset_scripted();
    UnitBench bench;
    bench.LoadScripted();
    bench.SetChannel(-1);
    // Ring times are absolute engine samples. The plug-in receives the distance from the start of
    // its block: 63 is the last frame of the first block, and 70 becomes 70 - 64 = 6 in the
    // second.
    bench.midi()->ring_.push(0, pack_midi(0x90, 1, 1));
    bench.midi()->ring_.push(63, pack_midi(0x90, 2, 1));
    bench.midi()->ring_.push(70, pack_midi(0x90, 3, 1));  // next block
    bench.rig().start();
    bench.rig().run(64);
    ASSERT_EQ(scripted().received.size(), 2u);
    EXPECT_EQ(scripted().received[0].delta, 0);
    EXPECT_EQ(scripted().received[1].delta, 63);
    // Stamped 3 frames before the next span starts.
    bench.midi()->ring_.push(61, pack_midi(0x90, 4, 1));
    bench.rig().run(64);
    ASSERT_EQ(scripted().received.size(), 4u);
    // Messages keep the order of the ring, not of their times: 70 was pushed before 61, so offset
    // 6 comes ahead of offset 0.
    EXPECT_EQ(scripted().received[2].data1, 3);
    EXPECT_EQ(scripted().received[2].delta, 6);
    EXPECT_EQ(scripted().received[3].data1, 4);
    EXPECT_EQ(scripted().received[3].delta, 0);
}

// ---- MIDI from the plug-in ---------------------------------------------------------------------

TEST(VstPluginUnit, PluginMidiGoesOutAtItsOffsetAndSysExDoesNot) {
    vst_rig::reset_scripted();
    vl::VstMidiEvent note{};
    note.type = vl::VST_EVENT_MIDI;
    note.byteSize = 24;
    note.deltaFrames = 5;
    note.midiData[0] = static_cast<char>(0x91);
    note.midiData[1] = 64;
    note.midiData[2] = 90;
    vl::VstMidiEvent wild = note;
    wild.deltaFrames = 1000;  // beyond the block: held at its last frame
    wild.midiData[1] = 65;
    vl::VstMidiEvent broken = note;
    broken.midiData[0] = 0x10;  // no status byte
    // The list is sent from every process call. Two blocks with two valid notes each give the four
    // messages expected below; the one without a status byte and the SysEx add nothing.
    scripted().send_back = {note, wild, broken};
    scripted().send_sysex = true;
    UnitBench bench;
    bench.LoadScripted();
    bench.rig().start();
    bench.rig().run(128);
    const auto& got = bench.sink()->received_;
    ASSERT_EQ(got.size(), 4u);
    // An outgoing time is the block start plus the offset, limited to the block's last frame. The
    // second block starts at 64, so offset 5 gives 69 and offset 1000 gives 64 + 63 = 127.
    EXPECT_EQ(got[0], (std::pair<sample_time, uint32_t>{5, pack_midi(0x91, 64, 90)}));
    EXPECT_EQ(got[1], (std::pair<sample_time, uint32_t>{63, pack_midi(0x91, 65, 90)}));
    EXPECT_EQ(got[2], (std::pair<sample_time, uint32_t>{69, pack_midi(0x91, 64, 90)}));
    EXPECT_EQ(got[3], (std::pair<sample_time, uint32_t>{127, pack_midi(0x91, 65, 90)}));
}

TEST(VstPluginUnit, PluginMidiOutsideProcessingIsDropped) {
    vst_rig::reset_scripted();
    UnitBench bench;
    bench.LoadScripted();
    bench.rig().start();
    vl::VstMidiEvent note{};
    note.type = vl::VST_EVENT_MIDI;
    note.midiData[0] = static_cast<char>(0x90);
    // The extra pointers reserve room behind the header, because the event list is a structure of
    // variable length whose slots run on past its declared end.
    struct {
        vl::VstEvents head;
        vl::VstEvent* more[2];
    } block{};
    vl::vst_event_slots(&block.head)[0] = reinterpret_cast<vl::VstEvent*>(&note);
    block.head.numEvents = 1;
    // The engine has started but no process call is under way, so there is no block for the offset
    // to refer to.
    bench.unit()->receive_plugin_midi(&block.head);
    // A block is run before checking, so that a message wrongly kept for later would have had its
    // chance to come out.
    bench.rig().run(64);
    EXPECT_TRUE(bench.sink()->received_.empty());
}

// ---- automation --------------------------------------------------------------------------------

class CountingListener : public Notifiable {
public:
    int value_changes = 0;
    void OnNotify(Notifier*, int32_t code, intptr_t) override {
        if (code == NC_VALUE_CHANGED)
            ++value_changes;
    }
};

TEST(VstPluginUnit, ControllersNrpnAndRpnDriveParameters) {
    vst_rig::reset_scripted();
    // Declared before the bench, so the wrapper and parameters that the unit borrows from it
    // outlive the unit.
    Ctl_VST_Plugin module;
    ASSERT_TRUE(module.LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    const auto& params = module.PluginParameters();
    ASSERT_EQ(params.size(), 6u);
    // Controller 7 carries the high seven bits and controller 39, which is 7 + 32, the low seven.
    // Assigning 7 therefore makes the parameter follow both.
    params[0]->set_assignment(7, 0);
    params[1]->set_assignment(parameter_vst::kNrpnController, 3);
    // The same number as the NRPN parameter on purpose: selecting NRPN 3 must not let data entry
    // reach this one.
    params[3]->set_assignment(parameter_vst::kRpnController, 3);
    CountingListener listener;
    params[1]->AddListener(&listener);

    UnitBench bench;
    bench.unit()->set_wrapper(&module.Wrapper());
    bench.unit()->set_parameters(&params);
    bench.SetFlag(kAutomation, true);
    bench.SetChannel(0);
    auto& ring = bench.midi()->ring_;
    ring.push(1, pack_midi(0xB0, 7, 64));
    ring.push(2, pack_midi(0xB0, 39, 5));
    ring.push(3, pack_midi(0xB0, 10, 17));  // nobody uses it
    // 99 and 98 give the high and low halves of the NRPN number, here 0 * 128 + 3 = 3. The data
    // entry pair 6 and 38 then sets the value of the selected parameter.
    ring.push(4, pack_midi(0xB0, 99, 0));
    ring.push(5, pack_midi(0xB0, 98, 3));
    ring.push(6, pack_midi(0xB0, 6, 64));
    ring.push(7, pack_midi(0xB0, 38, 0));
    ring.push(8, pack_midi(0xB1, 7, 1));  // another channel
    bench.rig().start();
    // The lists exist once the engine has started. Data entry on 6 and 38 is shared by the NRPN
    // and the RPN parameter, hence two entries, while the selection controllers 98 and 100 have
    // one each.
    EXPECT_EQ(bench.unit()->automation_list_size(7), 1);
    EXPECT_EQ(bench.unit()->automation_list_size(39), 1);
    EXPECT_EQ(bench.unit()->automation_list_size(6), 2);
    EXPECT_EQ(bench.unit()->automation_list_size(38), 2);
    EXPECT_EQ(bench.unit()->automation_list_size(98), 1);
    EXPECT_EQ(bench.unit()->automation_list_size(100), 1);
    bench.rig().run(64);

    ASSERT_EQ(scripted().received.size(), 1u) << "only the unused controller reaches it";
    // The automation events cut the block: the plug-in runs 0-1, 1-2, 2-4, 4-5, ... and the
    // message at 3 arrives 1 frame into the span that starts at 2.
    EXPECT_EQ(scripted().received[0].delta, 1);
    EXPECT_EQ(scripted().received[0].data1, 10);
    // The cuts fall at 1, 2, 4, 5, 6 and 7, leaving 57 frames up to 64. The unused controller at 3
    // and the other channel's message at 8 cut nothing.
    EXPECT_EQ(scripted().process_frames, (std::vector<int32_t>{1, 1, 2, 1, 1, 1, 57}));
    EXPECT_EQ(params[0]->midi_value(), (64 << 7) | 5);
    // High half 64 and low half 5 make 64 * 128 + 5 = 8197. Dividing by 16256, which is 127 * 128,
    // gives about 0.504.
    EXPECT_EQ(scripted().values[0], 8197.0f * (1.0f / 16256.0f));
    EXPECT_EQ(params[1]->midi_value(), 8192);
    EXPECT_EQ(scripted().values[1], 8192.0f * (1.0f / 16256.0f));
    EXPECT_NEAR(scripted().values[1], 0.504, 0.0005);
    EXPECT_EQ(scripted().values[3], 0.5f) << "the RPN parameter was not selected";
    EXPECT_EQ(bench.unit()->selected_nrpn(), 3);

    // The GUI side hears of the change once.
    EXPECT_TRUE(params[1]->changed());
    // Refresh() turns the changed mark into a notification and clears it, so the two data entry
    // messages for this parameter end in a single call to the listener.
    module.Refresh();
    EXPECT_FALSE(params[1]->changed());
    EXPECT_EQ(listener.value_changes, 1);

    // An RPN selection makes NRPN parameters deaf to data entry.
    ring.push(70, pack_midi(0xB0, 101, 0));
    ring.push(71, pack_midi(0xB0, 6, 10));
    bench.rig().run(64);
    EXPECT_EQ(bench.unit()->selected_nrpn(), -1);
    EXPECT_EQ(params[1]->midi_value(), 8192);
    EXPECT_TRUE(scripted().received.size() == 1u);
    // The listener is destroyed before the module, so it must be taken off the parameter first.
    params[1]->RemoveListener(&listener);
}

TEST(VstPluginUnit, AMessageDueAfterTheBlockDrivesItsParameterOnce) {
    vst_rig::reset_scripted();
    Ctl_VST_Plugin module;
    ASSERT_TRUE(module.LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    const auto& params = module.PluginParameters();
    params[0]->set_assignment(7, 0);
    UnitBench bench;
    bench.unit()->set_wrapper(&module.Wrapper());
    bench.unit()->set_parameters(&params);
    bench.SetFlag(kAutomation, true);
    bench.SetChannel(-1);
    // The message is in the ring from the start but belongs to samples 64 to 127. The first run
    // must leave it waiting; the second applies low half 1 to a high half of 0, giving 1.
    bench.midi()->ring_.push(100, pack_midi(0xB0, 39, 1));  // due in the second block
    bench.rig().start();
    bench.rig().run(64);
    EXPECT_EQ(params[0]->midi_value(), 0);
    bench.rig().run(64);
    EXPECT_EQ(params[0]->midi_value(), 1);
    EXPECT_TRUE(scripted().received.empty());
}

TEST(VstPluginUnit, SelectionControllersPassWhenNoParameterUsesThem) {
    vst_rig::reset_scripted();
    Ctl_VST_Plugin module;
    ASSERT_TRUE(module.LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    const auto& params = module.PluginParameters();
    params[0]->set_assignment(7, 0);
    // A pseudo-parameter is no parameter of the plug-in: it drives nothing.
    params[5]->set_assignment(8, 0);
    UnitBench bench;
    bench.unit()->set_wrapper(&module.Wrapper());
    bench.unit()->set_parameters(&params);
    bench.SetFlag(kAutomation, true);
    bench.SetChannel(-1);
    // With no NRPN or RPN assignment, these are ordinary controllers. All four share one time, so
    // the checks below also show that their order is kept.
    bench.midi()->ring_.push(1, pack_midi(0xB0, 99, 0));
    bench.midi()->ring_.push(1, pack_midi(0xB0, 98, 3));
    bench.midi()->ring_.push(1, pack_midi(0xB0, 6, 64));
    bench.midi()->ring_.push(1, pack_midi(0xB0, 8, 64));
    bench.rig().start();
    EXPECT_EQ(bench.unit()->automation_list_size(8), 0);
    bench.rig().run(64);
    ASSERT_EQ(scripted().received.size(), 4u);
    EXPECT_EQ(scripted().received[0].data1, 99);
    EXPECT_EQ(scripted().received[1].data1, 98);
    EXPECT_EQ(scripted().received[2].data1, 6);
    // Messages that pass through to the plug-in do not select anything, and the parameter on
    // controller 7 keeps its starting value.
    EXPECT_EQ(bench.unit()->selected_nrpn(), -1);
    EXPECT_EQ(scripted().values[0], 0.5f);
}

TEST(VstPluginUnit, TimeInfoIsTheHostsMovedToTheEngineBlockAndOnlyWhileProcessing) {
    vst_rig::reset_scripted();
    scripted().ask_time = true;
    TransportHost host;
    // The host reports 5000 once for the whole 192 frames, so the second engine block must add its
    // own start: 5000 + 96 = 5096.
    UnitBench bench(BenchShape{2, 2, 192}, &host);  // engine blocks of 96
    bench.LoadScripted();
    bench.rig().start();
    bench.rig().run(192);
    EXPECT_EQ(scripted().sample_positions, (std::vector<double>{5000, 5096}));
    EXPECT_EQ(bench.unit()->get_time_info(0), nullptr) << "asked outside processing";
}

}  // namespace
