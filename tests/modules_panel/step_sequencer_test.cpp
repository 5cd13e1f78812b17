// Step and drum sequencer unit: notes, clock and transport at exact samples, tempo, transpose,
// the beat light, song mode and MIDI-clock sync.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modules/control/panel/ug_step_sequencer.h"
#include "modules/midi_test_units.h"
#include "modules/scripted_source.h"
#include "modules_panel/panel_test_rig.h"

namespace {

using midi_test::msg;
using module_test::module_engine;
using panel_test::pattern_note;
using panel_test::sequencer_module;

// One sent message and its sample time. It stays an aggregate so that the expected lists can be
// written as {time, message}, and the defaulted comparison lets EXPECT_EQ compare whole vectors,
// order included.
struct timed {
    sample_time time;
    uint32_t message;
    bool operator==(const timed&) const = default;
};

// GoogleTest finds this through the namespace of timed and uses it to print failures. std::hex
// sticks to the stream, so std::dec puts it back for the next time printed.
std::ostream& operator<<(std::ostream& out, const timed& t) {
    return out << "{" << t.time << ", 0x" << std::hex << t.message << std::dec << "}";
}

// Plays a sequencer between a scripted MIDI source and a probe that records what it sends. A test
// fills document_, calls build(), schedules input, and then runs the engine for a number of
// samples.
class StepSequencer : public ::testing::Test {
protected:
    // Fill the document before calling this, because starting the engine already fetches the first
    // bar. The channel text ends up in the low four bits of the status byte: "2" gives note-ons of
    // 0x92. Sync "0" runs on the unit's own clock, "1" on incoming MIDI clock.
    void build(double rate = 48000.0, const char* sync = "0", const char* channel = "0") {
        engine_ = std::make_unique<module_engine>(64, rate);
        sequencer_ = engine_->add<ug_step_sequencer>();
        sequencer_->set_module(&document_);
        source_ = engine_->add<midi_test::midi_source>();
        probe_ = engine_->add<midi_test::midi_probe>();
        module_engine::wire(source_, 0, sequencer_, ug_step_sequencer::kMidiInPlug);
        module_engine::wire(sequencer_, ug_step_sequencer::kMidiOutPlug, probe_, 0);
        module_engine::set_value(sequencer_, ug_step_sequencer::kSyncPlug, sync);
        module_engine::set_value(sequencer_, ug_step_sequencer::kChannelPlug, channel);
        engine_->start();
    }
    // Everything sent except timing clocks, in order.
    std::vector<timed> sent_without_clock() const {
        std::vector<timed> found;
        for (const auto& r : probe_->received_) {
            if (r.message != 0xF8) {
                found.push_back({r.time, r.message});
            }
        }
        return found;
    }
    std::vector<sample_time> clock_times() const {
        std::vector<sample_time> found;
        for (const auto& r : probe_->received_) {
            if (r.message == 0xF8) {
                found.push_back(r.time);
            }
        }
        return found;
    }

    // Declared before the engine so that it is destroyed after it: the sequencer holds a pointer
    // to this document.
    sequencer_module document_;
    std::unique_ptr<module_engine> engine_;
    // Null until build() has run, and usable no longer than the engine that handed them out.
    ug_step_sequencer* sequencer_ = nullptr;
    midi_test::midi_source* source_ = nullptr;
    midi_test::midi_probe* probe_ = nullptr;
};

TEST_F(StepSequencer, PlaysTheCurrentPatternOneTickPerThousandSamplesAt48k) {
    // A 16-step bar (96 ticks): a note on step 0 for 3 ticks, another on step 1.
    document_.patterns_[0] = {96, {{0, 60, 100, 3}, {6, 62, 90, 3}}};
    build(48000.0, "0", "2");
    // At 120 beats per minute and 24 ticks per beat, a tick lasts 48000 * 60 / (120 * 24) = 1000
    // samples.
    EXPECT_FLOAT_EQ(sequencer_->samples_per_tick(), 1000.0f);
    // Covers ticks 0 to 99, at samples 0 to 99000. The bar of 96 ticks thus restarts at 96000, and
    // four ticks of its second pass are heard.
    engine_->run(100000);

    const std::vector<timed> expected = {
        {0, 0xFA},
        {0, msg(0x92, 60, 100)},
        {3000, msg(0x82, 60)},
        {6000, msg(0x92, 62, 90)},
        {9000, msg(0x82, 62)},
        {96000, msg(0x92, 60, 100)},
        {99000, msg(0x82, 60)},
    };
    EXPECT_EQ(sent_without_clock(), expected);
    const std::vector<sample_time> clocks = clock_times();
    ASSERT_EQ(clocks.size(), 100u);
    for (size_t i = 0; i < clocks.size(); ++i) {
        ASSERT_EQ(clocks[i], static_cast<sample_time>(1000 * i)) << i;
    }
    // Two bars began but the pattern was built once: an unchanged pattern is replayed from the bar
    // already built.
    EXPECT_EQ(document_.built_, std::vector<int>{0});
}

TEST_F(StepSequencer, TicksAt44100AlternateBetween918And919Samples) {
    build(44100.0);
    // 37638 samples, enough for the clock with index 40, which is due at 36750.
    engine_->run(918 * 41);
    const std::vector<sample_time> clocks = clock_times();
    ASSERT_GE(clocks.size(), 41u);
    for (size_t i = 1; i < clocks.size(); ++i) {
        const sample_time gap = clocks[i] - clocks[i - 1];
        ASSERT_TRUE(gap == 918 || gap == 919) << i << ": " << gap;
    }
    // 918.75 on average: four ticks take 3675 samples.
    EXPECT_EQ(clocks[40] - clocks[0], 36750);
}

TEST_F(StepSequencer, TempoIsLimitedAndSetsSamplesPerTick) {
    build(48000.0);
    struct tempo_case {
        float bpm;
        float samples;
    };
    // At this rate the result is 120000 / bpm, with the tempo held between 1 and 300. So 1000
    // gives the 400 samples of 300, and 0 and -5 give the 120000 of 1, which also keeps zero out
    // of the division.
    for (const tempo_case& c :
         {tempo_case{60.0f, 2000.0f}, tempo_case{120.0f, 1000.0f}, tempo_case{300.0f, 400.0f},
          tempo_case{1000.0f, 400.0f}, tempo_case{1.0f, 120000.0f}, tempo_case{0.0f, 120000.0f},
          tempo_case{-5.0f, 120000.0f}}) {
        SCOPED_TRACE(c.bpm);
        sequencer_->set_tempo(c.bpm);
        EXPECT_FLOAT_EQ(sequencer_->samples_per_tick(), c.samples);
    }
    // The tempo is read at every tick.
    sequencer_->set_tempo(60.0f);
    // At 2000 samples per tick the clocks fall on 0, 2000, 4000, 6000 and 8000; the one due at
    // 10000 lies just outside the run.
    engine_->run(10000);
    const std::vector<sample_time> clocks = clock_times();
    ASSERT_EQ(clocks.size(), 5u);
    EXPECT_EQ(clocks[1], 2000);
    EXPECT_EQ(clocks[4], 8000);
}

TEST_F(StepSequencer, TransposesByTheLastNoteInAndTurnsOffTheNoteThatWasSent) {
    // The first note sounds across both transpose changes, the second is high enough to hit the
    // upper limit, and the third starts after the transpose is back at 0.
    document_.patterns_[0] = {96, {{0, 60, 100, 9}, {6, 126, 100, 3}, {12, 50, 100, 3}}};
    build(48000.0);
    // Note 64 arrives at 2500: +4 from then on; a note-off still matches its note-on.
    source_->send(2500, msg(0x90, 64, 1));
    source_->send(2600, msg(0x93, 70, 1));  // not the sequencer's channel
    // Note 60 is the zero point, so 64 means +4 and 60 means 0. The change falls between the on
    // and the off of the clamped note, whose off at 9000 must still say 127 and not 126.
    source_->send(7000, msg(0x90, 60, 0));  // velocity 0 counts too: back to 0
    // Ends after tick 15, so that the last note-off, due at 15000, is included.
    engine_->run(16000);
    const std::vector<timed> expected = {
        {0, 0xFA},
        {0, msg(0x90, 60, 100)},
        {6000, msg(0x90, 127, 100)},  // 126 + 4, clamped
        {9000, msg(0x80, 60)},        // sent untransposed, so off untransposed
        {9000, msg(0x80, 127)},
        {12000, msg(0x90, 50, 100)},
        {15000, msg(0x80, 50)},
    };
    EXPECT_EQ(sent_without_clock(), expected);
    EXPECT_EQ(sequencer_->transpose(), 0);
}

TEST_F(StepSequencer, BeatLightIsOnForTwelveTicksEveryFortyEight) {
    document_.patterns_[0] = {96, {}};
    build(48000.0);
    // Refreshes: the first bar at open, then each change of the light and each new bar.
    struct light_case {
        int ticks;  // ticks played
        int lit;
        int refreshes;
    };
    // The light follows ticks 0 to 11 and 48 to 59. The sixth refresh comes with 96 ticks played:
    // the bar changes once tick 95 is done, ahead of tick 96, which lights up and brings the
    // seventh.
    for (const light_case& c :
         {light_case{1, 100, 2}, light_case{12, 100, 2}, light_case{13, 0, 3}, light_case{48, 0, 3},
          light_case{49, 100, 4}, light_case{60, 100, 4}, light_case{61, 0, 5},
          light_case{96, 0, 6}, light_case{97, 100, 7}}) {
        SCOPED_TRACE(c.ticks);
        // Runs just the samples still lacking, as the engine keeps its clock between cases: from 1
        // tick to 12 that is 11000.
        engine_->run(static_cast<int>(c.ticks * 1000 - engine_->master().Clock()));
        EXPECT_EQ(sequencer_->beat_indicator(), c.lit);
        // Counts requests and not redraws. The queue is not drained in this test, so the sequencer
        // goes on asking while an earlier request is still queued.
        EXPECT_EQ(document_.requests_, c.refreshes);
    }
}

TEST_F(StepSequencer, SongModePlaysTheBarTableUntilItsFirstEmptyEntryThenTheCurrentPattern) {
    document_.patterns_[1] = {12, {{0, 40, 100, 3}}};
    document_.patterns_[2] = {12, {{0, 50, 100, 3}}};
    document_.patterns_[3] = {12, {{0, 70, 100, 3}}};
    document_.song_mode_ = true;
    document_.song_[0] = 2;  // never played
    document_.song_[1] = 1;
    document_.song_[2] = 2;
    // Pattern 3 is not in the song table, so hearing note 70 proves that playing moved on to the
    // current pattern. Entry 3 needs no setting, because the document fills its table with -1.
    document_.current_pattern_ = 3;
    build(48000.0);
    engine_->run(60000);
    const std::vector<timed> expected = {
        {0, 0xFA},
        {0, msg(0x90, 40, 100)},
        {3000, msg(0x80, 40)},  // entry 1
        {12000, msg(0x90, 50, 100)},
        {15000, msg(0x80, 50)},  // entry 2
        // entry 3 is empty: one bar of 6 ticks, 24000 to 30000
        {30000, msg(0x90, 70, 100)},
        {33000, msg(0x80, 70)},  // the current pattern
        {42000, msg(0x90, 70, 100)},
        {45000, msg(0x80, 70)},
        {54000, msg(0x90, 70, 100)},
        {57000, msg(0x80, 70)},
    };
    EXPECT_EQ(sent_without_clock(), expected);
    EXPECT_TRUE(sequencer_->song_ended());
    // The position stays at the empty entry that ended the song, though three bars of the current
    // pattern have played since.
    EXPECT_EQ(sequencer_->bar_position(), 3);
    // The empty entry is asked for as pattern -1, which the document answers with a silent bar of
    // 6 ticks. Pattern 3 appears once despite its three bars.
    EXPECT_EQ(document_.built_, (std::vector<int>{1, 2, -1, 3}));
}

TEST_F(StepSequencer, AnEditedPatternIsRebuiltAtTheNextBar) {
    document_.patterns_[0] = {12, {{0, 40, 100, 3}}};
    build(48000.0);
    engine_->run(6000);
    document_.patterns_[0].notes[0].note = 41;
    // Editing the document is not enough, since the sequencer replays the bar it has built. The
    // call comes in mid-bar, at 6000, and takes effect when the next bar begins at 12000.
    sequencer_->set_pattern_changed();
    engine_->run(20000);
    const std::vector<timed> expected = {
        {0, 0xFA},
        {0, msg(0x90, 40, 100)},
        {3000, msg(0x80, 40)},
        {12000, msg(0x90, 41, 100)},
        {15000, msg(0x80, 41)},
        {24000, msg(0x90, 41, 100)},
    };
    EXPECT_EQ(sent_without_clock(), expected);
    // The second build is the one asked for by the edit. The bar at 24000 adds none, so the
    // request is used up by one rebuild.
    EXPECT_EQ(document_.built_, (std::vector<int>{0, 0}));
}

TEST_F(StepSequencer, ABarOfLengthZeroNeverEnds) {
    document_.patterns_[0] = {0, {{0, 40, 100, 3}}};
    build(48000.0);
    engine_->run(200000);
    // The tick count runs on without wrapping, one per 1000 samples. A bare "tick >= length" test
    // would be true from the start and end the bar at each tick.
    EXPECT_EQ(sequencer_->tick_in_bar(), 200);
    EXPECT_EQ(document_.built_.size(), 1u);
    EXPECT_EQ(clock_times().size(), 200u);
}

TEST_F(StepSequencer, MidiSyncWaitsForStartThenTicksOnEachClockAndSilencesOnStop) {
    // Note 60 goes off on tick 2, before the stop. Note 64 runs from tick 1 to tick 6, so the stop
    // finds it sounding and its regular note-off is still to come.
    document_.patterns_[0] = {96, {{0, 60, 100, 2}, {1, 64, 100, 5}}};
    build(48000.0, "1");
    source_->send(100, 0xF8);  // before any start: ignored
    source_->send(200, 0xFA);
    source_->send(300, 0xF8);  // tick 0
    source_->send(400, 0xF8);  // tick 1
    source_->send(500, 0xF8);  // tick 2
    source_->send(600, 0xFC);
    source_->send(700, 0xF8);  // stopped: ignored
    // Continue resumes where the stop left off: the clock at 900 plays tick 3, not tick 0, so tick
    // 6 falls on the one at 930.
    source_->send(800, 0xFB);
    source_->send(900, 0xF8);  // tick 3
    source_->send(910, 0xF8);
    source_->send(920, 0xF8);
    source_->send(930, 0xF8);  // tick 6: note 64's off, though the stop silenced it already
    engine_->run(1024);
    const std::vector<timed> expected = {
        {200, 0xFA},
        {300, 0xF8},
        {300, msg(0x90, 60, 100)},
        {400, 0xF8},
        {400, msg(0x90, 64, 100)},
        {500, 0xF8},
        {500, msg(0x80, 60)},
        {600, 0xFC},
        {600, msg(0x80, 64)},  // stop, then the sounding note goes off
        {800, 0xFB},
        {900, 0xF8},
        {910, 0xF8},
        {920, 0xF8},
        // A note-off for a note that is not sounding goes out as it stands (not as note 127).
        {930, 0xF8},
        {930, msg(0x80, 64)},
    };
    // Keeps the clocks, unlike sent_without_clock(), because their place counts here: each goes
    // out ahead of the notes of its tick, and those at 100 and 700 must not appear.
    std::vector<timed> sent;
    for (const auto& r : probe_->received_) {
        sent.push_back({r.time, r.message});
    }
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(sequencer_->playing());
}

TEST_F(StepSequencer, ATailBeyondTheBarPlaysOnTheOtherCursor) {
    // A 6-tick bar whose note lasts 9 ticks: its note-off falls into the next bar.
    document_.patterns_[0] = {6, {{0, 40, 100, 9}}};
    build(48000.0);
    // Ticks 0 to 15, which takes in two full bars and the tail of the second. Each note-off comes
    // 3 ticks into the following bar, so two bars have to be read side by side.
    engine_->run(16000);
    const std::vector<timed> expected = {
        {0, 0xFA},
        {0, msg(0x90, 40, 100)},
        {6000, msg(0x90, 40, 100)},   // the next bar, on cursor 1
        {9000, msg(0x80, 40)},        // cursor 0's tail
        {12000, msg(0x90, 40, 100)},  // cursor 0 is free again
        {15000, msg(0x80, 40)},       // cursor 1's tail
    };
    EXPECT_EQ(sent_without_clock(), expected);
}

TEST_F(StepSequencer, InternalSyncIgnoresIncomingTransport) {
    build(48000.0, "0");
    source_->send(100, 0xFC);
    source_->send(200, 0xF8);
    source_->send(300, 0xFA);
    engine_->run(2048);
    std::vector<timed> sent;
    for (const auto& r : probe_->received_) {
        sent.push_back({r.time, r.message});
    }
    // Nothing shows up at 100, 200 or 300: incoming stop, clock and start neither disturb the
    // unit's own ticks nor pass through to its output.
    const std::vector<timed> expected = {{0, 0xFA}, {0, 0xF8}, {1000, 0xF8}, {2000, 0xF8}};
    EXPECT_EQ(sent, expected);
}

TEST_F(StepSequencer, WithoutADocumentItPlaysEmptyBarsOfSixTicks) {
    // Sets up its own engine because build() would attach the document.
    engine_ = std::make_unique<module_engine>(64, 48000.0);
    auto* lone = engine_->add<ug_step_sequencer>();
    engine_->start();
    engine_->run(7000);
    EXPECT_EQ(lone->current_bar().length, 6);
    EXPECT_EQ(lone->current_bar().size(), 0);
    // Seven ticks were played: six filled the first bar and the seventh is the first of the next,
    // so the count has wrapped to 1.
    EXPECT_EQ(lone->tick_in_bar(), 1);
}

}  // namespace
