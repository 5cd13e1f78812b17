// The voice monitor and the voice combiner in running polyphonic containers: a released voice
// whose audio has gone quiet is suspended at the exact block the rules give (one engine block
// of quiet, the release more than 30 samples back), held and never-played voices, outputs
// that only reach displays or other voices, the debug switch, resuming, and the combiner
// summing every voice into one shared signal.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/test_units.h"
#include "midi_test_units.h"
#include "modules/control/ug_midi_to_cv.h"
#include "modules/control/ug_voice_combiner.h"
#include "modules/control/ug_voice_monitor.h"

namespace {

using midi_test::audio_probe;
using midi_test::engine_rig;
using midi_test::midi_source;
using midi_test::msg;
using midi_test::release_env;
using midi_test::unit_in;
using midi_test::units_in;
using midi_test::wire;

constexpr int kBlock = 64;
constexpr int kTail = 200;

// root: MIDI ──> [synth: Midi to CV ──Gate──> envelope] ──> shared probe   (kEnvelope)
// root: MIDI ──> [synth: Midi to CV ──Pitch──> gain] ──> shared probe      (kStaticGain)
// The shared probe sits outside the synth, so each voice's envelope or gain is heard there
// (through the adder the container inserts) and each voice gets a monitor.
class monitor_rig : public engine_rig {
public:
    enum kind { kEnvelope, kStaticGain };
    ug_container* synth_ = nullptr;
    midi_source* midi_ = nullptr;
    ug_midi_to_cv* cv_ = nullptr;
    ug_base* voiced_ = nullptr;
    audio_probe* sink_ = nullptr;

    monitor_rig(int polyphony, kind k) : engine_rig(kBlock) {
        synth_ = add<ug_container>(*root_);
        synth_->set_polyphony_setting(polyphony);
        midi_ = add<midi_source>(*root_);
        sink_ = add<audio_probe>(*root_);
        cv_ = add<ug_midi_to_cv>(*synth_);
        auto [midi_outer, midi_inner] = synth_->add_boundary_plug(DR_IN, DT_MIDI);
        wire(midi_->get_plug(0), midi_outer);
        wire(midi_inner, cv_->get_plug(ug_midi_to_cv::kMidiInPlug));
        if (k == kEnvelope) {
            voiced_ = add<release_env>(*synth_, kTail);
            wire(cv_, ug_midi_to_cv::kGatePlug, voiced_, 0);
        } else {
            voiced_ = add<engine_test::test_gain>(*synth_);
            wire(cv_, ug_midi_to_cv::kPitchPlug, voiced_, 0);
        }
        auto [audio_outer, audio_inner] = synth_->add_boundary_plug(DR_OUT, DT_AUDIO);
        wire(voiced_->get_plug(1), audio_inner);
        wire(audio_outer, sink_->get_plug(0));
    }
    Voice& voice(int index) { return *synth_->voice_at(index); }
    ug_voice_monitor* monitor(int index) { return unit_in<ug_voice_monitor>(voice(index)); }
    void run_to(sample_time t) { run_until(t, kBlock); }
};

// Keeps the process-wide debug switch as it was for the other tests.
class suspension_switch {
public:
    explicit suspension_switch(bool disabled) : before_(ug_voice_monitor::suspension_disabled()) {
        ug_voice_monitor::set_suspension_disabled(disabled);
    }
    ~suspension_switch() { ug_voice_monitor::set_suspension_disabled(before_); }

private:
    bool before_;
};

TEST(VoiceMonitorUnit, IsAnAdderThatRunsLastAndIsCopiedPerVoice) {
    ug_voice_monitor monitor;
    EXPECT_EQ(monitor.sort_order(), 0);
    EXPECT_FALSE(monitor.is_polyphonic());
    monitor.mark_polyphonic();
    EXPECT_TRUE(monitor.is_polyphonic());
    std::vector<InterfaceObject> pins;
    monitor.describe_plugs(pins);
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].Name(), "Out");
    EXPECT_EQ(pins[1].Name(), "In");
    EXPECT_TRUE(pins[1].HasFlag(IO_INPUT_ARRAY));
    EXPECT_NE(dynamic_cast<ug_voice_monitor*>(monitor.create_instance().get()), nullptr);
    EXPECT_EQ(monitor.create_instance()->sort_order(), 0);
}

TEST(VoiceMonitor, EveryVoiceGetsOneMonitorWatchingIt) {
    monitor_rig rig(3, monitor_rig::kEnvelope);
    rig.start();
    EXPECT_EQ(rig.factory_.made(kVoiceMonitorType), 1) << "made once, copied for the others";
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        ASSERT_EQ(units_in<ug_voice_monitor>(rig.voice(v)).size(), 1u);
        ug_voice_monitor* monitor = rig.monitor(v);
        EXPECT_EQ(monitor->watched_voice(), &rig.voice(v));
        EXPECT_TRUE(monitor->is_polyphonic());
        EXPECT_EQ(monitor->sort_order(), 0);
        EXPECT_EQ(monitor->inputs().InputCount(), 1);
        EXPECT_EQ(monitor->streaming(), ST_RUN) << "counts as streaming until its first check";
    }
}

// Voice 0 plays 100-1000; its envelope is quiet from 1200 (kTail after the release). The
// monitor sees the quiet state in block 1152-1215, waits that block out and one more, and
// reports at 1280; the note source suspends the voice in the next block.
TEST(VoiceMonitor, AReleasedVoiceIsSuspendedOneBlockAfterItWentQuiet) {
    monitor_rig rig(2, monitor_rig::kEnvelope);
    rig.start();
    rig.midi_->send(100, msg(0x90, 60, 100));
    rig.midi_->send(1000, msg(0x80, 60, 0));

    // Voice 1 never plays: static from the start, reported at 128, suspended in 128-191.
    rig.run_to(128);
    EXPECT_FALSE(rig.voice(1).is_suspended());
    rig.run_to(192);
    EXPECT_TRUE(rig.voice(1).is_suspended());
    EXPECT_FALSE(rig.voice(0).is_suspended());

    rig.run_to(1216);
    auto* env = unit_in<release_env>(rig.voice(0));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->quiet_since_, 1200);
    EXPECT_EQ(rig.monitor(0)->streaming(), ST_STOP);
    rig.run_to(1280);
    EXPECT_FALSE(rig.voice(0).is_suspended()) << "quiet for one block only";
    rig.run_to(1344);
    EXPECT_TRUE(rig.voice(0).is_suspended());
    EXPECT_EQ(rig.voice(0).release_time(), 0);
    EXPECT_TRUE(rig.monitor(0)->is_suspended()) << "the monitor stops with its voice";
    EXPECT_FALSE(rig.cv_->is_suspended()) << "the note source keeps running";

    // A new note resumes a voice; it is held, so it is not reported however quiet it gets.
    rig.midi_->send(2000, msg(0x90, 64, 100));
    rig.run_to(4000);
    const int playing = rig.synth_->FindHeldVoice(0, 64);
    ASSERT_GE(playing, 0);
    EXPECT_FALSE(rig.voice(playing).is_suspended());
    EXPECT_EQ(rig.monitor(playing)->streaming(), ST_RUN);
    // Released at 4000, quiet at 4200 (block 4160-4223), reported at 4288.
    rig.midi_->send(4000, msg(0x80, 64, 0));
    rig.run_to(4288);
    EXPECT_FALSE(rig.voice(playing).is_suspended());
    rig.run_to(4352);
    EXPECT_TRUE(rig.voice(playing).is_suspended());
}

// The gain follows the pitch, which only changes at the note-on, so the audio is static long
// before the release: the report waits only for the release to lie more than 30 samples back
// at a block's end.
TEST(VoiceMonitor, TheReleaseMustLieMoreThanThirtySamplesBack) {
    struct row {
        sample_time release;
        sample_time suspended_by;  // first block end at which the voice is suspended
    };
    for (const row& r :
         {row{1280 - 31, 1344}, row{1280 - 30, 1408}, row{1280 - 64, 1344}, row{1280 - 1, 1408}}) {
        SCOPED_TRACE(r.release);
        monitor_rig rig(2, monitor_rig::kStaticGain);
        rig.start();
        rig.midi_->send(100, msg(0x90, 60, 100));
        rig.midi_->send(r.release, msg(0x80, 60, 0));
        rig.run_to(1216);
        EXPECT_FALSE(rig.voice(0).is_suspended()) << "held";
        EXPECT_EQ(rig.monitor(0)->streaming(), ST_STOP);
        EXPECT_LT(rig.monitor(0)->countdown(), 0);
        rig.run_to(r.suspended_by - kBlock);
        EXPECT_FALSE(rig.voice(0).is_suspended());
        rig.run_to(r.suspended_by);
        EXPECT_TRUE(rig.voice(0).is_suspended());
    }
}

TEST(VoiceMonitor, AHeldNoteIsNeverSuspendedHoweverStaticItsAudio) {
    monitor_rig rig(2, monitor_rig::kStaticGain);
    rig.start();
    rig.midi_->send(100, msg(0x90, 60, 100));
    rig.run_to(200 * kBlock);
    EXPECT_FALSE(rig.voice(0).is_suspended());
    EXPECT_TRUE(rig.voice(0).is_held());
    EXPECT_TRUE(rig.voice(1).is_suspended()) << "the voice that never played";
    EXPECT_GT(rig.sink_->samples_.back(), 0.0f) << "the held note is still heard";
}

TEST(VoiceMonitor, TheDebugSwitchKeepsEveryVoiceRunning) {
    suspension_switch keep(true);
    monitor_rig rig(2, monitor_rig::kEnvelope);
    rig.start();
    rig.midi_->send(100, msg(0x90, 60, 100));
    rig.midi_->send(1000, msg(0x80, 60, 0));
    rig.run_to(3000);
    EXPECT_FALSE(rig.voice(0).is_suspended());
    EXPECT_FALSE(rig.voice(1).is_suspended());
}

// root: MIDI ──> [synth: Midi to CV ──Gate──> envelope ──> display (a scope, say)]
// root: MIDI ──> [synth: Midi to CV ──Gate──> envelope ──> per-voice recorder]
TEST(VoiceMonitor, AudioThatReachesOnlyDisplaysOrOtherVoicesIsNotWatched) {
    for (const bool to_display : {true, false}) {
        SCOPED_TRACE(to_display ? "display" : "per-voice unit");
        engine_rig rig(kBlock);
        auto* synth = rig.add<ug_container>(*rig.root_);
        synth->set_polyphony_setting(2);
        auto* midi = rig.add<midi_source>(*rig.root_);
        auto* cv = rig.add<ug_midi_to_cv>(*synth);
        auto [outer, inner] = synth->add_boundary_plug(DR_IN, DT_MIDI);
        wire(midi->get_plug(0), outer);
        wire(inner, cv->get_plug(ug_midi_to_cv::kMidiInPlug));
        auto* env = rig.add<release_env>(*synth, kTail);
        wire(cv, ug_midi_to_cv::kGatePlug, env, 0);
        if (to_display) {
            auto* display = rig.add<audio_probe>(*synth, true);
            wire(env, 1, display, 0);
        } else {
            auto* per_voice = rig.add<midi_test::cv_probe>(*synth);
            wire(env, 1, per_voice, 0);
        }
        rig.start();
        midi->send(100, msg(0x90, 60, 100));
        midi->send(1000, msg(0x80, 60, 0));
        rig.run_until(5000, kBlock);
        EXPECT_EQ(rig.factory_.made(kVoiceMonitorType), 0);
        EXPECT_FALSE(synth->voice_at(0)->is_suspended());
        EXPECT_FALSE(synth->voice_at(1)->is_suspended());
    }
}

// --- the voice combiner --------------------------------------------------------------------

TEST(VoiceCombiner, StaysOutOfThePolyphonyWalks) {
    ug_voice_combiner combiner;
    EXPECT_TRUE(combiner.has_flag(UGF_POLYPHONY_WALL));
    EXPECT_FALSE(combiner.is_polyphonic());
    auto copy = combiner.create_instance();
    EXPECT_NE(dynamic_cast<ug_voice_combiner*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->has_flag(UGF_POLYPHONY_WALL));
    std::vector<InterfaceObject> pins;
    combiner.describe_plugs(pins);
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].Name(), "Out");
    EXPECT_EQ(pins[1].Name(), "In");
}

// root: MIDI ──> [synth: Midi to CV ──Gate──> Voice Combiner] ──> shared probe
// The combined gate counts the notes held, sample by sample.
TEST(VoiceCombiner, SumsEveryVoiceIntoOneSignal) {
    engine_rig rig(kBlock);
    auto* synth = rig.add<ug_container>(*rig.root_);
    synth->set_polyphony_setting(4);
    auto* midi = rig.add<midi_source>(*rig.root_);
    auto* sink = rig.add<audio_probe>(*rig.root_);
    auto* cv = rig.add<ug_midi_to_cv>(*synth);
    auto* combiner = rig.add<ug_voice_combiner>(*synth);
    auto [midi_outer, midi_inner] = synth->add_boundary_plug(DR_IN, DT_MIDI);
    wire(midi->get_plug(0), midi_outer);
    wire(midi_inner, cv->get_plug(ug_midi_to_cv::kMidiInPlug));
    wire(cv, ug_midi_to_cv::kGatePlug, combiner, ug_adder::kInPlug);
    auto [audio_outer, audio_inner] = synth->add_boundary_plug(DR_OUT, DT_AUDIO);
    wire(combiner->get_plug(ug_adder::kOutPlug), audio_inner);
    wire(audio_outer, sink->get_plug(0));
    rig.start();

    EXPECT_FALSE(combiner->is_polyphonic());
    EXPECT_EQ(combiner->inputs().InputCount(), 4) << "one input per voice";
    EXPECT_EQ(rig.factory_.made(kFloatAdderType), 0) << "it is the adder";
    for (int v = 1; v < 4; ++v) {
        EXPECT_TRUE(units_in<ug_voice_combiner>(*synth->voice_at(v)).empty());
    }

    midi->send(100, msg(0x90, 60, 100));
    midi->send(200, msg(0x90, 64, 100));
    midi->send(300, msg(0x90, 67, 100));
    midi->send(400, msg(0x80, 64, 0));
    midi->send(500, msg(0x90, 72, 100));
    midi->send(600, msg(0x90, 76, 100));  // the released voice of 64 plays it
    midi->send(700, msg(0x90, 79, 100));  // all four held: the oldest note (60) is stolen
    rig.run_until(900, kBlock);
    const std::vector<std::pair<sample_time, float>> expected = {
        {0, 0.0f},   {103, 1.0f}, {203, 2.0f}, {303, 3.0f}, {400, 2.0f},
        {503, 3.0f}, {603, 4.0f}, {700, 3.0f}, {703, 4.0f}, {900, 4.0f}};
    for (size_t i = 0; i + 1 < expected.size(); ++i) {
        for (sample_time t = expected[i].first; t < expected[i + 1].first; ++t) {
            ASSERT_EQ(sink->samples_.at(static_cast<size_t>(t)), expected[i].second) << "t = " << t;
        }
    }
    EXPECT_EQ(synth->FindHeldVoice(0, 60), -1);
    EXPECT_EQ(synth->FindHeldVoice(0, 79), 0);
}

}  // namespace
