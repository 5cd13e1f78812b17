// "MIDI Recorder": the files it writes, byte by byte and as midicsv and mido read them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "midi_family_rig.h"
#include "modules/control/midi/ug_midi_recorder.h"

namespace {

using midi_family::Bytes;
using midi_family::msg;
using midi_family::rig;
using midi_family::scratch_folder;

// Wires a MIDI source and a fixed channel choice into one recorder whose data folder is the
// scratch folder. A test that reads a take starts the rig, queues messages, runs past the last one
// and stops; it opens the file after the rig's inner block has ended, while the scratch folder
// still exists.
struct recorder_rig : rig {
    midi_test::midi_source* midi_ = nullptr;
    ug_midi_recorder* recorder_ = nullptr;

    // A channel of -1 records every channel. Other values count from zero, so 1 keeps status 0x91
    // and drops 0x90. The name goes straight into the plug's string here, so it is in place before
    // the test calls start.
    recorder_rig(const scratch_folder& folder, const std::string& name, int16_t channel)
        : rig(64, folder.path()) {
        midi_ = add<midi_test::midi_source>();
        recorder_ = add<ug_midi_recorder>();
        midi_test::wire(midi_, 0, recorder_, ug_midi_recorder::kMidiInPlug);
        auto* chan = add<midi_test::enum_source>(channel);
        midi_test::wire(chan, 0, recorder_, ug_midi_recorder::kChannelPlug);
        *static_cast<std::string*>(recorder_->get_plug(ug_midi_recorder::kFileNamePlug)->holder()) =
            name;
    }
};

// Chunk length 6, format 0, one track, then the division word. Its high byte 0xE7 is -25 as a
// signed byte, meaning 25 frames a second, and 0x28 is 40 ticks a frame. 25 x 40 gives 1000 ticks
// a second, so each delta time in the track is a count of milliseconds.
const Bytes kHeaderBlock = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 0x28};

// The length is big-endian and each cast keeps the low eight bits of its shift. It counts the
// bytes after this eight-byte header, delta times and end-of-track event included: 22 bytes of
// events give 0, 0, 0, 0x16.
Bytes track_header(uint32_t length) {
    return {'M',
            'T',
            'r',
            'k',
            static_cast<uint8_t>(length >> 24),
            static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length)};
}

// The conversion cuts fractions off instead of rounding: 44099 samples are 999.98 ms and give 999.
// Deltas in the takes below depend on this, because they are differences of such whole
// milliseconds.
TEST(MidiRecorder, MillisecondsOfTheSampleClockNeverOverflow) {
    EXPECT_EQ(ug_midi_recorder::milliseconds_at(44100, 44100.0), 1000);
    EXPECT_EQ(ug_midi_recorder::milliseconds_at(44099, 44100.0), 999);
    // The largest unsigned 32-bit sample count. Multiplying it by 1000 needs more than 32 bits,
    // and the exact quotient of about 97391548.6 must still be cut down.
    EXPECT_EQ(ug_midi_recorder::milliseconds_at(4294967295LL, 44100.0), 97391548);
    // Here the result itself is larger than 32 bits can hold, so the return type has to be wide as
    // well as the sum inside.
    EXPECT_EQ(ug_midi_recorder::milliseconds_at(int64_t{1} << 40, 48000.0), 22906492245LL);
    // A time before the start is clamped to zero, not turned into a negative or huge delta.
    EXPECT_EQ(ug_midi_recorder::milliseconds_at(-5, 44100.0), 0);
}

// Compares the whole file with bytes worked out by hand, then lets midicsv read the same file. The
// byte check comes first so that it still runs on a machine without midicsv.
TEST(MidiRecorder, WritesChannelMessagesWithMillisecondDeltas) {
    scratch_folder folder;
    {
        recorder_rig r(folder, "take", -1);
        r.start();
        r.midi_->send(44100, msg(0x93, 60, 100));  // 1000 ms, channel 4
        r.midi_->send(44100, msg(0xF8));           // system: not written
        r.midi_->send(66150, msg(0xC5, 16));       // 1500 ms: one data byte
        r.midi_->send(88200, msg(0x93, 60, 0));    // note-on velocity 0 as note-off
        // Sent at the same sample as the note-off before it, so it must come out second and with a
        // delta of 0.
        r.midi_->send(88200, msg(0xE1, 0x00, 0x40));
        // The run has to go past sample 88200, or the last two messages would not reach the
        // recorder.
        r.run_until(100000);
        r.stop();
        EXPECT_TRUE(r.messages().empty());
    }
    // Deltas are variable-length quantities, seven bits a byte with the top bit set on all but the
    // last. 1000 is 7 x 128 + 104, hence 0x87 0x68; 500 is 3 x 128 + 116, hence 0x83 0x74. The
    // end-of-track event has delta 0 although the engine ran on after the last message.
    const Bytes events = {0x87, 0x68, 0x93, 60,   100,  // delta 1000
                          0x83, 0x74, 0xC5, 16,         // delta 500
                          0x83, 0x74, 0x83, 60,   0,    // delta 500
                          0x00, 0xE1, 0x00, 0x40,       // delta 0
                          0x00, 0xFF, 0x2F, 0x00};
    const Bytes expected = midi_family::join({kHeaderBlock, track_header(events.size()), events});
    EXPECT_EQ(midi_family::read_bytes(folder.file("take.mid")), expected);

    if (!midi_family::have_tool("midicsv")) {
        GTEST_SKIP() << "midicsv missing";
    }
    std::vector<std::string> listed;
    for (const auto& record : midi_family::midicsv_records(folder.file("take.mid"))) {
        std::string line;
        for (const std::string& field : record) {
            line += (line.empty() ? "" : ",") + field;
        }
        listed.push_back(line);
    }
    // midicsv prints absolute times, so the deltas 1000, 500, 500 and 0 appear as 1000, 1500, 2000
    // and 2000. Channels count from zero, and the bend bytes 0x00 0x40 join as 0x40 x 128 = 8192,
    // the centre position.
    const std::vector<std::string> expected_csv = {
        "0,0,Header,0,1,-6360",  // the division word 0xE728 as a signed number
        "1,0,Start_track",          "1,1000,Note_on_c,3,60,100",  "1,1500,Program_c,5,16",
        "1,2000,Note_off_c,3,60,0", "1,2000,Pitch_bend_c,1,8192", "1,2000,End_track",
        "0,0,End_of_file",
    };
    EXPECT_EQ(listed, expected_csv);
}

TEST(MidiRecorder, OnlyTheChosenChannelIsWrittenAndMidoReadsTheTimes) {
    if (!midi_family::have_mido()) {
        GTEST_SKIP() << "python3 with mido missing";
    }
    scratch_folder folder;
    {
        recorder_rig r(folder, "ch2.mid", 1);
        r.start();
        for (int i = 0; i < 20; ++i) {
            // 441 samples are 10 ms at 44.1 kHz, so these times fall on whole milliseconds and no
            // fraction is lost in the expected values.
            const sample_time t = 441 * (i + 1) * 7;  // every 70 ms
            // The velocity starts at 1 because a note-on with velocity 0 would be written as a
            // note-off and the script would not print it.
            r.midi_->send(t, msg(0x91, 40 + i, 1 + i));
            // The dropped message lies between two kept ones, so the next delta must still be
            // measured from the last message written.
            r.midi_->send(t + 200, msg(0x90, 40 + i, 1 + i));  // channel 1: dropped
        }
        r.run_until(441 * 150);
        r.stop();
    }
    // In a track mido gives each message's delta in ticks, here milliseconds. The script adds up
    // the time of every message, also those it does not print, or the later times would come out
    // too early.
    const std::string script =
        "import mido,sys\n"
        "f=mido.MidiFile(sys.argv[1])\n"
        "print(f.type,len(f.tracks))\n"
        "t=0\n"
        "for m in f.tracks[0]:\n"
        "  t+=m.time\n"
        "  if m.type=='note_on': print(t,m.channel,m.note,m.velocity)\n";
    midi_family::write_text(folder.file("read.py"), script);
    std::string output;
    ASSERT_EQ(midi_family::run("/usr/bin/python3 " + midi_family::quote(folder.file("read.py")) +
                                   " " + midi_family::quote(folder.file("ch2.mid")),
                               output),
              0)
        << output;
    // The script's first line: format 0 and one track.
    std::string expected = "0 1\n";
    for (int i = 0; i < 20; ++i) {
        expected += std::to_string(70 * (i + 1)) + " 1 " + std::to_string(40 + i) + " " +
                    std::to_string(1 + i) + "\n";
    }
    EXPECT_EQ(output, expected);
}

TEST(MidiRecorder, ATakeOfEveryChannelKeepsEachMessagesChannel) {
    scratch_folder folder;
    {
        recorder_rig r(folder, "all.mid", -1);
        r.start();
        for (int ch = 0; ch < 16; ++ch) {
            const sample_time t = 441 * (ch + 1);  // every 10 ms
            const auto channel = static_cast<uint32_t>(ch);
            r.midi_->send(t, msg(0x90 | channel, 36 + ch, 100));
            r.midi_->send(t, msg(0xB0 | channel, 7, ch));
            // 221 samples are 5.01 ms. With 220 the time would be 4.99 ms past a whole multiple of
            // 10, and cutting the fraction would give 4 instead of the expected 5.
            r.midi_->send(t + 221, msg(0x90 | channel, 36 + ch, 0));  // 5 ms later
        }
        r.run_until(441 * 20);
        r.stop();
    }
    // Built in the order the messages were sent: the note-on and the controller share a
    // millisecond, so this also checks that equal times keep their order. Each reader that is
    // installed gets its own comparison below.
    std::string expected;
    for (int ch = 0; ch < 16; ++ch) {
        const std::string ms = std::to_string(10 * (ch + 1));
        const std::string c = std::to_string(ch);
        expected += ms + " note_on " + c + " " + std::to_string(36 + ch) + "\n";
        expected += ms + " control_change " + c + " 7\n";
        expected += std::to_string(10 * (ch + 1) + 5) + " note_off " + c + " " +
                    std::to_string(36 + ch) + "\n";
    }
    if (midi_family::have_mido()) {
        // The notes were ended by note-ons of velocity 0. mido reports those as note_on, so a
        // printed note_off shows that the recorder wrote a real 0x8n status.
        const std::string script =
            "import mido,sys\n"
            "t=0\n"
            "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
            "  t+=m.time\n"
            "  if m.type=='note_on' or m.type=='note_off': print(t,m.type,m.channel,m.note)\n"
            "  if m.type=='control_change': print(t,m.type,m.channel,m.control)\n";
        midi_family::write_text(folder.file("read.py"), script);
        std::string output;
        ASSERT_EQ(
            midi_family::run("/usr/bin/python3 " + midi_family::quote(folder.file("read.py")) +
                                 " " + midi_family::quote(folder.file("all.mid")),
                             output),
            0)
            << output;
        EXPECT_EQ(output, expected);
    }
    if (midi_family::have_tool("midicsv")) {
        std::string listed;
        for (const auto& record : midi_family::midicsv_records(folder.file("all.mid"))) {
            // The size is tested first because records such as Start_track have too few fields for
            // the indexes used here.
            if (record.size() >= 5 && (record[2] == "Note_on_c" || record[2] == "Note_off_c" ||
                                       record[2] == "Control_c")) {
                listed += record[1] + " " + record[2] + " " + record[3] + " " + record[4] + "\n";
            }
        }
        std::string expected_csv;
        for (int ch = 0; ch < 16; ++ch) {
            const std::string c = std::to_string(ch);
            const std::string n = std::to_string(36 + ch);
            expected_csv += std::to_string(10 * (ch + 1)) + " Note_on_c " + c + " " + n + "\n";
            expected_csv += std::to_string(10 * (ch + 1)) + " Control_c " + c + " 7\n";
            expected_csv += std::to_string(10 * (ch + 1) + 5) + " Note_off_c " + c + " " + n + "\n";
        }
        EXPECT_EQ(listed, expected_csv);
    }
}

// A run that records nothing (every host resume builds the engine) leaves the last take, or no
// file at all, where a take with messages replaces it.
TEST(MidiRecorder, AnEmptyRunKeepsTheLastTakeAndLongOnesKeepTheirDeltas) {
    scratch_folder folder;
    {
        recorder_rig r(folder, "empty", -1);
        r.start();
        r.run_until(1000);
        r.stop();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("empty.mid")));
    // Plain text takes the place of an earlier recording, so any rewrite by the empty run would
    // show in the bytes.
    midi_family::write_text(folder.file("long.mid"), "the last take");
    {
        recorder_rig r(folder, "long", -1);
        r.start();
        r.run_until(1000);
        r.stop();
    }
    EXPECT_EQ(midi_family::read_bytes(folder.file("long.mid")),
              Bytes({'t', 'h', 'e', ' ', 'l', 'a', 's', 't', ' ', 't', 'a', 'k', 'e'}));
    {
        recorder_rig r(folder, "long", -1);
        r.start();
        // The first delta is 98010 ms, above the 16383 that two variable-length bytes can hold, so
        // it needs three.
        r.midi_->send(44100 * 98 + 441, msg(0x90, 1, 2));  // 98.01 s
        r.run_until(44100 * 99, 4096);
        r.stop();
    }
    // 98010 ms = 0x17EDA: 0x85 0xFD 0x5A.
    const Bytes events = {0x85, 0xFD, 0x5A, 0x90, 1, 2, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(midi_family::read_bytes(folder.file("long.mid")),
              midi_family::join({kHeaderBlock, track_header(events.size()), events}));
    // Only finished takes are left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    // One name is expected, so the unspecified order of the directory walk does not matter. It
    // also shows that neither the empty runs nor the replaced take left another file behind.
    EXPECT_EQ(names, std::vector<std::string>{"long.mid"});
}

// The refusal must come during start, before any block is run. For the FIFO that matters doubly: a
// plain blocking open for writing waits until a reader appears, and the test would hang.
TEST(MidiRecorder, ATargetThatIsNoRegularFileIsRefusedAndStopsTheEngine) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        scratch_folder folder;
        const std::string path = folder.file("x.mid");
        if (fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        else
            std::filesystem::create_directory(path);
        recorder_rig r(folder, "x", -1);
        r.start();
        EXPECT_TRUE(r.master_.StopRequested());
        EXPECT_FALSE(r.recorder_->recording());
        EXPECT_EQ(r.messages(),
                  std::vector<std::string>{
                      "ug_midi_recorder : File open error : " + path +
                      " (not a regular file (a folder, device or FIFO): " + path + ")"});
    }
}

// A name is always a relative name inside the data folder, written with ".mid"; folders it
// names are made.
TEST(MidiRecorder, NamesStayInTheDataFolderWithTheirExtension) {
    struct name_case {
        const char* name;
        const char* written;  // none: refused
    };
    // The extension is matched without regard to case, so Take.MID stays as it is, while another
    // extension is kept and .mid is added after it. A backslash counts as a separator, which makes
    // the fifth name a climb out of the folder.
    const name_case cases[] = {
        {"take", "take.mid"},
        {"Take.MID", "Take.MID"},
        {"notes.txt", "notes.txt.mid"},
        {"no/such/folder/x.mid", "no/such/folder/x.mid"},
        {"..\\x", nullptr},
        {"/tmp/x", nullptr},
        {"a/../../x", nullptr},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder folder;
        {
            recorder_rig r(folder, c.name, -1);
            r.start();
            // Without a message the run would be empty and no file would be written, even for an
            // accepted name.
            r.midi_->send(100, msg(0x90, 60, 100));
            r.run_until(1000);
            EXPECT_EQ(r.master_.StopRequested(), c.written == nullptr);
            if (c.written == nullptr) {
                EXPECT_EQ(r.messages(),
                          std::vector<std::string>{"ug_midi_recorder : File name refused: \"" +
                                                   std::string(c.name) +
                                                   "\" must be a relative name without \"..\" "
                                                   "inside the data folder " +
                                                   folder.path() + "/"});
            }
            r.stop();
        }
        if (c.written != nullptr) {
            const Bytes bytes = midi_family::read_bytes(folder.file(c.written));
            // Must stop the case on failure, because the next line steps 14 bytes into the vector.
            ASSERT_GE(bytes.size(), kHeaderBlock.size());
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14), kHeaderBlock);
        } else {
            // A refused name leaves no trace, not even the folder "a" that the last case mentions.
            EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
        }
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/x.mid"));
}

}  // namespace
