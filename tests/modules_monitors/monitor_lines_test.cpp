// The console's line store and the monitors' texts: slots, cut lines, lost lines, and the exact
// wording of every MIDI message kind in both monitors' tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "modules/control/monitors/monitor_line.h"
#include "modules/control/monitors/monitor_line_ring.h"
#include "modules/control/monitors/monitor_texts.h"
#include "modules_monitors/monitors_test_rig.h"

namespace {

using monitors_test::msg;

// Tests the path of a printed line without an engine: monitor_line formats fields into a bounded
// buffer, the append functions build each monitor's wording on it, and monitor_line_ring carries
// finished lines to a reader. The ring tests cover order, cutting, loss and use from two threads.
// The text tests compare whole strings, so a changed space or spelling fails them.
TEST(MonitorLineRing, KeepsLinesInOrderWithoutTheirNewlines) {
    monitor_line_ring ring(4);
    ring.append_line("Open\n");
    ring.append_line("a\nb");
    // An empty line takes a slot like any other. Only the return value of take tells an empty line
    // from an empty ring.
    ring.append_line("");
    std::string line;
    ASSERT_TRUE(ring.take(line));
    EXPECT_EQ(line, "Open");
    ASSERT_TRUE(ring.take(line));
    EXPECT_EQ(line, "ab");
    ASSERT_TRUE(ring.take(line));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(ring.take(line));
    EXPECT_EQ(ring.lost_count(), 0u);
}

TEST(MonitorLineRing, CutsALineLongerThanASlot) {
    monitor_line_ring ring(2);
    const std::string long_line(monitor_line_ring::kLineBytes + 40, 'x');
    // The line is 44 characters over the limit; the first kLineBytes stay and the rest does not
    // spill into the second slot.
    ring.append_line(long_line + "tail");
    std::string line;
    ASSERT_TRUE(ring.take(line));
    EXPECT_EQ(line, std::string(monitor_line_ring::kLineBytes, 'x'));
}

TEST(MonitorLineRing, DropsAndCountsLinesThatFindEverySlotTaken) {
    monitor_line_ring ring(3);
    for (int i = 0; i < 5; ++i) {
        ring.append_line(std::to_string(i));
    }
    // With three slots, "0", "1" and "2" stay while "3" and "4" are lost: a full ring refuses the
    // newest line and never overwrites a waiting one.
    EXPECT_EQ(ring.lost_count(), 2u);
    std::string line;
    ASSERT_TRUE(ring.take(line));
    EXPECT_EQ(line, "0");
    // A freed slot takes the next line after the two still waiting.
    ring.append_line("5");
    std::string rest;
    while (ring.take(line)) {
        rest += line;
    }
    EXPECT_EQ(rest, "125");
}

TEST(MonitorLineRing, LinesFromAnotherThreadArriveWholeAndInOrderOrAreCounted) {
    monitor_line_ring ring(16);
    constexpr int kLines = 20000;
    std::atomic<bool> printed{false};
    std::thread printer([&ring, &printed] {
        for (int i = 0; i < kLines; ++i) {
            ring.append_line("line " + std::to_string(i) + "\n");
        }
        // Set only after the last append, so a reader that sees true can still find every
        // remaining line in the ring.
        printed.store(true);
    });
    std::vector<int> received;
    std::string line;
    // The flag has to be read before the ring is emptied. Read afterwards, it could turn true just
    // after a failed take, and lines added in between would be left behind.
    for (;;) {
        // A last pass after the printer has finished takes whatever it left.
        const bool last_pass = printed.load();
        while (ring.take(line)) {
            // A line mixed from two writes would lose its prefix or its number; the number starts
            // after the five characters of "line ".
            EXPECT_EQ(line.rfind("line ", 0), 0u) << line;
            received.push_back(std::stoi(line.substr(5)));
        }
        if (last_pass) {
            break;
        }
    }
    printer.join();
    // Each line is either received or counted as lost, never both and never neither.
    EXPECT_EQ(received.size() + ring.lost_count(), static_cast<size_t>(kLines));
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    // is_sorted accepts equal neighbours, so this check is needed to rule out a line delivered
    // twice.
    EXPECT_EQ(std::adjacent_find(received.begin(), received.end()), received.end());
    ASSERT_FALSE(received.empty());
    // The first line meets an empty ring and therefore cannot be among the lost ones.
    EXPECT_EQ(received.front(), 0);
}

TEST(MonitorLine, FormatsNumbersLikeTheirPrintfFields) {
    struct text_case {
        std::string_view expected;
        std::string_view made;
    };
    // The table below keeps only string views, so each text needs its own line object that lives
    // until the comparison.
    monitor_line a, b, c, d, e, f, g, h;
    a.number(7, 3);
    b.number(7, 5, true);
    c.hex(0x0B, 2);
    d.hex(0xFFFFF8);
    e.fixed(-2.5, 6);
    // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    f.fixed(1.005, 2);
    g.number(-12, 3);
    // The width is a minimum: a number with more digits is printed whole.
    h.number(123456, 2);
    const text_case cases[] = {
        {"  7", a.view()},       {"00007", b.view()}, {"0b", c.view()},  {"fffff8", d.view()},
        {"-2.500000", e.view()}, {"1.00", f.view()},  {"-12", g.view()}, {"123456", h.view()},
    };
    for (const text_case& t : cases) {
        EXPECT_EQ(t.made, t.expected);
    }
}

TEST(MonitorLine, CutsTextBeyondItsCapacity) {
    monitor_line line;
    // Two characters of room are left, so "b" and "c" fit and "d" is cut.
    line.text(std::string(monitor_line::kCapacity - 2, 'a')).text("bcd");
    EXPECT_EQ(line.view().size(), monitor_line::kCapacity);
    EXPECT_EQ(line.view().substr(monitor_line::kCapacity - 2), "bc");
}

// The message holds the status in its low byte, then data1, then data2: F2 01 02 becomes 0x0201f2,
// printed as 201f2. The MIDI Monitor text adds the channel, counts programs from 1 and takes the
// bender from data2 minus 64; the Monitor text counts programs from 0 and shows data1 as the
// bender. For E0 11 7F that gives 63 and 17.
struct midi_case {
    uint32_t message;
    const char* midi_monitor;  // "MIDI Monitor" line
    const char* monitor;       // "Monitor" text
};

// One table for both monitors: where they differ is the point.
const midi_case kMidiCases[] = {
    {msg(0x99, 36, 100), "C10 Note On  ( 36,100)", "Note On  ( 36,100)"},
    {msg(0x99, 36, 0), "C10 Note Off ( 36,  0)", "Note Off ( 36,  0)"},
    {msg(0x80, 60, 64), "C 1 Note Off ( 60, 64)", "Note Off ( 60, 64)"},
    {msg(0xA2, 5, 9), "C 3 Pattern (5)", "Patern (5)"},
    {msg(0xB0, 7, 100), "C 1 Cntlr: 7 - Volume (100)", "Control (7 - Volume 0x64 )"},
    // Names are cut to their first 20 characters.
    {msg(0xB0, 16, 1), "C 1 Cntlr: 16 - General Purpose (1)",
     "Control (16 - General Purpose 0x01 )"},
    // An entry the list does not name is its bare number.
    {msg(0xB0, 3, 5), "C 1 Cntlr: 3 (5)", "Control (3 0x05 )"},
    {msg(0xB0, 200, 5), "C 1 Cntlr: ILEGAL CNTRLR", "Control (200 0x05 )"},
    {msg(0xCF, 0, 0), "C16 Prg change (  1)", "Prg change (  0)"},
    {msg(0xD4, 77, 0), "C 5 Channel Pressure ( 77)", "Channel Pressure ( 77)"},
    {msg(0xE0, 0, 0x40), "C 1 Bender (  0)", "Bender (  0)"},
    {msg(0xE0, 0x11, 0x7F), "C 1 Bender ( 63)", "Bender ( 17)"},
    {msg(0xE0, 0, 0), "C 1 Bender (-64)", "Bender (  0)"},
    {msg(0xF8), "CLOCK", "Byte = f0 00 00"},
    {msg(0xFA), "CLOCK - Start", "Byte = f0 00 00"},
    {msg(0xFB), "CLOCK - Continue", "Byte = f0 00 00"},
    {msg(0xFC), "CLOCK - Stop", "Byte = f0 00 00"},
    {msg(0xF2, 1, 2), "SYSTEM (201f2)", "Byte = f0 01 02"},
    {msg(0x00), "C 1 Zeros bytes!", "Zeros bytes!"},
    {msg(0x35, 1, 2), "C 6 Byte = 30 01 02", "Byte = 30 01 02"},
};

TEST(MonitorTexts, EveryMessageKindReadsAsEachMonitorPrintsIt) {
    for (const midi_case& c : kMidiCases) {
        SCOPED_TRACE(c.midi_monitor);
        monitor_line midi_monitor;
        append_midi_monitor_text(midi_monitor, c.message);
        EXPECT_EQ(midi_monitor.view(), c.midi_monitor);
        monitor_line monitor;
        append_monitor_midi_text(monitor, c.message);
        EXPECT_EQ(monitor.view(), c.monitor);
    }
}

TEST(MonitorTexts, TimeLineSplitsTheClockIntoSecondsMillisecondsAndSamples) {
    struct time_case {
        sample_time clock;
        double rate;
        const char* expected;
    };
    // Whole seconds come off first, and the remaining samples give both other fields. Milliseconds
    // are cut, not rounded: 1000 samples at 44100 are 22.67 ms and print as 022, and 47999 of
    // 48000 stay at 999 instead of carrying into the next second.
    const time_case cases[] = {
        {0, 44100.0, "  0.000 sec (00000 samps) "},
        {1000, 44100.0, "  0.022 sec (01000 samps) "},
        {44100 * 3 + 22050, 44100.0, "  3.500 sec (22050 samps) "},
        {48000LL * 1234 + 47999, 48000.0, "1234.999 sec (47999 samps) "},
        // The rate counts in whole samples.
        {44101, 44100.9, "  1.000 sec (00001 samps) "},
    };
    for (const time_case& c : cases) {
        monitor_line line;
        append_time_text(line, c.clock, c.rate);
        EXPECT_EQ(line.view(), c.expected);
    }
}

}  // namespace
