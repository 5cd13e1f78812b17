// Nothing the panel units do on the audio thread allocates in steady state: a slider gliding
// under controller values and program changes, a text entry recalling texts, a program select
// sending, meters, a scope and an analyser measuring streams (with the panel drawing between
// blocks), and a sequencer playing a song, watched by an operator new that counts only on the
// thread that runs the engine while armed.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "modules/control/panel/ug_freq_anal.h"
#include "modules/control/panel/ug_led.h"
#include "modules/control/panel/ug_patch_sel.h"
#include "modules/control/panel/ug_peak_meter.h"
#include "modules/control/panel/ug_scope.h"
#include "modules/control/panel/ug_slider.h"
#include "modules/control/panel/ug_step_sequencer.h"
#include "modules/control/panel/ug_text_entry.h"
#include "modules/control/panel/ug_volt_meter.h"
#include "modules/midi_test_units.h"
#include "modules/scripted_source.h"
#include "modules_panel/panel_test_rig.h"
#include "support/counting_new.h"

namespace {

using module_test::module_engine;

using counting_scope = counting_new::this_thread;

TEST(PanelAllocation, SteadyStateBlocksAllocateNothing) {
    module_engine engine(64, 48000.0);

    panel_test::program_values_module slider_doc;
    slider_doc.volts_ = {{0, 1.0f}, {1, 9.0f}};
    slider_doc.texts_ = {{0, "short"}, {1, "a somewhat longer text"}};
    auto* slider = engine.add<ug_slider>();
    slider->set_module(&slider_doc);
    engine.sink_of(slider, ug_slider::kSignalOutPlug);
    auto* entry = engine.add<ug_text_entry>();
    entry->set_module(&slider_doc);

    auto* select = engine.add<ug_patch_sel>();
    auto* program_probe = engine.add<midi_test::midi_probe>();
    module_engine::wire(select, ug_patch_sel::kMidiOutPlug, program_probe, 0);

    auto* wave = engine.streaming([](sample_time t) {
        return 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(t)));
    });
    auto* led = engine.add<ug_led>();
    auto* peak = engine.add<ug_peak_meter>();
    auto* volts = engine.add<ug_volt_meter>();
    module_engine::wire(wave, 0, led, 0);
    module_engine::wire(wave, 0, peak, 0);
    module_engine::wire(wave, 0, volts, 0);
    module_engine::apply_defaults(led);

    panel_test::panel_module scope_panel;
    std::vector<float> traces(2 * ug_scope::kTraceLength);
    auto* scope = engine.add<ug_scope>();
    scope->set_module(&scope_panel);
    scope->set_trace(traces.data());
    module_engine::wire(wave, 0, scope, 0);

    panel_test::panel_module analyser_panel;
    std::vector<float> spectrum(ug_freq_anal::kSpectrumLength);
    std::vector<float> bands(ug_freq_anal::kBandCount);
    auto* analyser = engine.add<ug_freq_anal>();
    analyser->set_module(&analyser_panel);
    analyser->set_display_arrays(spectrum.data(), bands.data());
    module_engine::wire(wave, 0, analyser, 0);

    panel_test::sequencer_module song;
    song.patterns_[1] = {24, {{0, 40, 100, 3}, {6, 45, 100, 9}}};
    song.patterns_[2] = {48, {{0, 50, 100, 30}, {12, 52, 90, 3}}};
    song.song_mode_ = true;
    for (int i = 1; i < 60; ++i) {
        song.song_[i] = 1 + i % 2;
    }
    song.current_pattern_ = 2;
    auto* sequencer = engine.add<ug_step_sequencer>();
    sequencer->set_module(&song);
    sequencer->set_tempo(300.0f);
    auto* notes = engine.add<midi_test::midi_probe>();
    module_engine::wire(sequencer, ug_step_sequencer::kMidiOutPlug, notes, 0);

    engine.start();
    engine.run(4096);

    // Events made before arming: the pool lends them without allocating.
    const sample_time now = engine.master().Clock();
    for (int k = 0; k < 40; ++k) {
        const sample_time t = now + 1000 * k + 17;
        slider->queue_event(t, UET_MIDI_CONTROLLER, 7,
                            static_cast<intptr_t>(std::bit_cast<uint32_t>(0.025f * k)));
        slider->queue_program_change(t + 500, k % 2);
        entry->queue_program_change(t + 300, k % 2);
        select->set_current_program(k % 5);
        select->queue_event(t + 200, UET_UI_NOTIFY, ug_patch_sel::kNotifySendProgram, 0);
    }
    long allocations = 0;
    for (int block = 0; block < 2000; ++block) {
        {
            counting_scope counting;
            engine.run(64);
            allocations += counting.count();
        }
        if (block % 20 == 0) {
            scope_panel.drain();
            analyser_panel.drain();
        }
        notes->received_.clear();
        program_probe->received_.clear();
    }
    EXPECT_EQ(allocations, 0);
    // The patch did play and measure.
    EXPECT_GT(analyser->analyses(), 3);
    EXPECT_GT(peak->display_value(), 80.0f);
    EXPECT_GT(sequencer->bar_position(), 5);
    EXPECT_EQ(entry->text(), "a somewhat longer text");
}

}  // namespace
