// "Midi to CV" in a running polyphonic container: its plugs, pitch per note, the gate three
// samples after each note event (at frame offsets inside host blocks, and the same whatever
// the host's block sizes), velocity and aftertouch, mono mode with and without retriggering,
// portamento times, pitch bend slides and ranges, and hard stops passed to envelopes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "midi_test_units.h"
#include "modules/control/ug_midi_to_cv.h"
#include "tests/engine/pin_table.h"

namespace {

using midi_test::cv_probe;
using midi_test::cv_rig;
using midi_test::msg;

// Host block size for most tests, equal to the default block that cv_rig announces to the master.
// run_until shortens its last block to stop exactly at the requested sample, so reading cv_, the
// rig's own unit, between runs shows its state at that clock.
constexpr int kBlock = 64;
// The outputs in pin order; not every test reads all of them.
constexpr int kGate = 0;
// The index serves as both the probe's input number and the offset from kGatePlug in the rig's
// wiring, so these four values have to keep the order of the unit's output plugs.
constexpr int kPitch = 1;
[[maybe_unused]] constexpr int kVelocity = 2;
[[maybe_unused]] constexpr int kAftertouch = 3;
// Used to turn seconds into samples. The rig sets no sample rate, so this must equal the rate at
// which the master runs by itself.
constexpr double kSampleRate = 44100.0;

// Signals carry a tenth of the voltage and an octave is 0.1. Note 69 gives 0.5, note 81 gives 12 /
// 120 + 0.5 = 0.6, and note 0 gives -69 / 120 + 0.5 = -0.075.
double pitch_of(int note) {
    return (note - 69) / 120.0 + 0.5;
}
// The unit's own single-precision value of that pitch, checked against pitch_of below.
float pitch_f(int note) {
    // Many tests compare pitches with EXPECT_EQ, which works only if the expected value went
    // through the same single-precision rounding as the output.
    return ug_midi_to_cv::note_pitch(note);
}

using edge_list = std::vector<std::pair<sample_time, float>>;

TEST(MidiToCv, DeclaresItsPlugsInPinOrder) {
    ug_midi_to_cv unit;
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    // The row order is part of the check: plugs are wired by index, and cv_rig reaches the four
    // outputs as kGatePlug + 0 to 3, so they must stay next to each other.
    const pin_test::pin_row expected[] = {
        {"MIDI In", DR_IN, DT_MIDI, "0", "", 0x0, ""},
        {"Channel", DR_IN, DT_ENUM, "0", "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 0x3,
         "MIDI Channel"},
        {"Bend Range", DR_IN, DT_ENUM, "12", "range 0,12", 0x0,
         "Maximum MIDI bender range in semitones"},
        {"Gate", DR_OUT, DT_AUDIO, "0", "", 0x0, "Use this to control an envelope (ADSR)"},
        {"Pitch", DR_OUT, DT_AUDIO, "0", "", 0x0,
         "Use this to control an Oscillator or Filter Pitch"},
        {"Velocity", DR_OUT, DT_AUDIO, "0", "", 0x0,
         "Provides MIDI velocity level (How fast you hit the key)"},
        {"Aftertouch", DR_OUT, DT_AUDIO, "0", "", 0x0, "Provides MIDI Aftertouch level"},
        {"Mono Mode", DR_IN, DT_ENUM, "0", "On=1,Off=0", 0x2,
         "Limit sound to one voice. Enables the Retrigger option"},
        {"Retrigger", DR_IN, DT_ENUM, "1", "On=1,Off=0", 0x2,
         "Retrigger Envelopes when playing legato (you hit a note before releasing previous). "
         "Used with Mono Mode."},
        {"Portamento Time", DR_IN, DT_AUDIO, "0", "", 0x202,
         "Time for pitch to slide to a new note (When you play legato)"},
    };
    pin_test::expect_pins(pins, expected);
}

TEST(MidiToCv, GlideTimesFollowThePortamentoCurve) {
    // The curve is exponential: each step of 0.5 in the input multiplies the time by 32, from
    // 0.00246 s to 0.0787 s to 2.52 s. The input is on the signal scale, so 0.5 stands for 5 V.
    EXPECT_NEAR(ug_midi_to_cv::glide_seconds(0.0f), 0.002460, 1e-6);
    EXPECT_NEAR(ug_midi_to_cv::glide_seconds(0.5f), 0.078745, 1e-6);
    EXPECT_NEAR(ug_midi_to_cv::glide_seconds(1.0f), 2.519842, 1e-5);
}

TEST(MidiToCv, EveryNoteGivesItsPitchAndVelocity) {
    struct row {
        int note;
        int velocity;
    };
    const row rows[] = {{69, 127}, {81, 100}, {57, 64}, {60, 1}, {0, 50}, {127, 99}};
    cv_rig rig(1);  // every note on voice 0
    rig.start();
    // Starting at 10 leaves a stretch before the first note, in which the pitch's resting value
    // can be read at sample 5.
    sample_time t = 10;
    for (const row& r : rows) {
        rig.note_on(t, r.note, r.velocity);
        rig.note_off(t + 50, r.note);
        t += 100;
    }
    // After six rows t is 610, so the run ends at 674. The last row reads up to sample 510 + 99 =
    // 609, and the probe's at() throws for a sample that was not recorded.
    rig.run_until(t + kBlock, kBlock);
    t = 10;
    for (const row& r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_NEAR(pitch_f(r.note), pitch_of(r.note), 1e-7);
        EXPECT_EQ(rig.probe(0).pitch(t), pitch_f(r.note));
        EXPECT_EQ(rig.probe(0).pitch(t + 99), pitch_f(r.note))
            << "the pitch stays after the note-off";
        EXPECT_FLOAT_EQ(rig.probe(0).velocity(t), r.velocity / 127.0f);
        // For the first note, on at 10 and off at 60, the gate is still 0 at 12, is 1 from 13 to
        // 59 and is back to 0 at 60. Only the rise is delayed.
        EXPECT_EQ(rig.probe(0).gate(t + 2), 0.0f);
        EXPECT_EQ(rig.probe(0).gate(t + 3), 1.0f);
        EXPECT_EQ(rig.probe(0).gate(t + 49), 1.0f);
        EXPECT_EQ(rig.probe(0).gate(t + 50), 0.0f);
        t += 100;
    }
    EXPECT_EQ(rig.probe(0).pitch(5), 0.0f) << "0 V before the first note";
    // The pitch only announces a change: one-offs, never streaming without a glide or bend.
    for (const auto& told : rig.probe(0).states_of(kPitch)) {
        // ST_RUN would tell downstream units that the signal changes continuously and keep them
        // working on a pitch that is in fact constant.
        EXPECT_NE(told.state, ST_RUN);
    }
}

// The host hands notes over with frame offsets inside its blocks; each gate edge lands on the
// exact sample: up 3 samples after a note-on, down at the note-off.
TEST(MidiToCv, GateEdgesAreSampleExactAtHostFrameOffsets) {
    constexpr int kHostBlock = 256;  // two engine blocks of 128
    struct host_event {
        int host_block;
        int frame;
        uint32_t message;
    };
    // The absolute time is 256 x host_block + frame. Block 1 has 383, 384 and 510: the first two
    // are the last sample of one engine block and the first of the next, and the gate for the note
    // at 510 rises at 513, in the following host block.
    const host_event events[] = {
        {0, 0, msg(0x90, 60, 100)},  {0, 200, msg(0x90, 64, 100)}, {1, 127, msg(0x80, 60, 0)},
        {1, 128, msg(0x90, 62, 90)}, {1, 254, msg(0x90, 67, 80)},  {2, 100, msg(0x90, 64, 0)},
        {2, 255, msg(0x80, 62, 0)},  {3, 1, msg(0x80, 67, 0)},
    };
    cv_rig rig(4, kHostBlock);
    rig.start();
    std::vector<std::pair<int, sample_time>> held;  // note, time of its note-on
    for (int block = 0; block < 5; ++block) {
        // The clock is read before Process, so start + frame lies inside the block about to run.
        // Events of one block are sent in table order, which is also time order.
        const sample_time start = rig.master_.Clock();
        for (const host_event& e : events) {
            if (e.host_block == block) {
                rig.midi_->send(start + e.frame, e.message);
            }
        }
        rig.master_.Process(kHostBlock);
    }
    // Each note's voice: gate up at note-on + 3, down at its note-off.
    struct note_case {
        int note;
        sample_time on;
        sample_time off;
    };
    // The times follow from the event table. Note 64, for example, starts at frame 200 of block 0
    // and ends at 2 x 256 + 100 = 612, through a note-on of velocity 0.
    const note_case notes[] = {{60, 0, 383}, {64, 200, 612}, {62, 384, 767}, {67, 510, 769}};
    int voices_used = 0;
    for (int v = 0; v < 4; ++v) {
        const cv_probe& probe = rig.probe(v);
        const edge_list gate = probe.edges(kGate);
        if (gate.empty()) {
            continue;
        }
        ++voices_used;
        // The pitch at the gate's rise tells which note the voice played, so the test does not
        // depend on which voice the allocator picks for a note.
        const float pitch = probe.pitch(gate.front().first);
        bool found = false;
        for (const note_case& n : notes) {
            if (pitch != pitch_f(n.note)) {
                continue;
            }
            SCOPED_TRACE(n.note);
            found = true;
            // Comparing the whole edge list also rules out extra edges, such as a second note
            // landing on the same voice.
            EXPECT_EQ(gate, (edge_list{{n.on + 3, 1.0f}, {n.off, 0.0f}}));
            EXPECT_EQ(probe.pitch(n.on), pitch) << "pitch at the note-on sample";
        }
        EXPECT_TRUE(found) << "voice " << v;
    }
    // Note 62 starts one sample after note 60 ends, yet it must get a voice of its own: four
    // notes, four voices.
    EXPECT_EQ(voices_used, 4);
}

// Records the probes of every voice; the host's block sizes must not change a sample.
std::vector<std::vector<float>> play_scenario(const std::vector<int>& host_blocks) {
    // The rig always announces a block of 128, whatever sizes Process receives later, so the runs
    // include blocks both smaller and larger than the announced one.
    cv_rig rig(3, 128);
    rig.portamento(5.0f);
    rig.start();
    const std::pair<sample_time, uint32_t> script[] = {
        {5, msg(0x90, 60, 100)},    {130, msg(0x90, 64, 70)},  {200, msg(0xD0, 90)},
        {300, msg(0xE0, 127, 127)}, {777, msg(0x90, 67, 127)}, {900, msg(0x80, 60, 0)},
        {901, msg(0x90, 64, 0)},    {1000, msg(0xD0, 40)},     {1500, msg(0xE0, 0, 64)},
        {2000, msg(0x90, 72, 30)},  {2500, msg(0x80, 67, 0)},  {3100, msg(0x80, 72, 0)},
        {3101, msg(0xD0, 0)},
    };
    // The whole script is queued in ascending time order before the first block runs. Where a
    // message falls within a block then depends on the block sizes alone, while its time stamp
    // stays the same.
    for (const auto& [time, message] : script) {
        rig.midi_->send(time, message);
    }
    size_t next = 0;
    while (rig.master_.Clock() < 4000) {
        // The sizes are used in rotation, so {1, 2, 3, 250} advances the clock by 256 samples
        // every four calls.
        rig.master_.Process(host_blocks[next++ % host_blocks.size()]);
    }
    std::vector<std::vector<float>> recorded;
    for (int v = 0; v < 3; ++v) {
        for (int k = 0; k < cv_probe::kInputs; ++k) {
            std::vector<float> s = rig.probe(v).samples_[k];
            // The loop can overshoot: blocks of 300 stop at 4200 and blocks of 128 at 4096.
            // Cutting every record to 4000 samples makes them comparable one to one.
            s.resize(4000);
            // Records are stored voice by voice, so output k of voice v is at v x kInputs + k; the
            // pitch of voice 2, for instance, is at 2 x 4 + 1 = 9.
            recorded.push_back(std::move(s));
        }
    }
    return recorded;
}

TEST(MidiToCv, OutputsDoNotDependOnTheHostsBlockSizes) {
    const auto reference = play_scenario({128});
    // The scenario really moves every output.
    for (int v = 0; v < 3; ++v) {
        // A record that never changes would match in every run and prove nothing. adjacent_find
        // with not_equal_to looks for the first change of value and returns end() if there is
        // none.
        for (int k = 0; k < cv_probe::kInputs; ++k) {
            const std::vector<float>& s = reference[static_cast<size_t>(v * cv_probe::kInputs + k)];
            EXPECT_NE(std::adjacent_find(s.begin(), s.end(), std::not_equal_to<>()), s.end())
                << "voice " << v << " output " << k;
        }
    }
    for (const std::vector<int>& blocks :
         {std::vector<int>{37}, std::vector<int>{1, 2, 3, 250}, std::vector<int>{300},
          std::vector<int>{127, 129}, std::vector<int>{1000}}) {
        SCOPED_TRACE(blocks.front());
        const auto played = play_scenario(blocks);
        // This has to stop the test on failure, because the loop below indexes reference by
        // positions of played.
        ASSERT_EQ(played.size(), reference.size());
        for (size_t c = 0; c < played.size(); ++c) {
            // The three-iterator form of mismatch needs the second range to be at least as long as
            // the first, which the resize to 4000 ensures. The message dereferences mine and
            // theirs only when the check fails, and then neither is at its end.
            const auto [mine, theirs] =
                std::mismatch(played[c].begin(), played[c].end(), reference[c].begin());
            EXPECT_EQ(mine, played[c].end())
                << "voice " << c / cv_probe::kInputs << " output " << c % cv_probe::kInputs
                << " differs first at sample " << (mine - played[c].begin()) << ": " << *mine
                << " instead of " << *theirs;
        }
    }
}

TEST(MidiToCv, AGateShorterThanItsDelayNeverRises) {
    cv_rig rig(2);
    rig.start();
    // The gate would rise at 13, but the note-off at 11 comes first and must cancel the pending
    // rise. The second note ends at 102, one sample before its rise at 103, which is the latest
    // case.
    rig.note_on(10, 60);
    rig.note_off(11, 60);
    rig.note_on(100, 62);
    rig.midi_->send(102, msg(0x90, 62, 0));  // velocity 0: a note-off
    rig.run_until(4 * kBlock, kBlock);
    for (int v = 0; v < 2; ++v) {
        EXPECT_TRUE(rig.probe(v).edges(kGate).empty()) << "voice " << v;
    }
}

TEST(MidiToCv, ANoteOnOfVelocityZeroReleasesAndNeverAllocates) {
    cv_rig rig(4);
    rig.start();
    rig.note_on(10, 60, 100);
    rig.midi_->send(300, msg(0x90, 60, 0));
    rig.midi_->send(400, msg(0x90, 61, 0));  // a note that is not playing
    rig.run_until(8 * kBlock, kBlock);
    EXPECT_EQ(rig.probe(0).edges(kGate), (edge_list{{13, 1.0f}, {300, 0.0f}}));
    // The arguments are the channel, counted from 0, and the note; -1 means that no voice holds it
    // any more.
    EXPECT_EQ(rig.synth_->FindHeldVoice(0, 60), -1);
    for (int v = 1; v < 4; ++v) {
        EXPECT_TRUE(rig.probe(v).edges(kGate).empty()) << "voice " << v;
        // An empty gate record alone would not show that note 61 left the allocator untouched, so
        // the voices must also still be free.
        EXPECT_TRUE(rig.voice(v).is_free());
    }
}

TEST(MidiToCv, AftertouchRampsOverFourSamplesOnTheVoicesOfItsChannel) {
    cv_rig rig(4);
    // -1 is the "All" entry of the Channel list; the test needs notes from two channels to reach
    // the same unit. Like the other settings, it adds and wires a unit, so it comes before start()
    // builds the engine.
    rig.setting(ug_notesource::kChannelPlug, -1);
    rig.start();
    rig.note_on(10, 60, 100, 0);
    rig.note_on(20, 62, 100, 1);
    rig.midi_->send(100, msg(0xD0, 64));
    rig.midi_->send(200, msg(0xD1, 127));
    rig.run_until(5 * kBlock, kBlock);
    // Both notes are still held at the end of the run, so their voices can be looked up by channel
    // and note afterwards.
    const int on_channel_1 = rig.synth_->FindHeldVoice(0, 60);
    const int on_channel_2 = rig.synth_->FindHeldVoice(1, 62);
    ASSERT_GE(on_channel_1, 0);
    ASSERT_GE(on_channel_2, 0);
    const float p = 64.0f / 127.0f;
    const cv_probe& first = rig.probe(on_channel_1);
    EXPECT_EQ(first.aftertouch(99), 0.0f);
    // The first quarter of the step is already applied on the message's own sample, so the ramp
    // covers 100 to 103. The last value is compared exactly, since a remainder left by rounding
    // would stay on the output.
    EXPECT_FLOAT_EQ(first.aftertouch(100), p * 0.25f);
    EXPECT_FLOAT_EQ(first.aftertouch(101), p * 0.5f);
    EXPECT_FLOAT_EQ(first.aftertouch(102), p * 0.75f);
    EXPECT_EQ(first.aftertouch(103), p);
    EXPECT_EQ(first.aftertouch(250), p) << "channel 2's pressure is not this voice's";
    const cv_probe& second = rig.probe(on_channel_2);
    EXPECT_EQ(second.aftertouch(199), 0.0f);
    EXPECT_FLOAT_EQ(second.aftertouch(200), 0.25f);
    EXPECT_EQ(second.aftertouch(203), 1.0f);
}

// Mono mode plays every note on voice 0; with Retrigger the gate drops at a legato note and
// rises 3 samples later, without it the gate stays high and the velocity glides.
TEST(MidiToCv, MonoModeRetriggersOrGlidesTheVelocity) {
    struct row {
        int retrigger;
        edge_list gate;
    };
    // The first note's gate rises at 103 in both rows. With Retrigger the legato note at 300 adds
    // a fall at 300 and a rise at 303; without it the next edge is the note-off at 500.
    for (const row& r : {row{1, {{103, 1.0f}, {300, 0.0f}, {303, 1.0f}, {500, 0.0f}}},
                         row{0, {{103, 1.0f}, {500, 0.0f}}}}) {
        SCOPED_TRACE(r.retrigger);
        cv_rig rig(4);
        rig.setting(ug_midi_to_cv::kMonoModePlug, 1);
        rig.setting(ug_midi_to_cv::kRetriggerPlug, static_cast<int16_t>(r.retrigger));
        rig.start();
        rig.note_on(100, 60, 127);
        rig.note_on(300, 72, 64);  // legato: 60 is still held
        rig.note_off(400, 60);     // the older note: nothing changes
        rig.note_off(500, 72);
        rig.run_until(10 * kBlock, kBlock);
        const cv_probe& probe = rig.probe(0);
        EXPECT_EQ(probe.edges(kGate), r.gate);
        EXPECT_EQ(probe.pitch(299), pitch_f(60));
        EXPECT_EQ(probe.pitch(300), pitch_f(72));
        for (int v = 1; v < 4; ++v) {
            EXPECT_TRUE(rig.probe(v).edges(kGate).empty()) << "voice " << v;
        }
        // The first velocity glides from 0 to 1 over (1 + 1) x 60 samples, the second from 1
        // to 64/127 over trunc((1 - 64/127 + 1) x 60) = 89 samples, both on a cubic curve.
        EXPECT_LT(probe.velocity(100), 0.01f);
        // The first step falls on the note's own sample, so a glide of n samples ends at t + n -
        // 1: 100 + 119 = 219 for the first note and 300 + 88 = 388 for the second.
        EXPECT_LT(probe.velocity(218), 1.0f);
        EXPECT_EQ(probe.velocity(219), 1.0f);
        const float v2 = 64.0f / 127.0f;
        EXPECT_GT(probe.velocity(387), v2);
        EXPECT_EQ(probe.velocity(388), v2);
        // A symmetric curve passes the mean of both values at its middle. An 89-sample glide has
        // its middle around step 45, taken at sample 344, and the tolerance allows for the offset
        // of a fraction of a step.
        EXPECT_NEAR(probe.velocity(300 + 44), (1.0f + v2) / 2.0f, 0.02f) << "half way";
        for (sample_time t = 300; t < 388; ++t) {
            EXPECT_GE(probe.velocity(t), probe.velocity(t + 1));
        }
    }
}

// Portamento: with a note held, the next note's voice glides from where the last glide stood
// to its own pitch in the time the "Portamento Time" curve gives; with none held it jumps.
TEST(MidiToCv, APortamentoGlideTakesTheTimeOfTheCurve) {
    cv_rig rig(4);
    rig.portamento(5.0f);
    rig.start();
    rig.note_on(100, 69);
    rig.note_on(1000, 81);  // 69 held: glide 0.5 -> 0.6
    rig.run_until(5000, kBlock);
    EXPECT_EQ(rig.probe(0).pitch(100), 0.5f) << "nothing held: the first note jumps";
    const int gliding = rig.synth_->FindHeldVoice(0, 81);
    // Voice 0 still holds note 69, so the new note must be on another voice; this also rejects -1
    // before the probe is looked up.
    ASSERT_GT(gliding, 0);
    const cv_probe& probe = rig.probe(gliding);

    const float seconds = ug_midi_to_cv::glide_seconds(0.5f);
    // The rate is the distance divided by the glide time in samples: 0.1 / (0.0787 x 44100), about
    // 2.88e-5 per sample, which gives a length of about 3473 samples. The glide ends near 4472,
    // inside the 5000 recorded.
    const float rate = (pitch_f(81) - 0.5f) / (seconds * static_cast<float>(kSampleRate));
    const int expected_length = static_cast<int>(0.1f / rate + 0.5f);
    EXPECT_NEAR(expected_length, 0.0787 * kSampleRate, 5.0);
    // Stays -1 if the target is never met exactly; the check on the arrival time then fails and
    // the loop over the steps does not run.
    sample_time arrived = -1;
    for (sample_time t = 1000; t < 5000; ++t) {
        if (probe.pitch(t) == pitch_f(81)) {
            arrived = t;
            break;
        }
    }
    EXPECT_NEAR(static_cast<double>(arrived - 1000), expected_length, 1.0);
    // k + 1 steps have been made at sample 1000 + k, because the note's own sample already takes
    // one. The stride of 97 shares no factor with the block of 64, so the checked samples fall at
    // varying places in the blocks.
    for (sample_time k = 0; k + 1000 < arrived - 1; k += 97) {
        // Single-precision steps: the sum drifts by a few 1e-5 over thousands of samples.
        EXPECT_NEAR(probe.pitch(1000 + k), 0.5 + (k + 1) * static_cast<double>(rate), 5e-5)
            << "k = " << k;
    }
    EXPECT_EQ(probe.pitch(4999), pitch_f(81));
    // The pitch streams while it glides and stops on the second sample after the last step.
    const auto told = probe.states_of(kPitch);
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[told.size() - 2].time, 1000);
    EXPECT_EQ(told[told.size() - 2].state, ST_RUN);
    EXPECT_EQ(told.back().state, ST_STOP);
    EXPECT_EQ(told.back().time, arrived + 1);
    // cv_ is the unit the rig added, while the glide sounds on a voice other than 0. The glide
    // model read through cv_ must still finish on the target, with nothing left to add per sample.
    EXPECT_FLOAT_EQ(rig.cv_->model_position(), pitch_f(81));
    EXPECT_EQ(rig.cv_->model_rate(), 0.0f);
}

TEST(MidiToCv, WithoutAHeldNoteOrWithPortamentoZeroThePitchJumps) {
    struct row {
        const char* name;
        float portamento_volts;
        bool release_first;
    };
    // Zero is a case of its own: the curve gives 0.00246 s for it, about 108 samples, but the
    // pitch must jump. In the second row the time is long, and releasing note 69 at 500 is what
    // prevents the glide.
    for (const row& r : {row{"portamento 0 V, note held", 0.0f, false},
                         row{"portamento 5 V, nothing held", 5.0f, true}}) {
        SCOPED_TRACE(r.name);
        cv_rig rig(4);
        rig.portamento(r.portamento_volts);
        rig.start();
        rig.note_on(100, 69);
        if (r.release_first) {
            rig.note_off(500, 69);
        }
        rig.note_on(1000, 57);
        rig.run_until(1200, kBlock);
        const int voice = rig.synth_->FindHeldVoice(0, 57);
        ASSERT_GE(voice, 0);
        EXPECT_EQ(rig.probe(voice).pitch(1000), pitch_f(57));
        // The second sample rules out a pitch that starts on the target and then begins to move.
        EXPECT_EQ(rig.probe(voice).pitch(1001), pitch_f(57));
        EXPECT_NEAR(rig.probe(voice).pitch(1000), 0.4, 1e-7);
    }
}

TEST(MidiToCv, ReleasingAnOlderNoteKeepsTheGlideArmed) {
    cv_rig rig(4);
    rig.portamento(5.0f);
    rig.start();
    rig.note_on(100, 60);
    rig.note_on(200, 72);
    rig.note_off(300, 60);  // 72 is the newest note and stays
    rig.run_until(400, kBlock);
    EXPECT_EQ(rig.cv_->last_note(), 72);
    // After 200 of about 3473 steps from 0.425 towards 0.525, the model stands near 0.431.
    const float model_at_400 = rig.cv_->model_position();
    EXPECT_GT(model_at_400, pitch_f(60));
    EXPECT_LT(model_at_400, pitch_f(72));
    rig.note_on(400, 48);
    rig.run_until(600, kBlock);
    const int voice = rig.synth_->FindHeldVoice(0, 48);
    ASSERT_GE(voice, 0);
    // Note 48 lies below note 60, so a glide starting at note 60's pitch would already be under
    // 0.425 on its first step. Only a start from the model's position, near 0.431, keeps this
    // sample above it.
    EXPECT_GT(rig.probe(voice).pitch(400), pitch_f(60)) << "glides from where the model stood";
    rig.note_off(600, 72);
    rig.run_until(700, kBlock);
    EXPECT_EQ(rig.cv_->last_note(), 48) << "only the newest note's note-off clears it";
    rig.note_off(700, 48);
    rig.run_until(800, kBlock);
    EXPECT_EQ(rig.cv_->last_note(), -1);
}

// A bend slides linearly over 1/60 s to range x bend / 120; a note-on takes the channel's bend
// at once.
TEST(MidiToCv, PitchBendSlidesOverASixtiethOfASecond) {
    struct row {
        int16_t range;
        int data1;
        int data2;
        float bend;  // wheel position -1..1
    };
    // The wheel position is (data2 x 128 + data1 - 8192) / 8192. 127 and 127 give 8191 / 8192,
    // just short of 1, while 0 and 0 give exactly -1, and 0 and 96 give 4096 / 8192 = 0.5.
    const row rows[] = {{12, 127, 127, 8191.0f / 8192.0f},
                        {12, 0, 0, -1.0f},
                        {2, 0, 96, 0.5f},
                        {0, 127, 127, 0.0f}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "range " << r.range << " bend " << r.bend);
        cv_rig rig(4);
        rig.setting(ug_midi_to_cv::kBendRangePlug, r.range);
        rig.start();
        rig.note_on(10, 60);
        rig.midi_->send(200, msg(0xE0, r.data1, r.data2));
        // By 2000 the slide, over at 935, has long ended, so the new note must start with the full
        // bend and not a part of it.
        rig.note_on(2000, 64);
        rig.run_until(2100, kBlock);
        const cv_probe& probe = rig.probe(0);
        const float base = pitch_f(60);
        const float target = static_cast<float>(r.range) * r.bend * (1.0f / 120.0f);
        EXPECT_EQ(probe.pitch(199), base);
        // With range 0 the wheel has no effect: no slide starts, and the only change is the rise
        // from 0 to the note's pitch at sample 10.
        if (target == 0.0f) {
            EXPECT_EQ(probe.pitch(1999), base);
            EXPECT_TRUE(probe.edges(kPitch).size() == 1u) << "only the note-on's pitch";
        } else {
            // 44100 / 60 = 735 steps, the first on the message's own sample. The last one is at
            // 200 + 734 = 934, where rounding may leave a small error; the next sample holds the
            // exact target, and ST_STOP follows at 936.
            const float rate = target / (static_cast<float>(kSampleRate) / 60.0f);
            for (int k = 0; k < 734; k += 61) {
                EXPECT_NEAR(probe.pitch(200 + k), base + (k + 1) * rate, 2e-6) << k;
            }
            EXPECT_NEAR(probe.pitch(200 + 734), base + target, 2e-6);
            EXPECT_EQ(probe.pitch(200 + 735), base + target) << "exactly the target after 735";
            EXPECT_EQ(probe.pitch(1999), base + target);
            const auto told = probe.states_of(kPitch);
            ASSERT_GE(told.size(), 2u);
            EXPECT_EQ(told[told.size() - 2].time, 200);
            EXPECT_EQ(told[told.size() - 2].state, ST_RUN);
            EXPECT_EQ(told.back().time, 200 + 734 + 2);
            EXPECT_EQ(told.back().state, ST_STOP);
        }
        const int second = rig.synth_->FindHeldVoice(0, 64);
        ASSERT_GT(second, 0);
        EXPECT_EQ(rig.probe(second).pitch(2000), pitch_f(64) + target)
            << "a new note takes the bend at once";
    }
}

// Records the hard stops a note source passes to its envelopes.
class envelope_recorder : public ug_base {
public:
    struct seen {
        sample_time time;
        intptr_t channel;
        intptr_t note;
        intptr_t velocity;
    };
    std::vector<seen> hard_stops_;
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<envelope_recorder>();
    }
    // Hard stops are recorded and go no further; every other event must reach the base class,
    // which does the unit's normal event handling.
    void handle_event(ug_event* e) override {
        if (e->event_type == UET_HARD_STOP) {
            hard_stops_.push_back({e->time_stamp, e->parm1, e->parm2, e->parm3});
            return;
        }
        ug_base::handle_event(e);
    }
};

TEST(MidiToCv, AHardStopGoesToTheRegisteredEnvelopesOnly) {
    cv_rig rig(4);
    auto* envelope = rig.add<envelope_recorder>(*rig.root_);
    rig.start();
    // The envelope has no wire to the note source. Registering it with voice 0's unit is its only
    // link, and the other voices' units are not told about it.
    rig.unit(0).register_envelope(envelope);
    rig.note_on(10, 60, 100, 0);
    rig.note_off(50, 60);
    // Striking a note again that voice 0 is still releasing is what triggers the hard stop, at the
    // time of the new note-on.
    rig.note_on(100, 60, 90, 0);  // re-struck while voice 0 still sounds its release
    rig.run_until(4 * kBlock, kBlock);
    ASSERT_EQ(envelope->hard_stops_.size(), 1u);
    EXPECT_EQ(envelope->hard_stops_[0].time, 100);
    EXPECT_EQ(envelope->hard_stops_[0].channel, 0);
    EXPECT_EQ(envelope->hard_stops_[0].note, 60);
    // The hard stop carries a velocity of 64, neither the 100 of the first note nor the 90 of the
    // second.
    EXPECT_EQ(envelope->hard_stops_[0].velocity, 64);
    // There is no rise at 103, so the second strike does not sound on voice 0.
    EXPECT_EQ(rig.probe(0).edges(kGate), (edge_list{{13, 1.0f}, {50, 0.0f}}))
        << "the hard-stopped voice's own outputs do not change";
}

}  // namespace
