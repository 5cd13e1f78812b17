// No allocation on the audio thread in steady state: the family's units play, record, ramp and
// trigger for several seconds while a counting operator new watches (one per test program).
#include <gtest/gtest.h>

#include "midi_family_rig.h"
#include "modules/control/midi/ug_cv_midi.h"
#include "modules/control/midi/ug_drum_trigger.h"
#include "modules/control/midi/ug_midi_controllers.h"
#include "modules/control/midi/ug_midi_keyboard.h"
#include "modules/control/midi/ug_midi_player.h"
#include "modules/control/midi/ug_midi_recorder.h"
#include "support/counting_new.h"

namespace {

using midi_family::Bytes;
using midi_family::msg;

// Warms the engine up for 4096 samples, then counts allocations from there to the five-second mark
// while every unit is busy. The checks on the recorded file come afterwards and show that the
// units really worked, since an idle engine would also allocate nothing.
TEST(MidiAllocation, PlayingRecordingAndTriggeringAllocateNothing) {
    midi_family::scratch_folder folder;
    // A dense looping song: a note-on/off pair and a controller every 6 ticks.
    Bytes body;
    // Each pass adds 3 + 3 + 0 = 6 ticks, so the song lasts 64 x 6 = 384 ticks, or four beats at
    // 96 ticks per beat. Notes cycle through 36 to 47.
    for (int i = 0; i < 64; ++i) {
        const auto note = static_cast<uint8_t>(36 + i % 12);
        const Bytes events = {0x03, 0x90, note, 100,  0x03, 0x80,
                              note, 0,    0x00, 0xB0, 7,    static_cast<uint8_t>(i)};
        body.insert(body.end(), events.begin(), events.end());
    }
    // The end-of-track event has a delta of 0, so the loop keeps its length of exactly 384 ticks.
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    midi_family::write_bytes(folder.file("dense.mid"),
                             midi_family::join({midi_family::smf_header(0, 1, 96),
                                                midi_family::smf_chunk("MTrk", body)}));

    midi_family::rig r(64, folder.path());
    auto* player = r.add<ug_midi_player>();
    *static_cast<std::string*>(player->get_plug(ug_midi_player::kFileNamePlug)->holder()) = "dense";
    *static_cast<bool*>(player->get_plug(ug_midi_player::kLoopModePlug)->holder()) = true;
    // The level is already in the block when the engine starts, so the player needs no first event
    // to learn its tempo.
    auto* tempo = r.add<midi_family::preset_level>(1.2f);
    midi_test::wire(tempo, 0, player, ug_midi_player::kTempoPlug);
    auto* recorder = r.add<ug_midi_recorder>();
    *static_cast<std::string*>(recorder->get_plug(ug_midi_recorder::kFileNamePlug)->holder()) =
        "out";
    midi_test::wire(player, ug_midi_player::kMidiOutPlug, recorder, ug_midi_recorder::kMidiInPlug);
    auto* controllers = r.add<ug_midi_controllers>();
    midi_test::wire(player, ug_midi_player::kMidiOutPlug, controllers,
                    ug_midi_controllers::kMidiInPin);
    auto* sink = r.add<module_test::sample_sink>();
    midi_test::wire(controllers, ug_midi_controllers::kFirstControllerPlug + 3, sink, 0);

    auto* gate = r.add<module_test::scripted_source>();
    // High for samples 0 to 149, low for 150 to 299, then again: 147 gates per second at 44100 Hz.
    gate->stream(0, [](sample_time t) { return t % 300 < 150 ? 0.5f : 0.0f; });
    auto* trigger = r.add<ug_cv_midi>();
    midi_test::wire(gate, 0, trigger, ug_cv_midi::kGatePlug);
    auto* keys = r.add<ug_midi_keyboard>();

    // The drum trigger gets a container of its own because its drums play in separate voices. MIDI
    // enters through the boundary plug, whose outer side faces the root and whose inner side faces
    // the drums.
    ug_container* kit = r.add<ug_container>();
    auto* drums = r.add_to<ug_drum_trigger>(*kit);
    auto [outer, inner] = kit->add_boundary_plug(DR_IN, DT_MIDI);
    midi_test::wire(trigger->get_plug(ug_cv_midi::kMidiDataPlug), outer);
    midi_test::wire(inner, drums->get_plug(ug_notesource::kMidiInPlug));
    auto* probe = r.add_to<midi_test::cv_probe>(*kit);
    midi_test::wire(drums, 5, probe, 0);

    r.start();
    // Allocations made while starting up fall before the counted stretch.
    r.run_until(4096);
    long allocations = 0;
    {
        // Counting is tied to this object's scope, so the total is copied out before the closing
        // brace and the test macros run outside it.
        const counting_new::all_threads counting;
        for (sample_time t = 4096; t < 44100 * 5; t += 64) {
            // True for every 64th block. The call sits inside the counted stretch, so an
            // allocation made while queueing the key would fail the test too.
            if (t % 4096 == 0) {
                keys->queue_event(t, UET_UI_NOTIFY, ug_midi_keyboard::kNotifyKeyDown, 60);
            }
            r.run_until(t + 64);
        }
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(r.master_.IsRunning());
    // Stopping closes the units, the recorder among them, before its file is read back.
    r.stop();
    // Everything played reached the file: 64 x 3 messages of 4 bytes per 2-second pass.
    const Bytes written = midi_family::read_bytes(folder.file("out.mid"));
    // Five seconds hold two whole passes of the song, and 64 rounds x 12 bytes x 2 = 1536 bytes of
    // messages.
    EXPECT_GT(written.size(), 28u + 2 * 64 * 12);
    EXPECT_EQ(recorder->dropped_count(), 0u);
}

}  // namespace
