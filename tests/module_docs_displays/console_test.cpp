// The console: lines its units print reach the lines on show, commands and the line limit.
#include <string>
#include <vector>

#include "module_docs/displays/ctl_tty.h"
#include "modules/control/monitors/ug_midi_monitor.h"
#include "modules/control/monitors/ug_monitor.h"
#include "tests/module_docs_displays/displays_rig.h"

namespace {

using displays_test::DisplaysProject;

// Copies the console's lines into a vector, so that a whole display can be compared with a Lines
// literal and a failure prints both sides.
std::vector<std::string> Shown(const Ctl_tty& console) {
    return {console.DisplayLines().begin(), console.DisplayLines().end()};
}

using Lines = std::vector<std::string>;

TEST(Console, ShowsTheLastSevenOfTenLinesAppendedBeforeOneRefresh) {
    Ctl_tty console;
    for (int i = 0; i < 10; ++i)
        console.AppendLine("line " + std::to_string(i));
    EXPECT_TRUE(console.DisplayLines().empty());  // nothing shows before the refresh
    console.Refresh();
    EXPECT_EQ(Shown(console),
              (Lines{"line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9"}));
    console.AppendLine("line 10");
    console.Refresh();
    EXPECT_EQ(Shown(console).front(), "line 4");
    EXPECT_EQ(Shown(console).back(), "line 10");
    EXPECT_EQ(console.DisplayLines().size(), Ctl_tty::kShownLines);
}

TEST(Console, ClearsOnTheClearCommandAndDropsOtherCommands) {
    struct Case {
        Lines appended;
        Lines shown;
    };
    // A command is told by a "<" in the first column, and the clear command matches by exact case
    // at the start of the line. So "<CLS>" drops "x" and "y" before it, "<cls>" vanishes without
    // clearing, and " <CLS>" with its leading space is shown as text.
    const Case cases[] = {
        {{"x", "y", "<CLS>", "a"}, {"a"}},
        {{"x", "<cls>", "<", "<CLS> more", "<other>"}, {"x"}},
        {{"say <CLS>", "<CLS>"}, {}},
        {{"say <CLS>", " <CLS>"}, {"say <CLS>", " <CLS>"}},
        {{"", "b"}, {"", "b"}},
    };
    for (const Case& c : cases) {
        // A fresh console for each case, so lines left by one case can't show up in the next.
        Ctl_tty console;
        for (const std::string& line : c.appended)
            console.AppendLine(line);
        console.Refresh();
        EXPECT_EQ(Shown(console), c.shown) << c.appended.front();
    }
}

TEST(Console, ShowsALineWithEmbeddedNewlinesAsOneLineWithoutThem) {
    Ctl_tty console;
    console.AppendLine("one\ntwo\n");
    console.Refresh();
    EXPECT_EQ(Shown(console), (Lines{"onetwo"}));
    // AddDisplayLine puts a line on show with no Refresh between, and strips newlines just as the
    // append path does.
    console.AddDisplayLine("\nthree\n");
    EXPECT_EQ(Shown(console), (Lines{"onetwo", "three"}));
}

TEST(Console, CutsALineLongerThanAWaitingSlot) {
    Ctl_tty console;
    console.AppendLine(std::string(200, 'x'));
    console.Refresh();
    EXPECT_EQ(Shown(console), (Lines{std::string(monitor_line_ring::kLineBytes, 'x')}));
}

TEST(Console, RefreshAsksTheDisplayToRepaint) {
    Ctl_tty console;
    struct Listener : Notifiable {
        int repaints = 0;
        // The comparison adds 1 for code 28 and 0 for other codes, so unrelated notifications
        // don't disturb the count.
        void OnNotify(Notifier*, int32_t code, intptr_t) override { repaints += code == 28; }
    } listener;
    console.CDocOb::AddListener(&listener);
    console.Refresh();
    EXPECT_EQ(listener.repaints, 1);
    // The listener is declared after the console and so is destroyed before it; it has to leave
    // the console's list while it still exists.
    console.CDocOb::RemoveListener(&listener);
}

class ConsoleEngine : public DisplaysProject {};

TEST_F(ConsoleEngine, ANoteOnReachesTheMidiMonitorsConsoleWithItsText) {
    auto* console = Add<Ctl_tty>("MIDI Monitor", "Console");
    auto* source = Add("MIDI In", "Source");
    ASSERT_NE(console, nullptr);
    Wire(source, "MIDI Out", console, "MIDI In");
    ASSERT_TRUE(Build()) << failure_.message;
    auto* unit = UnitOf<ug_midi_monitor>(console);
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(unit->line_sink(), nullptr);
    Run(kBlock);
    refreshes_.Drain();
    EXPECT_EQ(Shown(*console), (Lines{"Sound ON"}));

    auto* midi = UnitOf<project_test::midi_source_unit>(source);
    ASSERT_NE(midi, nullptr);
    // Five samples past the present clock, so both messages fall due inside the run that follows.
    const sample_time at = master_->Clock() + 5;
    // A message is packed with its status in the low byte, then the note, then the velocity. 0x99
    // is a note on for channel 9 counted from zero, printed as "C10"; 36 and 100 come out in the
    // brackets.
    midi->ring_.push(at, 0x99u + (36u << 8) + (100u << 16));     // channel 10
    midi->ring_.push(at + 1, 0x80u + (60u << 8) + (64u << 16));  // channel 1
    midi->get_plug(0)->WakeDownstream();
    Run(kBlock * 2);
    EXPECT_EQ(Shown(*console), (Lines{"Sound ON"}));  // still waiting for the refresh
    // Two lines were printed during the run but one refresh is drained: a console that is already
    // waiting isn't queued again.
    EXPECT_EQ(refreshes_.Drain(), 1u);
    EXPECT_EQ(Shown(*console),
              (Lines{"Sound ON", "C10 Note On  ( 36,100)", "C 1 Note Off ( 60, 64)"}));
}

TEST_F(ConsoleEngine, TheMonitorUnitPrintsToItsConsoleToo) {
    auto* console = Add<Ctl_tty>("Monitor", "Console");
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(Build()) << failure_.message;
    auto* unit = UnitOf<ug_monitor>(console);
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(unit->line_sink(), nullptr);
}

}  // namespace
