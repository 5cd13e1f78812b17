// "Monitor" in a running engine: the signal passes through unchanged, and the console gets the
// state changes, voltages, counts of very small values and MIDI messages it was asked for.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/test_units.h"
#include "modules/control/monitors/ug_monitor.h"
#include "modules/scripted_source.h"
#include "modules_monitors/monitors_test_rig.h"

namespace {

using module_test::module_engine;
using module_test::sample_sink;
using module_test::scripted_source;
using monitors_test::console;
using monitors_test::msg;
using monitors_test::scripted_midi_source;

// Drives a ug_monitor from a scripted audio source, records its output in a sample sink and its
// printed lines in a console. Tests choose the plug values and script the signal first, then call
// start, run an exact number of samples and compare. Sample counts matter throughout, since prints
// and display checks fall at multiples of a period and state changes at exact samples. The engine
// is declared first because the source and monitor members are created through it.
struct monitor_rig {
    module_engine engine{64};
    engine_test::test_module_link module;
    scripted_source* source = engine.add<scripted_source>();
    ug_monitor* monitor = engine.add<ug_monitor>();
    sample_sink* out = nullptr;
    console tty;

    monitor_rig() {
        monitor->set_module(&module);
        monitor->set_line_sink(&tty.ring_);
        module_engine::wire(source, 0, monitor, ug_monitor::kSignalInPlug);
        out = engine.sink_of(monitor, ug_monitor::kSignalOutPlug);
    }
    void set(int plug, const char* text) { module_engine::set_value(monitor, plug, text); }
    // The defaults are applied after a test's own set calls, and the tests rely on their values
    // surviving that. Plugs must be set before this call.
    void start() {
        module_engine::apply_defaults(monitor);
        engine.start();
    }
};

// Builds a float from its exact bit pattern, since denormals and minus zero are hard to write
// reliably as decimal literals.
float bits_to_float(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

TEST(Monitor, OpensWithOneLineAndPrintsNothingElseByDefault) {
    monitor_rig rig;
    rig.source->hold(0, 0.25f);
    rig.source->stream(1000, [](sample_time t) { return 0.001f * static_cast<float>(t % 7); });
    rig.start();
    // One second, long enough for ten display checks of 4410 samples, none of which may print.
    rig.engine.run(44100);
    const std::vector<std::string> expected = {"Open"};
    EXPECT_EQ(rig.tty.drain(), expected);
    EXPECT_EQ(rig.monitor->print_period(), 0);
    EXPECT_EQ(rig.monitor->refresh_period(), 4410);
}

TEST(Monitor, PassesValuesAndStatesThroughUnchanged) {
    monitor_rig rig;
    rig.source->hold(0, 0.25f);
    rig.source->stream(1000, [](sample_time t) { return 0.5f - 0.001f * static_cast<float>(t); });
    rig.source->hold(3000, -0.75f);
    rig.start();
    rig.engine.run(4096);
    // The samples on both sides of the switch at 1000, one in the middle of the ramp and the last
    // one before the hold at 3000.
    for (sample_time t : {0, 999, 1000, 1777, 2999}) {
        // Repeats the source's own expression so that exact float equality is a fair test.
        const float expected = t < 1000 ? 0.25f : 0.5f - 0.001f * static_cast<float>(t);
        EXPECT_EQ(rig.out->at(t), expected) << t;
    }
    EXPECT_EQ(rig.out->at(3000), -0.75f);
    EXPECT_EQ(rig.out->at(4095), -0.75f);
    // Both changes must arrive at their own samples although neither is a multiple of the
    // 64-sample block: 1000 is 15 blocks and 40 samples.
    const std::vector<sample_sink::told> expected_states = {{1000, ST_RUN}, {3000, ST_ONE_OFF}};
    EXPECT_EQ(rig.out->states_after_start(), expected_states);
}

TEST(Monitor, PrintsATimeLineAndAStatusLineForEachInputStateChange) {
    monitor_rig rig;
    rig.set(ug_monitor::kPrintStateChangesPlug, "1");
    rig.source->hold(0, 0.25f);
    rig.source->stream(1000, [](sample_time t) { return 0.0001f * static_cast<float>(t); });
    // Sample 46305 is one second and 2205 samples, hence 1.050 sec. Volts are ten times the sample
    // value, so -0.5 prints as -5.00 V.
    rig.source->hold(44100 + 2205, -0.5f);
    rig.start();
    rig.engine.run(48000);
    // The input's first state when the monitor opens, then each change: two lines each.
    const std::vector<std::string> expected = {
        "Open",
        "  0.000 sec (00000 samps) ",
        "Inp Status ST_ONE_OFF.   2.50 V",
        "  0.022 sec (01000 samps) ",
        "Inp Status ST_RUN.   1.00 V",
        "  1.050 sec (02205 samps) ",
        "Inp Status ST_ONE_OFF.   -5.00 V",
    };
    EXPECT_EQ(rig.tty.drain(), expected);
}

TEST(Monitor, PrintTimeZeroNeverPrintsVoltagesOrCounts) {
    for (const char* mode : {"2", "3"}) {
        monitor_rig rig;
        rig.set(ug_monitor::kDispModePlug, mode);
        // Mixes denormals with changing values, so either mode would have something to report if a
        // period of 0 did not silence it.
        rig.source->stream(0, [](sample_time t) {
            return t % 3 == 0 ? bits_to_float(0x00000123) : 0.1f * static_cast<float>(t % 5);
        });
        rig.start();
        rig.engine.run(20000);
        const std::vector<std::string> expected = {"Open"};
        EXPECT_EQ(rig.tty.drain(), expected) << mode;
    }
}

TEST(Monitor, InVoltagePrintsTheInputWhenItHasChangedSinceTheLastPrint) {
    monitor_rig rig;
    rig.set(ug_monitor::kPrintTimePlug, "0.01");  // 441 samples
    rig.set(ug_monitor::kDispModePlug, "2");
    rig.source->hold(0, 0.25f);
    rig.source->hold(1000, -0.5f);
    // Sends the same value again. A print compares values, not events, so the one at 1764 stays
    // silent.
    rig.source->hold(1400, -0.5f);
    rig.source->hold(2000, 0.0f);
    rig.start();
    rig.engine.run(3000);
    EXPECT_EQ(rig.monitor->print_period(), 441);
    // Prints at 441, 882, 1323, 1764, 2205, 2646.
    const std::vector<std::string> expected = {"Open", "2.500000 Volts", "-5.000000 Volts",
                                               "0.000000 Volts"};
    EXPECT_EQ(rig.tty.drain(), expected);
}

TEST(Monitor, DenormalCountCountsVerySmallNonZeroSamples) {
    monitor_rig rig;
    rig.set(ug_monitor::kPrintTimePlug, "0.01");
    rig.set(ug_monitor::kDispModePlug, "3");
    // From 500 to 699: a denormal, the largest pattern under the mask, the first one past it,
    // a negative denormal and minus zero, in turn.
    rig.source->stream(0, [](sample_time t) {
        // The zeros before 500 make the print at 441 report 0. All the patterns lie before the
        // next print at 882, which reports 120.
        if (t < 500 || t >= 700) {
            return 0.0f;
        }
        // 0x00100000 is still a denormal by its zero exponent, but it lies past the mask and is
        // not counted. The sign bit is ignored, so 0x80000400 counts, while minus zero does not.
        const uint32_t patterns[] = {0x00000001, 0x000FFFFF, 0x00100000, 0x80000400, 0x80000000};
        return bits_to_float(patterns[t % 5]);
    });
    rig.start();
    rig.engine.run(1000);
    // 200 samples, 40 of each pattern: the first two and the fourth count.
    EXPECT_EQ(rig.monitor->denormal_count(), 120);
    const std::vector<std::string> expected = {"Open", "0 Denormals", "120 Denormals"};
    EXPECT_EQ(rig.tty.drain(), expected);
    // The values themselves pass through bit for bit.
    EXPECT_EQ(std::bit_cast<uint32_t>(rig.out->at(500)), 0x00000001u);
    // Sample 503 carries the fourth pattern, as 503 % 5 is 3. Comparing bits keeps the sign and
    // cannot confuse a denormal with zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(rig.out->at(503)), 0x80000400u);
}

TEST(Monitor, PrintsTheMidiMessagesOfItsChannelWithoutAPrefix) {
    struct channel_case {
        const char* channel;
        std::vector<std::string> expected;
    };
    const channel_case cases[] = {
        {"0", {"Open", "Note On  ( 60,100)", "Prg change (  3)"}},
        {"-1",
         {"Open", "Note On  ( 60,100)", "Note Off ( 61,  0)", "Prg change (  3)",
          "Byte = f0 00 00"}},
    };
    for (const channel_case& c : cases) {
        monitor_rig rig;
        auto* midi = rig.engine.add<scripted_midi_source>();
        // The MIDI source has to be added and wired before start, because the engine runs the
        // units it knows by then.
        module_engine::wire(midi, 0, rig.monitor, ug_monitor::kMidiInPlug);
        rig.set(ug_monitor::kChannelPlug, c.channel);
        midi->send(5, msg(0x90, 60, 100));
        // On channel "0" only a status with low bits 0 passes, so 0x91 is dropped; on "-1" it
        // prints, as Note Off because its velocity is 0.
        midi->send(6, msg(0x91, 61, 0));
        midi->send(300, msg(0xC0, 3));
        midi->send(301, msg(0xF8));  // passes the channel filter only on "All"
        rig.start();
        rig.engine.run(512);
        EXPECT_EQ(rig.tty.drain(), c.expected) << c.channel;
    }
}

TEST(Monitor, DisplayCheckRefreshesWhileTheShownStateChanges) {
    monitor_rig rig;
    rig.monitor->set_line_sink(nullptr);  // only the display's own refreshes count
    rig.set(ug_monitor::kPrintStateChangesPlug, "1");
    rig.source->hold(0, 0.25f);
    rig.start();
    // Covers samples 0 to 4409, stopping one sample short of the first display check so that the
    // next run isolates it.
    rig.engine.run(4410);
    const int at_start = rig.module.refresh_requests_;
    EXPECT_EQ(at_start, 1);  // the state change at the start
    EXPECT_EQ(rig.monitor->shown_state(), ST_ONE_OFF);
    // 4410: the one-off state is shown once, then falls back to ST_STOP.
    rig.engine.run(1);
    EXPECT_EQ(rig.module.refresh_requests_, at_start + 1);
    EXPECT_EQ(rig.monitor->shown_state(), ST_STOP);
    // 8820: ST_STOP is shown; later checks find nothing new.
    rig.engine.run(4410);
    EXPECT_EQ(rig.module.refresh_requests_, at_start + 2);
    // Three more checks, at 13230, 17640 and 22050, must leave the count alone.
    rig.engine.run(4410 * 3);
    EXPECT_EQ(rig.module.refresh_requests_, at_start + 2);
    EXPECT_TRUE(rig.tty.drain().empty());
}

TEST(Monitor, NeverSleeps) {
    monitor_rig rig;
    // A constant zero gives the monitor the least reason to stay awake, yet it has to remain in
    // the active list.
    rig.source->hold(0, 0.0f);
    rig.start();
    rig.engine.run(10000);
    EXPECT_FALSE(rig.monitor->is_sleeping());
    EXPECT_TRUE(rig.monitor->in_active_list());
}

}  // namespace
