// "MIDI Player": files written by csvmidi, mido and by hand play at the right samples, with
// clock, start and stop messages, tempo handling, loops and the failure messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "midi_family_rig.h"
#include "modules/control/midi/ug_midi_player.h"
#include "modules/control/midi/ug_midi_recorder.h"

namespace {

using midi_family::Bytes;
using midi_family::msg;
using midi_family::rig;
using midi_family::scratch_folder;
using midi_test::midi_probe;

struct player_rig : rig {
    ug_midi_player* player_ = nullptr;
    midi_probe* probe_ = nullptr;

    // Puts the settings in place before start(), which is when the player reads its file. The
    // tempo comes through a wired source, with volts turned into samples by the factor 0.1. File
    // name and switches are written straight into the variables behind their unwired pins, so each
    // cast must match the pin's data type: string for text, bool for the switches.
    player_rig(const scratch_folder& folder, const std::string& name, float tempo_volts = 12.0f,
               bool ignore_tempo = false, bool loop = false)
        : rig(64, folder.path()) {
        player_ = add<ug_midi_player>();
        probe_ = add<midi_probe>();
        auto* tempo = add<midi_family::preset_level>(tempo_volts * 0.1f);
        midi_test::wire(tempo, 0, player_, ug_midi_player::kTempoPlug);
        midi_test::wire(player_, ug_midi_player::kMidiOutPlug, probe_, 0);
        *static_cast<std::string*>(player_->get_plug(ug_midi_player::kFileNamePlug)->holder()) =
            name;
        *static_cast<bool*>(player_->get_plug(ug_midi_player::kIgnoreTempoPlug)->holder()) =
            ignore_tempo;
        *static_cast<bool*>(player_->get_plug(ug_midi_player::kLoopModePlug)->holder()) = loop;
    }
    // (time, message) of everything but timing clocks.
    std::vector<std::pair<sample_time, uint32_t>> notes() const {
        // Keeps the order of arrival, so tests can also check which of several messages at the
        // same sample came first.
        std::vector<std::pair<sample_time, uint32_t>> found;
        for (const auto& r : probe_->received_) {
            if (r.message != msg(0xF8)) {
                found.emplace_back(r.time, r.message);
            }
        }
        return found;
    }
    std::vector<sample_time> clocks() const {
        std::vector<sample_time> found;
        for (const auto& r : probe_->received_) {
            if (r.message == msg(0xF8)) {
                found.push_back(r.time);
            }
        }
        return found;
    }
};

// Returns true only if csvmidi exits with 0. The tool's output is dropped, and each call
// overwrites in.csv in the folder.
bool make_with_csvmidi(const scratch_folder& folder, const std::string& csv,
                       const std::string& name) {
    midi_family::write_text(folder.file("in.csv"), csv);
    std::string output;
    return midi_family::run("csvmidi " + midi_family::quote(folder.file("in.csv")) + " " +
                                midi_family::quote(folder.file(name)),
                            output) == 0;
}

TEST(MidiPlayer, PlaysACsvmidiFileAtTheSamplesOfItsTicks) {
    if (!midi_family::have_tool("csvmidi")) {
        GTEST_SKIP() << "csvmidi missing";
    }
    scratch_folder folder;
    ASSERT_TRUE(make_with_csvmidi(folder,
                                  "0, 0, Header, 0, 1, 96\n"
                                  "1, 0, Start_track\n"
                                  "1, 0, Tempo, 500000\n"
                                  "1, 0, Note_on_c, 0, 60, 100\n"
                                  "1, 2, Note_off_c, 0, 60, 0\n"
                                  "1, 96, Note_on_c, 9, 36, 127\n"
                                  "1, 100, Program_c, 5, 16\n"
                                  "1, 192, End_track\n"
                                  "0, 0, End_of_file\n",
                                  "song.mid"));
    // The name is given without its extension; the player still finds song.mid.
    player_rig r(folder, "song");
    r.start();
    // Already true after start(), before a single block has run: reading the file is part of
    // starting.
    EXPECT_TRUE(r.player_->loaded());
    EXPECT_EQ(r.player_->division(), 96);
    // 96 ticks per quarter note divided by 24 clocks per quarter note.
    EXPECT_EQ(r.player_->clock_interval(), 4);
    EXPECT_DOUBLE_EQ(r.player_->samples_per_tick(), 229.6875);  // 96 ticks at 120 bpm, 44.1 kHz
    // One block more than the song's length, so that the message stamped 44100 is sure to have
    // been sent.
    r.run_until(44100 + 64);
    const std::vector<std::pair<sample_time, uint32_t>> expected = {
        {0, msg(0x90, 60, 100)},     {0, msg(0xFA)},  // start after the first tick's events
        {459, msg(0x80, 60, 0)},                      // tick 2
        {22050, msg(0x99, 36, 127)},                  // tick 96: 0.5 s
        {22968, msg(0xC5, 16, 0)},                    // tick 100: data 2 = 0
        {44100, msg(0xFC)},                           // tick 192: the end
    };
    EXPECT_EQ(r.notes(), expected);
    const std::vector<sample_time> clocks = r.clocks();
    ASSERT_EQ(clocks.size(), 49u);  // ticks 0, 4, ..., 192
    for (size_t k = 0; k < clocks.size(); ++k) {
        // Each position is rounded down from the exact product, so fractions do not add up: clock
        // 2 is at floor(1837.5) = 1837, where twice the rounded step of 918 would give 1836.
        EXPECT_EQ(clocks[k], static_cast<sample_time>(std::floor(k * 918.75))) << k;
    }
    // At sample 0 the clock goes out ahead of the note, a detail that notes() filters away.
    EXPECT_EQ(r.probe_->received_.front().message, msg(0xF8));
    // Half a second after the stop message the engine is asked to stop.
    r.run_until(66150 - 64);
    // The song ends at 44100 and half a second is 22050 samples, so the request is due at 66150;
    // one block earlier there must be none.
    EXPECT_FALSE(r.master_.StopRequested());
    r.run_until(66150 + 128);
    EXPECT_FALSE(r.master_.IsRunning());
}

TEST(MidiPlayer, TempoEventsOfAMidoFileAreLimitedTo300Bpm) {
    if (!midi_family::have_mido()) {
        GTEST_SKIP() << "python3 with mido missing";
    }
    scratch_folder folder;
    // The tempo events are in the first track and the notes in the second, so the notes come out
    // right only if both tracks share one time line. 100000 us per quarter note would be 600 bpm,
    // twice the limit. Times are deltas: the second tempo falls on tick 96, the notes on ticks 192
    // and 196.
    const std::string script =
        "import mido,sys\n"
        "f=mido.MidiFile(type=1,ticks_per_beat=96)\n"
        "t=mido.MidiTrack();f.tracks.append(t)\n"
        "t.append(mido.MetaMessage('set_tempo',tempo=461538,time=0))\n"
        "t.append(mido.MetaMessage('set_tempo',tempo=100000,time=96))\n"
        "n=mido.MidiTrack();f.tracks.append(n)\n"
        "n.append(mido.Message('note_on',channel=2,note=64,velocity=90,time=192))\n"
        "n.append(mido.Message('note_off',channel=2,note=64,velocity=0,time=4))\n"
        "f.save(sys.argv[1])\n";
    midi_family::write_text(folder.file("make.py"), script);
    std::string output;
    ASSERT_EQ(midi_family::run("/usr/bin/python3 " + midi_family::quote(folder.file("make.py")) +
                                   " " + midi_family::quote(folder.file("tempo.mid")),
                               output),
              0)
        << output;
    player_rig r(folder, "tempo.mid");
    r.start();
    r.run_until(40000);
    EXPECT_DOUBLE_EQ(r.player_->bpm(), 300.0);
    // 96 ticks at 130 bpm (461538 us gives 130 by integer division), then 96 at 300 bpm.
    const double at_96 = 96 * 44100.0 / (96 * 130 / 60.0);
    // At 300 bpm a tick lasts 44100 x 60 / (300 x 96) = 91.875 samples. The sum is rounded down
    // once, at the end: 20353.85 + 8820 gives 29173 for the note on.
    const auto note_on = static_cast<sample_time>(std::floor(at_96 + 96 * 91.875));
    const auto note_off = static_cast<sample_time>(std::floor(at_96 + 100 * 91.875));
    const std::vector<std::pair<sample_time, uint32_t>> expected = {{0, msg(0xFA)},
                                                                    {note_on, msg(0x92, 64, 90)},
                                                                    {note_off, msg(0x82, 64, 0)},
                                                                    {note_off, msg(0xFC)}};
    // One stop at the end; the clock goes on at the tempo reached, every 4 ticks of 91.875.
    EXPECT_EQ(r.notes(), expected);
    const std::vector<sample_time> clocks = r.clocks();
    const auto after_end =
        std::find_if(clocks.begin(), clocks.end(), [&](sample_time t) { return t > note_off; });
    // Keeps the loop below from passing on too few clocks, and from computing it + 1 on an empty
    // range.
    ASSERT_GE(std::distance(after_end, clocks.end()), 10);
    for (auto it = after_end; it + 1 != clocks.end(); ++it) {
        // Stamps are whole samples, so steps of 367.5 appear as 367 or 368, both exactly 0.5 away.
        EXPECT_NEAR(static_cast<double>(*(it + 1) - *it), 367.5, 0.5);
    }
}

TEST(MidiPlayer, ARoundVoltageOnTempoIsARoundTempo) {
    // Every tenth of a volt from 1 V to 30 V, stored as an input value stores it.
    for (int tenths = 10; tenths <= 300; ++tenths) {
        // Multiplying by 0.1f leaves a small float error in many of these samples. The conversion
        // must remove it, since the comparison is exact: 13 V has to give 130.0 and not a
        // neighbouring value.
        const float sample = static_cast<float>(tenths / 10.0) * 0.1f;
        EXPECT_EQ(ug_midi_player::bpm_of_tempo_sample(sample), static_cast<double>(tenths))
            << tenths;
    }
    // Cleaning up the float error must not go as far as whole numbers: 12.3456 V keeps its three
    // decimals of bpm.
    EXPECT_EQ(ug_midi_player::bpm_of_tempo_sample(1.23456f), 123.456);
    EXPECT_EQ(ug_midi_player::bpm_of_tempo_sample(0.0f), 0.0);
    // Zero and negative voltages are converted like the others; this function sets no lower limit.
    EXPECT_EQ(ug_midi_player::bpm_of_tempo_sample(-0.5f), -50.0);
}

TEST(MidiPlayer, IgnoringTempoChangesLeavesTheTempoInput) {
    scratch_folder folder;
    // The track holds a tempo event of 0x07A120 = 500000 us, which is 120 bpm, then a note on
    // after 0x60 = 96 ticks, then the end of the track.
    midi_family::write_bytes(
        folder.file("t.mid"),
        midi_family::join(
            {midi_family::smf_header(0, 1, 96),
             midi_family::smf_chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0x90,
                                             0x40, 0x50, 0x00, 0xFF, 0x2F, 0x00})}));
    player_rig r(folder, "t.mid", 13.0f, true);
    r.start();
    r.run_until(30000);
    // 13 V is 130 bpm exactly, though the float that holds it is not 1.3.
    EXPECT_EQ(r.player_->bpm(), 130.0);
    // At 130 bpm tick 96 falls on sample 20353. Had the file's 120 bpm been taken, the note would
    // come at 22050.
    const auto at_96 = static_cast<sample_time>(std::floor(96 * r.player_->samples_per_tick()));
    ASSERT_GE(r.notes().size(), 2u);
    // Index 1, because the first entry is the start message at sample 0.
    EXPECT_EQ(r.notes()[1], std::make_pair(at_96, msg(0x90, 0x40, 0x50)));
}

TEST(MidiPlayer, DataBytesWithoutAStatusAreNotSentAndLoopsRestartWithOneClock) {
    scratch_folder folder;
    const Bytes first = {0x00, 0xC5, 0x10,         // program change, channel 6
                         0x00, 0xFF, 0x01, 0x00,   // a text event clears the running status
                         0x00, 0x3C, 0x40,         // two data bytes with no status: not sent
                         0x60, 0xFF, 0x2F, 0x00};  // ends at tick 96
    // The second track ends at tick 16, long before the first. The loop has to wait for the last
    // track to end, so the restart comes at tick 96.
    const Bytes second = {0x10, 0x91, 0x40, 0x7F, 0x00, 0xFF, 0x2F, 0x00};
    midi_family::write_bytes(
        folder.file("quirk.mid"),
        midi_family::join(
            {midi_family::smf_header(1, 2, 96), midi_family::smf_chunk("XFIH", {1, 2, 3}),
             midi_family::smf_chunk("MTrk", first), midi_family::smf_chunk("MTrk", second)}));
    player_rig r(folder, "quirk.mid", 12.0f, false, true);
    r.start();
    EXPECT_EQ(r.player_->track_count(), 2);
    // Reaches past the repeated note at sample 25725 but not to the one after it. The next clock
    // is only due at 26643, so rounding the run up to a whole block would change nothing.
    constexpr sample_time kEnd = 22050 + 4000;
    r.run_until(kEnd);
    EXPECT_EQ(r.player_->samples_per_tick(), 229.6875);  // 12 V: 120 bpm exactly
    const std::vector<std::pair<sample_time, uint32_t>> expected = {
        {0, msg(0xC5, 0x10, 0)},
        {0, msg(0xFA)},
        {3675, msg(0x91, 0x40, 0x7F)},  // tick 16
        // Tick 96: every track has ended, so the song starts again at once.
        {22050, msg(0xC5, 0x10, 0)},
        {22050 + 3675, msg(0x91, 0x40, 0x7F)}};
    // Between the two passes there is neither a stop nor a second start message: a receiver sees
    // one continuous song.
    EXPECT_EQ(r.notes(), expected);
    // The loop point is a clock tick: its clock is sent once and the clock goes on evenly.
    std::vector<sample_time> even;
    // Clock 24 is the loop point, 24 x 918.75 = 22050. If the old pass and the new one both sent
    // it, the list would hold that sample twice.
    for (int k = 0; static_cast<sample_time>(std::floor(k * 918.75)) < kEnd; ++k) {
        even.push_back(static_cast<sample_time>(std::floor(k * 918.75)));
    }
    EXPECT_EQ(r.clocks(), even);
    EXPECT_TRUE(r.master_.IsRunning());
    const std::vector<std::string> messages = r.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ug_midi_player : We've hit (and skipped over) an UNKNOWN CHUNK\n");
}

TEST(MidiPlayer, ADivisionThat24DoesNotDivideStillClocks24PerQuarterNote) {
    scratch_folder folder;
    // Division 100 at 120 bpm: 220.5 samples per tick; three unknown chunks, one message.
    midi_family::write_bytes(
        folder.file("d100.mid"),
        midi_family::join({midi_family::smf_header(1, 1, 100), midi_family::smf_chunk("JUNK", {1}),
                           midi_family::smf_chunk("JUNK", {}), midi_family::smf_chunk("XYZW", {2}),
                           midi_family::smf_chunk(
                               "MTrk", {0x64, 0x90, 0x40, 0x50, 0x81, 0x48, 0xFF, 0x2F, 0x00})}));
    player_rig r(folder, "d100.mid");
    r.start();
    EXPECT_EQ(r.player_->samples_per_tick(), 220.5);
    r.run_until(44100 * 2);
    const std::vector<sample_time> clocks = r.clocks();
    // Clock k on the tick at or after k x 100 / 24, for the two quarter notes of the song and on.
    ASSERT_GE(clocks.size(), 49u);
    for (int k = 0; k <= 48; ++k) {
        // Rounds k x 100 / 24 up to a whole tick. Clock 1 is due at 4.17 and comes on tick 5,
        // sample 1102; clock 24 is due at exactly 100 and comes on tick 100. Stepping by a rounded
        // interval of 4 or 5 ticks would drift away from the quarter notes.
        const int tick = (k * 100 + 23) / 24;
        EXPECT_EQ(clocks[static_cast<size_t>(k)],
                  static_cast<sample_time>(std::floor(tick * 220.5)))
            << k;
    }
    const std::vector<std::pair<sample_time, uint32_t>> expected = {
        {0, msg(0xFA)}, {22050, msg(0x90, 0x40, 0x50)}, {22050 + 44100, msg(0xFC)}};
    EXPECT_EQ(r.notes(), expected);
    EXPECT_EQ(r.messages(),
              std::vector<std::string>{
                  "ug_midi_player : We've hit (and skipped over) an UNKNOWN CHUNK\n"});
}

TEST(MidiPlayer, MissingAndForeignFilesAreReported) {
    scratch_folder folder;
    {
        player_rig r(folder, "nothing");
        r.start();
        r.run_until(1000);
        EXPECT_FALSE(r.player_->loaded());
        EXPECT_TRUE(r.probe_->received_.empty());
        // A file that is not found leaves the engine running without this player's notes; one of
        // the wrong kind, below, makes the player ask for a stop.
        EXPECT_TRUE(r.master_.IsRunning());
        EXPECT_EQ(r.messages(),
                  std::vector<std::string>{
                      "ug_midi_player : Cannot Find/Load this file.  Check your Audio Preferences "
                      "MIDI path setting: nothing"});
    }
    midi_family::write_bytes(folder.file("riff.mid"), {'R', 'I', 'F', 'F', 0, 0, 0, 4, 1, 2, 3, 4});
    player_rig r(folder, "riff.mid");
    r.start();
    // No block has run yet, so the request comes from start() itself.
    EXPECT_TRUE(r.master_.StopRequested());
    EXPECT_TRUE(r.probe_->received_.empty());
    EXPECT_EQ(r.messages(), std::vector<std::string>{
                                "ug_midi_player : This is NOT a Standard MIDI File: riff.mid"});
}

TEST(MidiPlayer, ADamagedFileIsNamedAndNothingOfItPlays) {
    // One note and the end of the track. Placed ahead of the damage in some rows, it is there to
    // show that sound data before a fault is not played either.
    const Bytes good = {0x00, 0x90, 0x30, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    struct row {
        const char* what;
        Bytes file;
    };
    Bytes past_end = midi_family::join(
        {midi_family::smf_header(0, 1, 96), midi_family::smf_chunk("MTrk", good)});
    // A chunk's length is four bytes, high byte first, directly before its data. The index is thus
    // that of the lowest length byte, and the value goes from 8 to 64.
    past_end[past_end.size() - good.size() - 1] = 0x40;  // the track claims 64 bytes
    // Each row breaks one rule of the format. A delta has at most four bytes, and the third row
    // would need a fifth. Data bytes have their top bit clear, so the second 0x90 in the sixth row
    // cannot be a velocity. In the fourth and last rows the fault comes after complete events, so
    // the whole file has to be checked before the first message goes out.
    const std::vector<row> rows = {
        {"header shorter than its length", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}},
        {"track past the end of the file", past_end},
        {"delta that never ends",
         midi_family::join({midi_family::smf_header(0, 1, 96),
                            midi_family::smf_chunk("MTrk", {0x81, 0x81, 0x81, 0x81, 0x01})})},
        {"event cut off by the track's end",
         midi_family::join(
             {midi_family::smf_header(0, 1, 96),
              midi_family::smf_chunk("MTrk", {0x00, 0x90, 0x30, 0x40, 0x00, 0x90, 0x31})})},
        {"meta longer than the track",
         midi_family::join({midi_family::smf_header(0, 1, 96),
                            midi_family::smf_chunk("MTrk", {0x00, 0xFF, 0x01, 0x09, 0x41})})},
        {"status where a data byte is due",
         midi_family::join(
             {midi_family::smf_header(0, 1, 96),
              midi_family::smf_chunk("MTrk", {0x00, 0x90, 0x30, 0x90, 0x00, 0xFF, 0x2F, 0x00})})},
        {"damage in the second track",
         midi_family::join({midi_family::smf_header(1, 2, 96), midi_family::smf_chunk("MTrk", good),
                            midi_family::smf_chunk("MTrk", {0x00, 0xF3, 0x01})})},
    };
    for (const row& c : rows) {
        scratch_folder folder;
        midi_family::write_bytes(folder.file("bad.mid"), c.file);
        player_rig r(folder, "bad.mid");
        r.start();
        r.run_until(44100);
        EXPECT_FALSE(r.player_->loaded()) << c.what;
        // Compares all that was received, so even a timing clock or a start message would fail the
        // row.
        EXPECT_TRUE(r.probe_->received_.empty()) << c.what;
        EXPECT_TRUE(r.master_.StopRequested()) << c.what;
        EXPECT_EQ(r.messages(),
                  std::vector<std::string>{
                      "ug_midi_player : This MIDI file is damaged and will not play: bad.mid"})
            << c.what;
    }
}

// A FIFO would keep the host's resume waiting for a writer, a device would read for ever: only
// regular files are read, and the others are reported by name at once.
TEST(MidiPlayer, FifosDevicesAndFoldersAreRefusedWithoutWaiting) {
    // Names with and without a folder are tried: the first two are looked up in the scratch
    // folder, while /dev/zero is a full path. If the player waited on one of them, the test would
    // hang in start() and not fail.
    scratch_folder folder;
    ASSERT_EQ(mkfifo(folder.file("fifo.mid").c_str(), 0644), 0);
    std::filesystem::create_directory(folder.file("folder.mid"));
    for (const std::string name : {"fifo.mid", "folder.mid", "/dev/zero"}) {
        SCOPED_TRACE(name);
        player_rig r(folder, name);
        r.start();
        r.run_until(1000);
        EXPECT_FALSE(r.player_->loaded());
        EXPECT_TRUE(r.probe_->received_.empty());
        EXPECT_EQ(r.messages(),
                  std::vector<std::string>{
                      "ug_midi_player : Cannot Find/Load this file.  Check your Audio Preferences "
                      "MIDI path setting: " +
                      name});
    }
}

TEST(MidiPlayer, OddButSoundFilesPlayWhatTheyHold) {
    scratch_folder folder;
    // Division 0, more tracks declared than there are, bytes after the end of the track.
    midi_family::write_bytes(
        folder.file("odd.mid"),
        midi_family::join({midi_family::smf_header(1, 9, 0),
                           midi_family::smf_chunk("MTrk", {0x00, 0x90, 0x30, 0x40, 0x00, 0xFF, 0x2F,
                                                           0x00, 0x00, 0xF3})}));
    player_rig r(folder, "odd.mid");
    r.start();
    EXPECT_EQ(r.player_->track_count(), 1);
    // A division of 0 is taken as 1, which keeps the length of a tick finite. A clock would then
    // be due every 1/24 tick, but the interval goes no lower than one tick.
    EXPECT_EQ(r.player_->division(), 1);
    EXPECT_EQ(r.player_->clock_interval(), 1.0);
    r.run_until(44100);
    // Everything ends at tick 0: the stop comes in the first tick, before the start message,
    // once; the engine is asked to stop half a second later.
    const std::vector<std::pair<sample_time, uint32_t>> expected = {
        {0, msg(0x90, 0x30, 0x40)}, {0, msg(0xFC)}, {0, msg(0xFA)}};
    EXPECT_EQ(r.notes(), expected);
    // The end is at sample 0, so the request is due at 22050, well inside this run.
    EXPECT_FALSE(r.master_.IsRunning());
    EXPECT_TRUE(r.messages().empty());
}

TEST(MidiPlayer, TimeCodeDivisionsAreFramesPerSecondTimesTicksPerFrame) {
    struct row {
        int division;
        double ticks_per_second;
    };
    // The high byte is the negated frame rate and the low byte the ticks per frame: 0xE728 is 25 x
    // 40 = 1000, 0xE850 is 24 x 80 = 1920, 0xE20A is 30 x 10 = 300. A rate of 29, 0xE3, stands for
    // 30000 / 1001 frames per second, here times 120.
    for (const row& c : {row{0xE728, 1000.0}, row{0xE850, 1920.0}, row{0xE20A, 300.0},
                         row{0xE378, 30000.0 / 1001.0 * 120}}) {
        scratch_folder folder;
        midi_family::write_bytes(
            folder.file("tc.mid"),
            midi_family::join({midi_family::smf_header(0, 1, c.division),
                               midi_family::smf_chunk("MTrk", {0x00, 0xFF, 0x2F, 0x00})}));
        player_rig r(folder, "tc.mid");
        r.start();
        EXPECT_TRUE(r.player_->time_code()) << c.division;
        EXPECT_DOUBLE_EQ(r.player_->ticks_per_second(), c.ticks_per_second) << c.division;
        // With time code the length of a tick comes from the division alone; the 12 V on the tempo
        // input only affects the clock interval checked next.
        EXPECT_DOUBLE_EQ(r.player_->samples_per_tick(), 44100.0 / c.ticks_per_second) << c.division;
        // 120 bpm: a clock every 1/48 s.
        EXPECT_DOUBLE_EQ(r.player_->clock_interval(), c.ticks_per_second / 48.0) << c.division;
    }
}

TEST(MidiPlayer, PlaysWhatTheRecorderWrote) {
    scratch_folder folder;
    {
        rig r(64, folder.path());
        auto* midi = r.add<midi_test::midi_source>();
        auto* recorder = r.add<ug_midi_recorder>();
        // The recorder's channel input stays unwired at its default of All, so the notes on
        // channels 1 and 11 are both recorded.
        midi_test::wire(midi, 0, recorder, ug_midi_recorder::kMidiInPlug);
        *static_cast<std::string*>(recorder->get_plug(ug_midi_recorder::kFileNamePlug)->holder()) =
            "rec";
        r.start();
        midi->send(44100, msg(0x90, 60, 100));
        midi->send(44100 + 441, msg(0x9A, 36, 90));  // 10 ms later, channel 11
        r.run_until(50000);
        // Has to come before the player is built: the recording must be finished on disk before
        // the player reads it. The braces also end the recording rig at this point.
        r.stop();
    }
    player_rig r(folder, "rec");
    r.start();
    // 0xE728: 25 frames per second of 40 ticks, one tick per millisecond.
    EXPECT_TRUE(r.player_->time_code());
    EXPECT_EQ(r.player_->ticks_per_second(), 1000.0);
    EXPECT_EQ(r.player_->samples_per_tick(), 44.1);
    r.run_until(44100 + 512);
    ASSERT_GE(r.notes().size(), 3u);
    // At 44.1 samples per tick, sample 44100 is tick 1000 and the second note, 441 samples on, is
    // tick 1010. Both are whole ticks, so the round trip returns the same samples.
    EXPECT_EQ(r.notes()[1], std::make_pair(sample_time{44100}, msg(0x90, 60, 100)));
    EXPECT_EQ(r.notes()[2], std::make_pair(sample_time{44100 + 441}, msg(0x9A, 36, 90)));
    // The clock still follows the tempo: 24 per quarter note at 120 bpm is 48 a second.
    const std::vector<sample_time> clocks = r.clocks();
    // Clocks 0 to 47 fall inside the first second; clock 48 is due on tick 1000, sample 44100, and
    // is left out by the comparison.
    EXPECT_EQ(std::count_if(clocks.begin(), clocks.end(), [](sample_time t) { return t < 44100; }),
              48);
}

}  // namespace

namespace {

// Holds one level from before the start and another from a given sample on.
class stepped_level : public midi_family::preset_level {
public:
    stepped_level(float first, sample_time at, float then)
        : preset_level(first), at_(at), then_(then) {}
    // The base class opens first and presents the first level; the change is then only an event
    // waiting for its sample.
    void open() override {
        preset_level::open();
        queue_event(at_, UET_UI_NOTIFY, kStep, 0);
    }
    // Codes other than kStep go on to the base class, so its own events keep working. kStep must
    // therefore differ from any code preset_level uses, or that event would end here.
    void on_ui_notify(int code, int value) override {
        if (code != kStep) {
            preset_level::on_ui_notify(code, value);
            return;
        }
        // The whole block gets the new level before the change is announced, so a receiver that
        // reads the input on the announcement finds the new value.
        get_plug(0)->sample_block()->FillAll(then_);
        get_plug(0)->TransmitState(clock(), ST_ONE_OFF);
    }

private:
    static constexpr int kStep = 20;
    sample_time at_;
    float then_;
};

// A text output that changes once at a given sample.
class text_source : public ug_base {
public:
    text_source(std::string first, sample_time at, std::string then)
        : text_(std::move(first)), at_(at), then_(std::move(then)) {}
    // The pin is bound to text_ itself, so assigning to text_ is all it takes to change what the
    // output holds.
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&text_, "Text", DR_OUT, DT_TEXT, "", "", 0u, "");
    }
    // Copies the text as it is now: after the change, a new instance would begin with the second
    // text.
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<text_source>(text_, at_, then_);
    }
    std::string_view unit_class_name() const override { return "text_source"; }
    void open() override {
        ug_base::open();
        // No text is produced per block; the single change comes from the event queued below.
        set_process_routine(&text_source::process_idle);
        queue_event(at_, UET_UI_NOTIFY, kStep, 0);
    }
    void on_ui_notify(int code, int value) override {
        if (code != kStep) {
            ug_base::on_ui_notify(code, value);
            return;
        }
        // The new text has to be in place before TransmitState tells the receivers about it.
        text_ = then_;
        get_plug(0)->TransmitState(clock(), ST_ONE_OFF);
    }

private:
    static constexpr int kStep = 20;
    std::string text_;
    sample_time at_;
    std::string then_;
};

TEST(MidiPlayer, TempoInputChangesTakeEffectAtOnceAndFileNameChangesAreAnnounced) {
    scratch_folder folder;
    // Notes at ticks 96 and 192 of a file without tempo events.
    midi_family::write_bytes(
        folder.file("n.mid"),
        midi_family::join({midi_family::smf_header(0, 1, 96),
                           midi_family::smf_chunk("MTrk", {0x60, 0x90, 0x40, 0x50, 0x60, 0x90, 0x41,
                                                           0x50, 0x00, 0xFF, 0x2F, 0x00})}));
    // Built from a plain rig because player_rig sets the file name directly, while this test needs
    // a wired source on that pin as well.
    rig r(64, folder.path());
    auto* player = r.add<ug_midi_player>();
    auto* probe = r.add<midi_probe>();
    // 60 bpm from the start, 120 bpm from sample 50000 (between ticks 108 and 112).
    auto* tempo = r.add<stepped_level>(0.6f, 50000, 1.2f);
    // Sample 60000 lies between the two notes, at 44100 and 69825, so the second note also shows
    // that playing goes on after the name has changed.
    auto* name = r.add<text_source>("n", 60000, "other");
    midi_test::wire(name, 0, player, ug_midi_player::kFileNamePlug);
    midi_test::wire(tempo, 0, player, ug_midi_player::kTempoPlug);
    midi_test::wire(player, ug_midi_player::kMidiOutPlug, probe, 0);
    r.start();
    r.run_until(100000);
    EXPECT_NEAR(player->bpm(), 120.0, 1e-4);
    std::vector<sample_time> notes;
    for (const auto& m : probe->received_) {
        // The mask keeps note ons of any channel and drops clocks, start and stop, whose high four
        // bits are 0xF.
        if ((m.message & 0xF0) == 0x90) {
            notes.push_back(m.time);
        }
    }
    ASSERT_EQ(notes.size(), 2u);
    // The player is at 120 bpm by now, 229.6875 samples per tick; twice that, 459.375, is the
    // length of a tick at 60 bpm.
    const double slow = player->samples_per_tick() * 2.0;  // 60 bpm
    EXPECT_EQ(notes[0], static_cast<sample_time>(std::floor(96 * slow)));
    // Tick 112 was already due at the slow rate; the 80 ticks after it run at 120 bpm.
    EXPECT_EQ(notes[1], static_cast<sample_time>(std::floor(112 * slow + 80 * slow / 2.0)));
    EXPECT_EQ(r.messages(), std::vector<std::string>{
                                "ug_midi_player : Filename change will take effect next time "
                                "you push 'Play'"});
    EXPECT_EQ(player->track_count(), 1);  // still the file read at the start
}

}  // namespace
