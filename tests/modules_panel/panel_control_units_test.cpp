// Slider, text entry and program select: values recalled per program, glides at exact samples,
// controller values, and program changes sent and spread.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/control/panel/ug_patch_sel.h"
#include "modules/control/panel/ug_slider.h"
#include "modules/control/panel/ug_text_entry.h"
#include "modules/midi_test_units.h"
#include "modules/scripted_source.h"
#include "modules_panel/panel_test_rig.h"

namespace {

using module_test::module_engine;
using module_test::sample_sink;
using panel_test::program_values_module;

// The controller value travels in an integer event argument as the raw bits of the float. Going
// through uint32_t first keeps a negative value's sign bit from spreading into the upper half
// where intptr_t is 64 bits wide.
intptr_t float_bits(float value) {
    return static_cast<intptr_t>(std::bit_cast<uint32_t>(value));
}

// A slider feeding a recording sink, with its plugs at their defaults. The engine is left
// unstarted so that a test can still set plugs and document values, which replace the defaults
// applied here.
struct slider_rig {
    explicit slider_rig(double rate = 44100.0) : engine(64, rate) {
        slider = engine.add<ug_slider>();
        slider->set_module(&document);
        sink = engine.sink_of(slider, ug_slider::kSignalOutPlug);
        module_engine::apply_defaults(slider);
    }
    module_engine engine;
    program_values_module document;
    ug_slider* slider = nullptr;
    sample_sink* sink = nullptr;
};

TEST(Slider, RecallsProgramValuesWithJumpsAndGlidesAtExactSamples) {
    slider_rig rig;
    // The document holds volts, while the slider and its output work in tenths of that: 5 V reads
    // 0.5 and 2 V reads 0.2.
    rig.document.volts_ = {{0, 5.0f}, {1, 2.0f}};
    // Made by the panel side before the engine opens: the value is kept, the output untouched.
    rig.slider->on_ui_notify(ug_control::kNotifyRecall, 0);
    EXPECT_FLOAT_EQ(rig.slider->value(), 0.5f);
    rig.engine.start();

    // A program change jumps; a panel edit (notification 1) glides over 44100 / 32 samples.
    rig.slider->queue_program_change(1000, 1);
    // The document changes at once, while the recall that picks the new value up is timed for
    // sample 2000. Until then the output must stay at the 0.2 of program 1.
    rig.document.volts_[0] = 8.0f;
    rig.slider->queue_event(2000, UET_UI_NOTIFY, ug_control::kNotifyRecallAndReport, 0);
    rig.engine.run(6400);

    // 44100 / 32 is 1378.125; the fraction is dropped.
    EXPECT_EQ(rig.slider->glide_samples(), 1378);
    EXPECT_FLOAT_EQ(rig.sink->at(0), 0.5f);
    EXPECT_FLOAT_EQ(rig.sink->at(999), 0.5f);
    EXPECT_FLOAT_EQ(rig.sink->at(1000), 0.2f);
    EXPECT_FLOAT_EQ(rig.sink->at(1999), 0.2f);
    // The glide takes its first step on the event's own sample, so sample 2000 + n is (n + 1) /
    // 1378 of the way: offset 688 is exactly half way, and offset 1377 is the last step.
    EXPECT_NEAR(rig.sink->at(2000), 0.2f + 0.6f / 1378.0f, 1e-6);
    EXPECT_NEAR(rig.sink->at(2000 + 688), 0.2f + 0.6f * 689.0f / 1378.0f, 2e-5);
    EXPECT_LT(rig.sink->at(2000 + 1376), 0.8f);
    // An exact comparison: the glide has to end on the target itself, not merely close to it after
    // 1378 rounded additions.
    EXPECT_EQ(rig.sink->at(2000 + 1377), 0.8f);
    EXPECT_EQ(rig.sink->at(6399), 0.8f);
    EXPECT_EQ(rig.slider->get_value_text(), "8.000");
    // Settled and static for a block: asleep.
    EXPECT_TRUE(rig.slider->is_sleeping());
}

TEST(Slider, IgnoresProgramChangesWhenAskedTo) {
    slider_rig rig;
    rig.document.volts_ = {{0, 5.0f}, {1, 2.0f}};
    module_engine::set_value(rig.slider, ug_control::kIgnoreProgramChangePlug, "1");
    // The plug blocks program changes only; an explicit recall still loads the 5 V.
    rig.slider->on_ui_notify(ug_control::kNotifyRecall, 0);
    rig.engine.start();
    rig.slider->queue_program_change(640, 1);
    rig.engine.run(1280);
    // A program change jumps, so if the one at 640 had been obeyed the output would read 0.2 here.
    EXPECT_FLOAT_EQ(rig.sink->at(1279), 0.5f);
}

TEST(Slider, ControllerValuesMapOntoTheRangeAndGlide) {
    slider_rig rig;
    rig.engine.start();
    rig.engine.run(256);
    rig.slider->queue_event(300, UET_MIDI_CONTROLLER, 7, float_bits(0.5f));
    rig.engine.run(2048);
    // Lo 0, Hi 10: half way is 5 V.
    EXPECT_NEAR(rig.sink->at(300), 0.5f / 1378.0f, 1e-7);
    EXPECT_EQ(rig.sink->at(300 + 1377), 0.5f);
    EXPECT_FLOAT_EQ(rig.slider->get_normalised(), 0.5f);
    // The whole glide costs the panel one request, made for the new value and not for each step.
    EXPECT_EQ(rig.document.requests_, 1);
    // The same value again changes nothing.
    EXPECT_FALSE(rig.slider->set_normalised(0.5f));
    EXPECT_EQ(rig.document.requests_, 1);
}

TEST(Slider, RangeAndReadoutFollowLoAndHi) {
    slider_rig rig;
    module_engine::set_value(rig.slider, ug_slider::kLoValuePlug, "-5");
    module_engine::set_value(rig.slider, ug_slider::kHiValuePlug, "5");
    rig.engine.start();
    rig.engine.run(64);
    EXPECT_TRUE(rig.slider->set_normalised(0.25f));
    // A quarter of the way from -5 to 5 is -5 + 0.25 x 10 = -2.5 V, held as -0.25. The readout
    // below is in volts with three decimals.
    EXPECT_FLOAT_EQ(rig.slider->value(), -0.25f);
    EXPECT_EQ(rig.slider->get_value_text(), "-2.500");
    EXPECT_FLOAT_EQ(rig.slider->get_normalised(), 0.25f);
}

TEST(Slider, EqualLoAndHiReadBackAsZeroNotAsADivisionByZero) {
    slider_rig rig;
    module_engine::set_value(rig.slider, ug_slider::kLoValuePlug, "3");
    module_engine::set_value(rig.slider, ug_slider::kHiValuePlug, "3");
    rig.engine.start();
    rig.engine.run(64);
    // With no range every position gives 3 + 0.7 x 0 = 3 V. Reading the position back would divide
    // by Hi - Lo = 0, so it is defined as 0 and the 0.7 is not recovered.
    EXPECT_TRUE(rig.slider->set_normalised(0.7f));
    EXPECT_FLOAT_EQ(rig.slider->value(), 0.3f);
    EXPECT_EQ(rig.slider->get_normalised(), 0.0f);
}

// Appearances 4, 5 and 6 glide over just 4 samples; the others, -1 included, take the usual 48000
// / 32 = 1500.
TEST(Slider, GlideLengthFollowsTheAppearance) {
    struct glide_case {
        const char* appearance;
        int samples_at_48k;
    };
    const glide_case cases[] = {
        {"-1", 1500}, {"0", 1500}, {"1", 1500}, {"2", 1500}, {"3", 1500}, {"4", 4},
        {"5", 4},     {"6", 4},    {"7", 1500}, {"8", 1500}, {"9", 1500},
    };
    for (const glide_case& c : cases) {
        SCOPED_TRACE(c.appearance);
        slider_rig rig(48000.0);
        module_engine::set_value(rig.slider, ug_slider::kAppearancePlug, c.appearance);
        rig.engine.start();
        rig.engine.run(64);
        EXPECT_EQ(rig.slider->glide_samples(), c.samples_at_48k);
        rig.slider->queue_event(100, UET_MIDI_CONTROLLER, 7, float_bits(1.0f));
        // The run ends at 64 + 1664 = 1728, past the last sample of the longest glide at 100 +
        // 1499 = 1599.
        rig.engine.run(1664);
        // Lo 0, Hi 10: full scale reached on the glide's last sample, not before.
        EXPECT_LT(rig.sink->at(100 + c.samples_at_48k - 2), 1.0f);
        EXPECT_EQ(rig.sink->at(100 + c.samples_at_48k - 1), 1.0f);
    }
}

TEST(TextEntry, HandsTheProgramsTextOnAtTheChange) {
    module_engine engine;
    program_values_module document;
    document.texts_ = {{0, "alpha"}, {1, "beta"}};
    auto* entry = engine.add<ug_text_entry>();
    entry->set_module(&document);
    auto* probe = engine.add<panel_test::text_probe>();
    module_engine::wire(entry, ug_text_entry::kTextOutPlug, probe, 0);
    // Recalled before the engine opens, so the text goes out at time 0, once the engine runs.
    entry->on_ui_notify(ug_control::kNotifyRecall, 0);
    engine.start();
    entry->queue_program_change(500, 1);
    document.texts_[0] = "gamma";
    entry->queue_event(900, UET_UI_NOTIFY, ug_control::kNotifyRecallAndReport, 0);
    engine.run(1024);

    // Exactly three: one text per recall or program change, with no extra one sent at opening.
    ASSERT_EQ(probe->received_.size(), 3u);
    EXPECT_EQ(probe->received_[0], (std::pair<sample_time, std::string>{0, "alpha"}));
    EXPECT_EQ(probe->received_[1], (std::pair<sample_time, std::string>{500, "beta"}));
    EXPECT_EQ(probe->received_[2], (std::pair<sample_time, std::string>{900, "gamma"}));
    EXPECT_EQ(entry->text(), "gamma");
}

// A program select between a MIDI source and a probe, so that both what it accepts and what it
// sends can be timed. The engine is left unstarted for the channel to be set first.
struct patch_select_rig {
    patch_select_rig() {
        select = engine.add<ug_patch_sel>();
        select->set_module(&document);
        source = engine.add<midi_test::midi_source>();
        probe = engine.add<midi_test::midi_probe>();
        module_engine::wire(source, 0, select, ug_patch_sel::kMidiInPlug);
        module_engine::wire(select, ug_patch_sel::kMidiOutPlug, probe, 0);
    }
    module_engine engine;
    panel_test::panel_module document;
    ug_patch_sel* select = nullptr;
    midi_test::midi_source* source = nullptr;
    midi_test::midi_probe* probe = nullptr;
};

TEST(PatchSelect, SendsTheProgramOnItsChannelWhenThePanelAsks) {
    struct channel_case {
        const char* channel;
        uint32_t status;
    };
    // A program change has 0xC in the upper half of its status byte and the channel in the lower.
    // Channel setting -1 sends on the first channel, just as 0 does.
    for (const channel_case& c :
         {channel_case{"-1", 0xC0}, channel_case{"0", 0xC0}, channel_case{"3", 0xC3}}) {
        SCOPED_TRACE(c.channel);
        patch_select_rig rig;
        module_engine::set_value(rig.select, ug_patch_sel::kChannelPlug, c.channel);
        // Not open yet: nothing is sent.
        rig.select->set_current_program(2);
        rig.select->on_ui_notify(ug_patch_sel::kNotifySendProgram, 0);
        rig.engine.start();
        // Choosing a program sends nothing by itself. The notification carries no program number:
        // it sends whichever is current when it is handled, here at sample 130.
        rig.select->set_current_program(5);
        rig.select->queue_event(130, UET_UI_NOTIFY, ug_patch_sel::kNotifySendProgram, 0);
        rig.engine.run(256);
        ASSERT_EQ(rig.probe->received_.size(), 1u);
        EXPECT_EQ(rig.probe->received_[0].time, 130);
        // The status is in the lowest byte and the program in the next: program 5 on channel
        // setting 3 is 0xC3 | 0x500 = 0x5C3.
        EXPECT_EQ(rig.probe->received_[0].message, c.status | (5u << 8));
    }
}

TEST(PatchSelect, ProgramChangesOnMidiInSelectAndPassOnUnlessAlreadyCurrent) {
    patch_select_rig rig;
    // At -1 the unit accepts program changes from other channels too: the 0xC1 message below is
    // taken, then passed on as 0xC0.
    module_engine::set_value(rig.select, ug_patch_sel::kChannelPlug, "-1");
    rig.select->set_current_program(4);
    rig.engine.start();
    rig.engine.run(64);
    rig.source->send(70, midi_test::msg(0xC1, 4));  // the current program: ignored
    // A note is not a program change and must not reach the output.
    rig.source->send(80, midi_test::msg(0x91, 60, 100));
    rig.source->send(90, midi_test::msg(0xC1, 9));
    rig.engine.run(128);
    ASSERT_EQ(rig.probe->received_.size(), 1u);
    EXPECT_EQ(rig.probe->received_[0].time, 90);
    EXPECT_EQ(rig.probe->received_[0].message, 0xC0u | (9u << 8));
    EXPECT_EQ(rig.select->current_program(), 9);
    // Only the real change to 9 asks the panel to refresh; the repeat of program 4 does not.
    EXPECT_EQ(rig.document.requests_, 1);
}

}  // namespace

namespace {

// Needs a rig with a container, because the select reaches the sliders through the container they
// share and not through a wire. Both sliders read one document and differ only in the ignore plug,
// so any difference at the sinks comes from that plug.
TEST(PatchSelect, SpreadsTheProgramToTheControlsOfItsContainer) {
    midi_test::engine_rig rig(64);
    rig.master_.SetSampleRate(44100.0);
    auto* select = rig.add<ug_patch_sel>(*rig.root_);
    auto* slider = rig.add<ug_slider>(*rig.root_);
    auto* kept = rig.add<ug_slider>(*rig.root_);
    auto* sink = rig.add<sample_sink>(*rig.root_);
    auto* kept_sink = rig.add<sample_sink>(*rig.root_);
    midi_test::wire(slider, ug_slider::kSignalOutPlug, sink, 0);
    midi_test::wire(kept, ug_slider::kSignalOutPlug, kept_sink, 0);
    program_values_module document;
    document.volts_ = {{0, 1.0f}, {3, 7.0f}};
    slider->set_module(&document);
    kept->set_module(&document);
    slider->on_ui_notify(ug_control::kNotifyRecall, 0);
    kept->on_ui_notify(ug_control::kNotifyRecall, 0);
    EXPECT_TRUE(kept->get_plug(ug_control::kIgnoreProgramChangePlug)->SetValueFromText("1"));
    rig.start();
    rig.run_until(128, 64);
    select->set_current_program(3);
    select->queue_event(130, UET_UI_NOTIFY, ug_patch_sel::kNotifySendProgram, 0);
    // run_until takes an absolute time. The event at 130 falls in the block from 128 to 192, which
    // is why the sliders change at 192.
    rig.run_until(512, 64);

    // The controls take the program at the end of the piece in which it was sent.
    EXPECT_FLOAT_EQ(sink->at(191), 0.1f);
    // From 1 V straight to 7 V between two samples: a spread program change jumps like one queued
    // on the slider directly.
    EXPECT_FLOAT_EQ(sink->at(192), 0.7f);
    EXPECT_FLOAT_EQ(kept_sink->at(511), 0.1f);
}

}  // namespace
