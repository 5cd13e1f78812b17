// "MIDI Monitor" in a running engine: what it prints, for which channels, and when it sleeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/test_units.h"
#include "engine/ug_lookup_list.h"
#include "modules/control/monitors/ug_midi_monitor.h"
#include "modules/control/monitors/ug_monitor.h"
#include "modules_monitors/monitors_test_rig.h"

namespace {

using monitors_test::console;
using monitors_test::msg;
using monitors_test::scripted_midi_source;

// Runs one ug_midi_monitor behind a scripted MIDI source in a 64-sample-block engine and compares
// the console's lines with exact texts. The rig attaches the module and the line sink, wires
// source to monitor and sets the channel, all before a test calls start, so that the opening line
// is caught too. A test then scripts messages by sample time, runs the engine past them and drains
// the console. The engine member stays first because the initialisers of source and monitor call
// it.
struct midi_monitor_rig {
    engine_test::test_engine engine{64};
    engine_test::test_module_link module;
    scripted_midi_source* source = engine.add<scripted_midi_source>();
    ug_midi_monitor* monitor = engine.add<ug_midi_monitor>();
    console tty;

    explicit midi_monitor_rig(const char* channel = nullptr, bool attach = true) {
        monitor->set_module(&module);
        if (attach) {
            monitor->set_line_sink(&tty.ring_);
        }
        engine_test::test_engine::wire(source, 0, monitor, ug_midi_monitor::kMidiInPlug);
        // A null channel leaves the plug at its own default, which is what DefaultsToEveryChannel
        // tests.
        if (channel) {
            monitor->get_plug(ug_midi_monitor::kChannelPlug)->SetValueFromText(channel);
        }
    }
};

TEST(MidiMonitor, OnAllChannelsPrintsSoundOnThenOneLinePerMessage) {
    midi_monitor_rig rig("-1");
    rig.source->send(10, msg(0x99, 36, 100));
    // Same status as the message before, but velocity 0 makes it print as Note Off.
    rig.source->send(70, msg(0x99, 36, 0));
    rig.source->send(71, msg(0xF8));
    rig.source->send(200, msg(0xB3, 7, 99));
    rig.engine.start();
    rig.engine.run(256);
    const std::vector<std::string> expected = {
        "Sound ON", "C10 Note On  ( 36,100)",     "C10 Note Off ( 36,  0)",
        "CLOCK",    "C 4 Cntlr: 7 - Volume (99)",
    };
    EXPECT_EQ(rig.tty.drain(), expected);
    // Every printed line asks the console for a refresh.
    EXPECT_EQ(rig.module.refresh_requests_, 5);
}

TEST(MidiMonitor, OnOneChannelPrintsThatChannelAndSystemMessagesOnly) {
    midi_monitor_rig rig("9");  // the tenth channel
    // Channel "9" matches the low four bits of the status: 0x99 and 0xC9 pass, 0x90 and 0x98 do
    // not. 0xFC would read as channel 12 that way, yet it must print, so system messages bypass
    // the comparison.
    rig.source->send(0, msg(0x90, 60, 100));
    rig.source->send(1, msg(0x99, 61, 100));
    rig.source->send(2, msg(0xFC));
    rig.source->send(3, msg(0x98, 62, 100));
    rig.source->send(4, msg(0xC9, 4));
    rig.engine.start();
    rig.engine.run(64);
    const std::vector<std::string> expected = {
        "Sound ON",
        "C10 Note On  ( 61,100)",
        "CLOCK - Stop",
        "C10 Prg change (  5)",
    };
    EXPECT_EQ(rig.tty.drain(), expected);
}

TEST(MidiMonitor, DefaultsToEveryChannel) {
    midi_monitor_rig rig;
    rig.source->send(0, msg(0x93, 1, 2));
    rig.engine.start();
    rig.engine.run(64);
    const std::vector<std::string> expected = {"Sound ON", "C 4 Note On  (  1,  2)"};
    EXPECT_EQ(rig.tty.drain(), expected);
}

TEST(MidiMonitor, SleepsUntilMidiArrivesAndWakesForIt) {
    midi_monitor_rig rig("-1");
    rig.source->send(1000, msg(0x90, 64, 1));
    rig.engine.start();
    rig.engine.run(256);
    // The message for sample 1000 is still in the script, not in the ring, so nothing keeps the
    // monitor awake yet.
    EXPECT_TRUE(rig.monitor->is_sleeping());
    // This ends at sample 1280, leaving 280 samples after the message for the monitor to fall
    // asleep again.
    rig.engine.run(1024);
    const std::vector<std::string> expected = {"Sound ON", "C 1 Note On  ( 64,  1)"};
    EXPECT_EQ(rig.tty.drain(), expected);
    EXPECT_TRUE(rig.monitor->is_sleeping());
}

TEST(MidiMonitor, WithoutAConsoleDropsItsLines) {
    midi_monitor_rig rig("-1", false);
    rig.source->send(0, msg(0x90, 60, 100));
    rig.engine.start();
    rig.engine.run(64);
    EXPECT_TRUE(rig.tty.drain().empty());
    EXPECT_EQ(rig.module.refresh_requests_, 0);
    // A console attached later sees what comes after.
    rig.monitor->set_line_sink(&rig.tty.ring_);
    rig.source->send(100, msg(0x80, 60, 0));
    rig.engine.run(64);
    // "Sound ON" and the first note were dropped while no sink was set; they are not held back for
    // a later one.
    const std::vector<std::string> expected = {"C 1 Note Off ( 60,  0)"};
    EXPECT_EQ(rig.tty.drain(), expected);
}

TEST(MidiMonitor, VoiceCopiesOfBothMonitorsPrintToTheSameConsole) {
    engine_test::test_engine engine{64};
    console tty;
    auto* midi_monitor = engine.add<ug_midi_monitor>();
    auto* monitor = engine.add<ug_monitor>();
    midi_monitor->set_line_sink(&tty.ring_);
    monitor->set_line_sink(&tty.ring_);
    CUGLookupList lookup;
    // A clone has to carry the sink pointer over, or the lines of the other voices would never
    // reach the console.
    const auto midi_copy = midi_monitor->clone(lookup);
    const auto copy = monitor->clone(lookup);
    EXPECT_EQ(static_cast<ug_midi_monitor*>(midi_copy.get())->line_sink(), &tty.ring_);
    EXPECT_EQ(static_cast<ug_monitor*>(copy.get())->line_sink(), &tty.ring_);
}

}  // namespace
