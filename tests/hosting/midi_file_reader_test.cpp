/*
 * Feeds the MIDI file parser small files built byte by byte and checks the ticks, seconds and
 * messages it returns. Helpers assemble header and track chunks, which are joined into one byte
 * string and parsed from memory. Malformed variants must fail with a reason and leave the result
 * untouched. The last test goes through a file on disk instead and compares the parser with an
 * independent reader of the same file.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hosting/midi_file_reader.h"
#include "hosting_test_support.h"

namespace {

using namespace vl;
using Bytes = std::vector<uint8_t>;

// The header chunk: its body length of 6, then format, track count and division as big-endian
// 16-bit words. Format and track count are given by their low byte, so they must stay below 256.
Bytes header(int format, int tracks, int division) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            static_cast<uint8_t>(format),
            0,
            static_cast<uint8_t>(tracks),
            static_cast<uint8_t>(division >> 8),
            static_cast<uint8_t>(division & 0xFF)};
}

// Wraps a body in a track chunk and writes its length in two bytes, so a body must stay below
// 65536 bytes. No end-of-track event is added; a test that wants one puts it in the body.
Bytes track(const Bytes& body) {
    Bytes out = {'M',
                 'T',
                 'r',
                 'k',
                 0,
                 0,
                 static_cast<uint8_t>(body.size() >> 8),
                 static_cast<uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool parse(const Bytes& bytes, MidiFile& file, std::string& error) {
    return parse_midi_file(bytes.data(), bytes.size(), file, error);
}

// Delta times are stored seven bits to a byte, with the high bit set on all but the last: 0x83
// 0x60 is 3 * 128 + 96 = 480 ticks, one quarter here. A meta event ends running status, so the
// note off after the tempo change carries its own status byte.
TEST(MidiFileReader, FormatZeroWithRunningStatusAndATempoChange) {
    // 480 ticks per quarter; tempo 120 bpm, then 60 bpm from tick 960.
    const Bytes bytes = join(
        {header(0, 1, 480),
         track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000 us per quarter
                0x00, 0x90, 60,   100,                           // note on
                0x83, 0x60, 64,   90,                            // running status, 480 ticks later
                0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // 1000000 us per quarter at 960
                0x83, 0x60, 0x80, 60,   0,                       // note off at 1440
                0x00, 0xC2, 7,                                   // program change: one data byte
                0x00, 0xFF, 0x2F, 0x00})});
    MidiFile file;
    std::string error;
    ASSERT_TRUE(parse(bytes, file, error)) << error;
    EXPECT_EQ(file.format, 0);
    EXPECT_EQ(file.tracks_read, 1);
    ASSERT_EQ(file.events.size(), 4u);
    // The first 960 ticks are two quarters at 0.5 s, and the next 480 are one quarter at 1 s, so
    // tick 1440 falls at 2.0 s. The program change has one data byte, and its second must read as
    // 0.
    const struct {
        int64_t tick;
        double seconds;
        uint8_t status, data1, data2;
    } expected[] = {{0, 0.0, 0x90, 60, 100},
                    {480, 0.5, 0x90, 64, 90},
                    {1440, 2.0, 0x80, 60, 0},
                    {1440, 2.0, 0xC2, 7, 0}};
    // Two events share tick 1440, so this also checks that they keep their order in the track.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(file.events[i].tick, expected[i].tick) << i;
        EXPECT_DOUBLE_EQ(file.events[i].seconds, expected[i].seconds) << i;
        EXPECT_EQ(file.events[i].status, expected[i].status) << i;
        EXPECT_EQ(file.events[i].data1, expected[i].data1) << i;
        EXPECT_EQ(file.events[i].data2, expected[i].data2) << i;
    }
    EXPECT_DOUBLE_EQ(file.LengthSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(file.tempo.QuartersAtSeconds(2.0), 3.0);
    // The tempo change lies at 1.0 s, so 1.2 s is already in the slower part.
    EXPECT_DOUBLE_EQ(file.tempo.BpmAtSeconds(1.2), 60.0);
    EXPECT_EQ(seconds_to_frames(file.events[1].seconds, 44100), 22050);
}

// With 96 ticks per quarter, 0x60 is one quarter, or 0.25 s at 240 bpm. The second track plays at
// ticks 96 and 192, the third at 0 and 96, so the merge must interleave them and settle the tie at
// 96.
TEST(MidiFileReader, FormatOneTracksAreMergedInTimeThenTrackOrder) {
    const Bytes bytes =
        join({header(1, 3, 96),
              track({0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0xFF, 0x2F, 0x00}),  // 240 bpm
              track({0x60, 0x91, 50, 1, 0x60, 0x81, 50, 0, 0x00, 0xFF, 0x2F, 0x00}),
              track({0x00, 0x92, 70, 2, 0x60, 0x92, 71, 3, 0x00, 0xFF, 0x2F, 0x00})});
    MidiFile file;
    std::string error;
    ASSERT_TRUE(parse(bytes, file, error)) << error;
    ASSERT_EQ(file.events.size(), 4u);
    EXPECT_EQ(file.events[0].data1, 70);
    EXPECT_EQ(file.events[1].data1, 50) << "equal ticks: earlier track first";
    EXPECT_EQ(file.events[1].track, 1);
    EXPECT_EQ(file.events[2].data1, 71);
    EXPECT_EQ(file.events[3].tick, 192);
    EXPECT_DOUBLE_EQ(file.events[3].seconds, 0.5) << "the tempo of track 0 holds for all";
}

// The high byte 0xE7 is -25 as a signed byte, which marks time code instead of ticks per quarter;
// the low byte 0x28 is 40. The delta 0x87 0x68 is 7 * 128 + 104 = 1000 ticks. The track has no
// end-of-track event and must still be accepted.
TEST(MidiFileReader, TimeCodeDivisionGivesFixedTicksPerSecond) {
    // 25 frames per second, 40 ticks per frame: 1000 ticks per second.
    const Bytes bytes = join({header(0, 1, 0xE728), track({0x87, 0x68, 0x90, 60, 1})});
    MidiFile file;
    std::string error;
    ASSERT_TRUE(parse(bytes, file, error)) << error;
    ASSERT_EQ(file.events.size(), 1u);
    EXPECT_EQ(file.events[0].tick, 1000);
    EXPECT_DOUBLE_EQ(file.events[0].seconds, 1.0);
}

// Both skipped events state their length, and the parser has to step over exactly that many bytes.
// One byte too few or too many would make it read the controller's delta of 0x10, 16 ticks, from
// the wrong place.
TEST(MidiFileReader, SysexAndOtherMetaEventsAreSkipped) {
    const Bytes bytes =
        join({header(0, 1, 480), track({0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7,  // sysex
                                        0x00, 0xFF, 0x03, 0x02, 'h', 'i',    // track name
                                        0x10, 0xB0, 7, 100})});
    MidiFile file;
    std::string error;
    ASSERT_TRUE(parse(bytes, file, error)) << error;
    ASSERT_EQ(file.events.size(), 1u);
    EXPECT_EQ(file.events[0].status, 0xB0);
    EXPECT_EQ(file.events[0].tick, 16);
}

TEST(MidiFileReader, MalformedFilesAreRefusedWithAReason) {
    // A valid track for the cases where the header alone is at fault.
    const Bytes good_track = track({0x00, 0x90, 60, 100});
    // The less obvious cases: the chunk past the end claims 256 bytes and has one; the endless
    // delta goes on into a fifth byte where the format allows four; the meta event claims 127
    // bytes and none follow. After an empty text event the bytes 61 and 1 have no status to run
    // on, although a note on came before it.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
        {"format 2", join({header(2, 1, 96), good_track})},
        {"zero division", join({header(0, 1, 0), good_track})},
        {"chunk past the end", join({header(0, 1, 96), Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0, 0}})},
        {"data without status", join({header(0, 1, 96), track({0x00, 60, 100})})},
        {"running status after meta",
         join({header(0, 1, 96), track({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x01, 0x00, 0x00, 61, 1})})},
        {"message cut off", join({header(0, 1, 96), track({0x00, 0x90, 60})})},
        {"status as data", join({header(0, 1, 96), track({0x00, 0x90, 60, 0x90})})},
        {"endless delta", join({header(0, 1, 96), track({0xFF, 0xFF, 0xFF, 0xFF, 0x7F})})},
        {"meta length past the chunk", join({header(0, 1, 96), track({0x00, 0xFF, 0x01, 0x7F})})},
    };
    for (const auto& c : cases) {
        MidiFile file;
        // A value no parsed file would set, so a partly filled result shows up after the refusal.
        file.format = 77;
        std::string error;
        EXPECT_FALSE(parse(c.bytes, file, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(file.format, 77) << "left as it was: " << c.what;
    }
}

TEST(MidiFileReader, AgreesWithMidicsvOnAFileMadeByCsvmidi) {
    if (!test::have_programs({"csvmidi", "midicsv"}))
        GTEST_SKIP() << "csvmidi/midicsv missing";
    test::ScratchFolder folder;
    std::ostringstream csv;
    // A quarter has 384 ticks. The first track holds just the tempo changes, the second the notes,
    // so the order of messages within the second track is also the merged order.
    csv << "0, 0, Header, 1, 2, 384\n1, 0, Start_track\n1, 0, Tempo, 600000\n"
        << "1, 1536, Tempo, 300000\n1, 3072, End_track\n2, 0, Start_track\n";
    int64_t tick = 0;
    for (int i = 0; i < 40; ++i) {
        // 7 and 40 share no factor, so the 40 notes are all different, from 40 to 79. Velocities
        // run from 20 to 59 and are never 0.
        const int note = 40 + (i * 7) % 40;
        csv << "2, " << tick << ", Note_on_c, " << (i % 3) << ", " << note << ", " << 20 + i
            << "\n";
        csv << "2, " << tick + 50 << ", Note_off_c, " << (i % 3) << ", " << note << ", 0\n";
        if (i % 5 == 0)
            csv << "2, " << tick + 60 << ", Control_c, 0, 7, " << i << "\n";
        // Notes are 77 ticks apart, more than the 50 and 60 used for the note off and the
        // controller, so the lines stay in time order. After 40 notes the track ends at 3080.
        tick += 77;
    }
    csv << "2, " << tick << ", End_track\n0, 0, End_of_file\n";
    test::write_file(folder.Path("in.csv"), csv.str());
    std::string output;
    ASSERT_EQ(test::run_command("csvmidi " + test::shell_quote(folder.Path("in.csv")) + " " +
                                    test::shell_quote(folder.Path("t.mid")),
                                output),
              0);
    ASSERT_EQ(test::run_command("midicsv " + test::shell_quote(folder.Path("t.mid")), output), 0);
    // midicsv's reading: channel messages with their ticks, in file order per track.
    struct Listed {
        int64_t tick;
        int status, data1, data2;
    };
    std::vector<Listed> listed;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ','))
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        // A channel message has six fields: track, tick, name, channel and two data values. The
        // header line also has six, which is why the name is checked as well.
        if (fields.size() < 6)
            continue;
        int kind = 0;
        if (fields[2] == "Note_on_c")
            kind = 0x90;
        if (fields[2] == "Note_off_c")
            kind = 0x80;
        if (fields[2] == "Control_c")
            kind = 0xB0;
        if (kind == 0)
            continue;
        // The listing gives the channel as a number of its own; joined with the kind it makes the
        // status byte the parser reports.
        listed.push_back({std::stoll(fields[1]), kind | std::stoi(fields[3]), std::stoi(fields[4]),
                          std::stoi(fields[5])});
    }
    MidiFile file;
    std::string error;
    ASSERT_TRUE(read_midi_file(folder.Path("t.mid"), file, error)) << error;
    // Checked before the loop, since the loop reads both lists by the same index.
    ASSERT_EQ(file.events.size(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(file.events[i].tick, listed[i].tick) << i;
        EXPECT_EQ(file.events[i].status, listed[i].status) << i;
        EXPECT_EQ(file.events[i].data1, listed[i].data1) << i;
        EXPECT_EQ(file.events[i].data2, listed[i].data2) << i;
    }
    // 1536 ticks = 4 quarters at 0.6 s, then 0.3 s per quarter.
    EXPECT_NEAR(file.tempo.SecondsAtTick(1536), 2.4, 1e-12);
    // Eight quarters in all: four at 0.6 s make 2.4 s, four at 0.3 s add 1.2 s.
    EXPECT_NEAR(file.tempo.SecondsAtTick(3072), 3.6, 1e-12);
    // The note track ends 8 ticks after the last tempo track event.
    EXPECT_NEAR(file.LengthSeconds(), 3.6 + 8 * 0.3 / 384, 1e-12);
}

}  // namespace
