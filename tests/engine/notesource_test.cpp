// The note source's channel messages, through MIDI into a running polyphonic container: the
// channel filter, sustain pedals, pitch bend and its range, channel pressure, bank and program
// changes, all notes off of one channel, and a "Channel" change while notes sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "container_test_units.h"

namespace {

using namespace container_test;

// Queues MIDI messages at exact sample times in a rig, runs the engine over those times, then
// compares the note events the voices logged. A message has to be queued before the run that
// covers its time, and the log keeps growing across runs, so later checks count earlier events
// too. Expected voice numbers follow the order in which the container hands voices out: voice 0
// first, then from the highest number down, so four voices give 0, 3, 2.
constexpr int kControl = 0xB0;
constexpr int kPitchBend = 0xE0;

// Keeps the order of the log. Callers sort the result where the order among voices is not part of
// the check.
std::vector<int> voices_of(const std::vector<note_event>& events) {
    std::vector<int> voices;
    for (const note_event& e : events) {
        voices.push_back(e.voice);
    }
    return voices;
}

TEST(NoteSource, TheChannelFilterPassesOneChannelOrAll) {
    struct row {
        const char* channel;
        std::vector<int> played;  // channels whose note-on reached a voice
    };
    // "-1" lets all channels through; any other row passes just the channel it names, counted from
    // 0.
    for (const row& r : {row{"-1", {0, 3, 15}}, row{"3", {3}}, row{"0", {0}}, row{"15", {15}}}) {
        SCOPED_TRACE(r.channel);
        poly_rig rig(4, r.channel);
        rig.start();
        rig.note_on(1, 60, 100, 0);
        rig.note_on(2, 61, 100, 3);
        rig.note_on(3, 62, 100, 15);
        rig.run(64);
        std::vector<int> played;
        for (const note_event& e : rig.log_.of_type(UET_NOTE_ON)) {
            played.push_back(e.channel);
        }
        EXPECT_EQ(played, r.played);
        EXPECT_EQ(rig.source_->channel(), std::stoi(r.channel));
    }
}

TEST(NoteSource, ThePedalHoldsReleasedNotesUntilItGoesUp) {
    struct pedal_case {
        std::string name;
        int controller;
        int down_value;
        int pedal_channel;
        sample_time expected_release;  // of the note released at 10
    };
    const std::vector<pedal_case> cases = {
        {"sustain 127", 64, 127, 0, 40},
        {"hold 2", 69, 100, 0, 40},
        {"64 is down", 64, 64, 0, 40},
        {"63 is not down", 64, 63, 0, 10},
        {"a pedal on another channel", 64, 127, 1, 10},
    };
    for (const pedal_case& c : cases) {
        SCOPED_TRACE(c.name);
        poly_rig rig(4);
        rig.start();
        rig.note_on(0, 60);
        // The low four bits of the status byte carry the channel: 0xB0 | 1 is 0xB1, a controller
        // message on channel 1, which must not hold a note of channel 0.
        rig.midi(5, kControl | c.pedal_channel, c.controller, c.down_value);
        rig.note_off(10, 60);
        // Stops between the note-off at 10 and the pedal going up at 40, the only stretch in which
        // a sustained voice differs from a released one.
        rig.run(20);
        EXPECT_EQ(rig.voice(0).is_held(), c.expected_release == 40);
        EXPECT_EQ(rig.voice(0).is_sustained(), c.expected_release == 40);
        rig.midi(40, kControl | c.pedal_channel, c.controller, 0);
        rig.run(64);
        const std::vector<note_event> offs = rig.log_.of_type(UET_NOTE_OFF);
        ASSERT_EQ(offs.size(), 1u);
        EXPECT_EQ(offs[0].time, c.expected_release);
        EXPECT_EQ(offs[0].note, 60);
        // A release caused by the pedal carries velocity 64; a direct one keeps the 0 of its own
        // note-off. With pedal value 63 the note ends at 10 with velocity 0, and the pedal message
        // at 40 adds no second note-off.
        EXPECT_EQ(offs[0].velocity, c.expected_release == 40 ? 64 : 0);
        EXPECT_FALSE(rig.voice(0).is_held());
        EXPECT_EQ(rig.voice(0).release_time(), c.expected_release);
    }
}

TEST(NoteSource, ANoteStruckAgainUnderThePedalTakesAnotherVoice) {
    poly_rig rig(4);
    rig.start();
    rig.note_on(0, 60);
    rig.midi(5, kControl, 64, 127);
    rig.note_off(10, 60);  // voice 0 sustained, still held: no hard stop
    rig.note_on(20, 60);   // voice 3
    rig.note_off(30, 60);  // voice 3 sustained too
    rig.midi(40, kControl, 64, 0);
    rig.run(64);
    // Voice 0 still sounds under the pedal when the same key is struck again, so the new note must
    // not cut it off.
    EXPECT_TRUE(rig.log_.of_type(UET_HARD_STOP).empty());
    EXPECT_EQ(voices_of(rig.log_.of_type(UET_NOTE_ON)), (std::vector<int>{0, 3}));
    const std::vector<note_event> offs = rig.log_.of_type(UET_NOTE_OFF);
    ASSERT_EQ(offs.size(), 2u);
    for (const note_event& e : offs) {
        EXPECT_EQ(e.time, 40);
        EXPECT_EQ(e.velocity, 64);
    }
    // Both voices are let go at sample 40, so their order in the log is left open.
    std::vector<int> released = voices_of(offs);
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<int>{0, 3}));
}

TEST(NoteSource, PitchBendReachesTheVoicesOfItsChannel) {
    struct bend_row {
        int data1;
        int data2;
        float bend;
    };
    // The two data bytes form a 14-bit number, data2 * 128 + data1, centred on 8192. For 127, 63
    // that is 8191, one step below the centre, so the bend is -1/8192; 127, 127 gives 16383 and so
    // 8191/8192, just short of 1.
    for (const bend_row& r :
         {bend_row{127, 127, 8191.0f / 8192.0f}, bend_row{0, 0, -1.0f}, bend_row{0, 64, 0.0f},
          bend_row{127, 63, -1.0f / 8192.0f}, bend_row{1, 64, 1.0f / 8192.0f}}) {
        SCOPED_TRACE(testing::Message() << r.data1 << "," << r.data2);
        poly_rig rig(4);
        rig.start();
        rig.note_on(0, 60, 100, 0);  // voice 0
        rig.note_on(1, 64, 100, 1);  // voice 3
        rig.note_on(2, 67, 100, 0);  // voice 2
        rig.midi(10, kPitchBend | 0, r.data1, r.data2);
        rig.run(64);
        const std::vector<note_event> bends = rig.log_.of_type(UET_PITCH_BEND);
        std::vector<int> voices = voices_of(bends);
        std::sort(voices.begin(), voices.end());
        // Voice 3 plays channel 1 and must get no bend event.
        EXPECT_EQ(voices, (std::vector<int>{0, 2}));
        for (const note_event& e : bends) {
            EXPECT_EQ(e.time, 10);
            EXPECT_FLOAT_EQ(e.value, r.bend);
        }
        // The source also keeps the bend per channel in its table, and the entry of channel 1 has
        // to stay untouched.
        EXPECT_FLOAT_EQ(rig.source_->bend_table()[0].bend, r.bend);
        EXPECT_FLOAT_EQ(rig.source_->bend_table()[1].bend, 0.0f);
    }
}

TEST(NoteSource, RegisteredParameterZeroSetsTheBendRange) {
    poly_rig rig(2);
    rig.start();
    const ug_notesource::bend_entry* table = rig.source_->bend_table();
    ASSERT_NE(table, nullptr);
    // The voice holds the same pointer, not a copy, so a range change is visible to it without an
    // event.
    EXPECT_EQ(unit_in<test_voice_source>(rig.voice(1))->bend_table(), table);  // shared
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_FLOAT_EQ(table[ch].range, 2.0f);
    }
    struct row {
        int controller;
        int value;
        float range_channel_1;  // after the message
    };
    // The rows build on each other, so their order matters. Controller 6 sets whole semitones and
    // 38 adds 128ths: 12 + 64/128 = 12.5. After controller 99 the value 5 is ignored, and so is 3
    // while parameter 1 is selected; once 100 is back to 0, the value 24 takes effect.
    const row rows[] = {
        {6, 7, 7.0f},                     // RPN 0 is selected from the start
        {101, 0, 7.0f},                   // RPN 0 again: upper, then lower seven bits
        {100, 0, 7.0f},  {6, 12, 12.0f},  // semitones
        {38, 64, 12.5f},                  // and 128ths
        {38, 0, 12.0f},  {99, 0, 12.0f},  // an NRPN deselects the registered parameter
        {6, 5, 12.0f},   {101, 0, 12.0f},
        {100, 1, 12.0f},  // RPN 1 (fine tuning) is not the bend range
        {6, 3, 12.0f},   {100, 0, 12.0f},
        {6, 24, 24.0f},
    };
    // Starts at the current clock and moves one sample per row, in step with run(1), so the table
    // is read after exactly one more message.
    sample_time t = rig.master_.Clock();
    for (const row& r : rows) {
        rig.midi(t, kControl | 0, r.controller, r.value);
        rig.run(1);
        EXPECT_FLOAT_EQ(table[0].range, r.range_channel_1) << r.controller << "=" << r.value;
        ++t;
    }
    // The messages went to channel 0, so the next channel keeps the default of 2 semitones.
    EXPECT_FLOAT_EQ(table[1].range, 2.0f);
}

TEST(NoteSource, BankSelectZeroOnChannelTenIsBank128) {
    struct row {
        int channel;
        int value;
        int bank;
    };
    poly_rig rig(1);
    rig.start();
    // Channels count from 0, so 9 is the tenth. Only its value 0 is mapped to 128: value 5 there
    // stays 5, and value 0 on channel 0 stays bank 0.
    const row rows[] = {{9, 0, 128}, {9, 5, 5}, {0, 0, 0}, {3, 17, 17}};
    for (const row& r : rows) {
        rig.midi(rig.master_.Clock(), kControl | r.channel, 0, r.value);
        rig.run(1);
    }
    const std::vector<note_event> banks = rig.log_.of_type(kBankSelectLogged);
    // With a single voice in the rig, each of the four messages leaves one log entry, which lets
    // the loop below match entries to rows by index.
    ASSERT_EQ(banks.size(), 4u);
    for (size_t i = 0; i < banks.size(); ++i) {
        EXPECT_EQ(banks[i].channel, rows[i].channel);
        EXPECT_EQ(banks[i].note, rows[i].bank);
    }
}

TEST(NoteSource, AllNotesOffReleasesOnlyItsChannel) {
    // Controllers 123 (all notes off) and 120 (all sound off) are expected to act alike here: both
    // release with an ordinary note-off.
    for (int controller : {123, 120}) {
        SCOPED_TRACE(controller);
        poly_rig rig(6);
        rig.start();
        rig.note_on(0, 60, 100, 0);  // voice 0
        rig.note_on(1, 62, 100, 1);  // voice 5
        rig.note_on(2, 64, 100, 0);  // voice 4
        rig.note_on(3, 65, 100, 0);  // voice 3
        rig.note_off(4, 65, 0);      // already released: not released again
        rig.midi(50, kControl | 0, controller, 0);
        rig.run(64);
        const std::vector<note_event> offs = rig.log_.of_type(UET_NOTE_OFF);
        std::vector<int> at_50;
        for (const note_event& e : offs) {
            if (e.time == 50) {
                at_50.push_back(e.voice);
                EXPECT_EQ(e.velocity, 64);
                EXPECT_EQ(e.channel, 0);
            }
        }
        std::sort(at_50.begin(), at_50.end());
        EXPECT_EQ(at_50, (std::vector<int>{0, 4}));
        // One note-off at 4 from the key itself and two at 50. A fourth would mean voice 3 was
        // released twice or voice 5, on channel 1, was caught as well.
        EXPECT_EQ(offs.size(), 3u);
        EXPECT_TRUE(rig.voice(5).is_held());
        EXPECT_EQ(rig.voice(0).release_time(), 50);
        EXPECT_EQ(rig.voice(3).release_time(), 4);
    }
}

TEST(NoteSource, ChangingTheChannelTurnsTheSoundingNotesOff) {
    poly_rig rig(4, "0");
    rig.start();
    rig.note_on(0, 60);
    rig.note_on(1, 64);
    rig.run(64);
    ASSERT_EQ(rig.log_.of_type(UET_NOTE_ON).size(), 2u);

    // From the GUI side while the engine runs: the value reaches the unit at the next block.
    ASSERT_TRUE(rig.source_->get_plug(ug_notesource::kChannelPlug)->SetValueFromText("2"));
    // The first run ended at sample 64, so the new channel takes effect at the first sample of
    // this one, and the note-offs and the change are logged at 64.
    rig.run(64);
    EXPECT_EQ(rig.source_->channel(), 2);
    const std::vector<note_event> offs = rig.log_.of_type(UET_NOTE_OFF);
    ASSERT_EQ(offs.size(), 2u);
    for (const note_event& e : offs) {
        EXPECT_EQ(e.time, 64);
        // The note-offs carry the channel the notes were started on, not the new one.
        EXPECT_EQ(e.channel, 0);
    }
    for (int v = 0; v < 4; ++v) {
        EXPECT_FALSE(rig.voice(v).is_held());
    }
    const std::vector<note_event> changes = rig.log_.of_type(kChannelChangeLogged);
    ASSERT_EQ(changes.size(), 2u);  // when the unit opened (channel 0) and now
    EXPECT_EQ(changes[0].channel, 0);
    EXPECT_EQ(changes[1].channel, 2);
    EXPECT_EQ(changes[1].time, 64);

    // The clock stands at 128 after two runs, so both notes lie in the next block.
    rig.note_on(130, 70, 100, 0);  // the old channel is filtered out now
    rig.note_on(131, 72, 100, 2);
    rig.run(64);
    const std::vector<note_event> ons = rig.log_.of_type(UET_NOTE_ON);
    // The two notes from before the change are still in the log, so a third entry means just one
    // of the new notes got through.
    ASSERT_EQ(ons.size(), 3u);
    EXPECT_EQ(ons[2].note, 72);
    EXPECT_EQ(ons[2].channel, 2);
}

TEST(NoteSource, ChannelPressureReachesTheVoicesOfItsChannel) {
    poly_rig rig(4);
    rig.start();
    rig.note_on(0, 60, 100, 0);  // voice 0
    rig.note_on(1, 62, 100, 2);  // voice 3
    // Channel pressure has one data byte, scaled to 0..1 by dividing by 127. Status 0xD2 addresses
    // channel 2, which voice 3 plays.
    rig.midi(8, 0xD2, 100);
    rig.midi(9, 0xD5, 30);  // no voice plays channel 5
    rig.run(64);
    const std::vector<note_event> pressure = rig.log_.of_type(UET_AFTERTOUCH);
    ASSERT_EQ(pressure.size(), 1u);
    EXPECT_EQ(pressure[0].voice, 3);
    EXPECT_EQ(pressure[0].time, 8);
    EXPECT_FLOAT_EQ(pressure[0].value, 100.0f / 127.0f);
}

TEST(NoteSource, ProgramChangeReachesEveryCopy) {
    poly_rig rig(4);
    rig.start();
    // No note is played first: free voices must get the program too, so that a later note on any
    // of them uses it.
    rig.midi(3, 0xC1, 5);
    rig.run(64);
    const std::vector<note_event> programs = rig.log_.of_type(UET_PROG_CHANGE);
    std::vector<int> voices = voices_of(programs);
    std::sort(voices.begin(), voices.end());
    EXPECT_EQ(voices, (std::vector<int>{0, 1, 2, 3}));
    for (const note_event& e : programs) {
        EXPECT_EQ(e.channel, 1);
        EXPECT_EQ(e.note, 5);
    }
}

TEST(NoteSource, PolyphonicKeyPressureAndSystemMessagesChangeNothing) {
    poly_rig rig(2);
    rig.start();
    // 0xA0 is key pressure for a single note, unlike the channel pressure of 0xD0, and must not
    // show up as aftertouch. 0xF8 is the MIDI clock; its low four bits are part of the message
    // type, not a channel.
    rig.midi(1, 0xA0, 60, 100);
    rig.midi(2, 0xF8, 0, 0);
    rig.midi(3, 0xB0, 7, 100);  // a controller the note source does not use
    rig.run(64);
    EXPECT_TRUE(rig.log_.of_type(UET_NOTE_ON).empty());
    EXPECT_TRUE(rig.log_.of_type(UET_AFTERTOUCH).empty());
    EXPECT_TRUE(rig.log_.of_type(UET_NOTE_OFF).empty());
    EXPECT_TRUE(rig.voice(0).is_free());
}

}  // namespace
