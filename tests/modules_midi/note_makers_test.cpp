// "Trigger to MIDI" and "KeyBoard": MIDI notes made from a gate voltage and from panel keys,
// with their bytes and exact sample stamps.
#include <gtest/gtest.h>

#include <cmath>

#include "midi_family_rig.h"
#include "modules/control/midi/ug_cv_midi.h"
#include "modules/control/midi/ug_midi_keyboard.h"

namespace {

using midi_family::msg;
using midi_family::rig;
using midi_test::midi_probe;
using module_test::scripted_source;

TEST(TriggerToMidi, NoteFromPitchInBothScales) {
    // A sample of 1.0 stands for 10 V. On the volt-per-octave scale the expected notes follow
    // trunc(12 x (volts - 5) + 69.5), held within 0..127: 6 V gives 81.5 and so 81, while -0.71 V
    // gives 0.98 and so 0.
    const struct {
        float pitch;
        int scale;
        int note;
    } cases[] = {
        {0.5f, ug_cv_midi::kVoltPerOctave, 69},    // 5 V
        {0.6f, ug_cv_midi::kVoltPerOctave, 81},    // 6 V
        {0.1f, ug_cv_midi::kVoltPerOctave, 21},    // 1 V: trunc(-48 + 69.5)
        {0.0f, ug_cv_midi::kVoltPerOctave, 9},     // 0 V
        {-0.07f, ug_cv_midi::kVoltPerOctave, 1},   // -0.7 V
        {-0.071f, ug_cv_midi::kVoltPerOctave, 0},  // below about -0.708 V
        {-5.0f, ug_cv_midi::kVoltPerOctave, 0},
        {1.2f, ug_cv_midi::kVoltPerOctave, 127},                      // 12 V would be note 153
        {std::nextafter(0.044f, 1.0f), ug_cv_midi::kVoltPerKhz, 69},  // just above 440 Hz
        {0.044f, ug_cv_midi::kVoltPerKhz, 68},  // 439.99999 Hz: truncated, no rounding term
        {0.088f, ug_cv_midi::kVoltPerKhz, 80},  // 879.99998 Hz, one octave less a hair
        {0.0f, ug_cv_midi::kVoltPerKhz, 0},     // no frequency
        {-0.1f, ug_cv_midi::kVoltPerKhz, 0},
        {10.0f, ug_cv_midi::kVoltPerKhz, 127},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ug_cv_midi::note_for_pitch(c.pitch, c.scale), c.note)
            << c.pitch << " scale " << c.scale;
    }
    // The expected velocities follow trunc(level x 127), held within 1..127: 0.5 gives 63.5 and so
    // 63, 0.1 gives 12.7 and so 12. The lower limit matters because MIDI reads a note on with
    // velocity 0 as a note off.
    const struct {
        float level;
        int velocity;
    } velocities[] = {{0.5f, 63}, {0.0f, 1}, {-1.0f, 1}, {1.0f, 127}, {3.0f, 127}, {0.1f, 12}};
    for (const auto& v : velocities) {
        EXPECT_EQ(ug_cv_midi::velocity_for_level(v.level), v.velocity) << v.level;
    }
}

// Leaves the channel input unwired; a test that wants a channel other than the default adds its
// own enum source before start().
struct trigger_rig : rig {
    scripted_source* gate_ = nullptr;
    scripted_source* pitch_ = nullptr;
    scripted_source* velocity_ = nullptr;
    ug_cv_midi* unit_ = nullptr;
    midi_probe* probe_ = nullptr;

    trigger_rig() {
        gate_ = add<scripted_source>();
        pitch_ = add<scripted_source>();
        velocity_ = add<scripted_source>();
        unit_ = add<ug_cv_midi>();
        probe_ = add<midi_probe>();
        midi_test::wire(gate_, 0, unit_, ug_cv_midi::kGatePlug);
        midi_test::wire(pitch_, 0, unit_, ug_cv_midi::kPitchPlug);
        midi_test::wire(velocity_, 0, unit_, ug_cv_midi::kVelocityPlug);
        midi_test::wire(unit_, ug_cv_midi::kMidiDataPlug, probe_, 0);
    }
};

TEST(TriggerToMidi, StreamingGateSendsEveryEdgeAtItsSample) {
    trigger_rig r;
    // Two pulses inside one 64-sample block: high on [10, 20) and [40, 50).
    r.gate_->stream(
        0, [](sample_time t) { return (t >= 10 && t < 20) || (t >= 40 && t < 50) ? 0.5f : 0.0f; });
    // Pitch 5 V until sample 30, then 6 V; velocity 10 V then 5 V.
    r.pitch_->stream(0, [](sample_time t) { return t < 30 ? 0.5f : 0.6f; });
    // Pitch and velocity both change at sample 30, between the pulses, so the second note has to
    // read them afresh at its own edge: 6 V gives note 81 and 5 V gives velocity 63.
    r.velocity_->stream(0, [](sample_time t) { return t < 30 ? 1.0f : 0.5f; });
    r.start();
    r.run_until(64);
    const std::vector<midi_probe::received>& got = r.probe_->received_;
    ASSERT_EQ(got.size(), 4u);
    const sample_time times[] = {10, 20, 40, 50};
    // The note offs carry velocity 64 whatever the velocity input holds: it is at 10 V for the
    // first and at 5 V for the second.
    const uint32_t messages[] = {msg(0x90, 69, 127), msg(0x80, 69, 64), msg(0x90, 81, 63),
                                 msg(0x80, 81, 64)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].time, times[i]) << i;
        EXPECT_EQ(got[i].message, messages[i]) << i;
    }
}

TEST(TriggerToMidi, NoteOffRepeatsTheNoteOnsNoteAndChannelAllSendsOnChannelOne) {
    trigger_rig r;
    // The gate rises in the first 64-sample block and falls in the second, so the sounding note
    // has to be remembered from one block to the next.
    r.gate_->stream(0, [](sample_time t) { return t >= 5 && t < 70 ? 1.0f : 0.0f; });
    // At the edge the pitch is 1 V, note 21; one sample later it is 9 V, which would be note 117.
    // A note off worked out from the current pitch would leave note 21 sounding.
    r.pitch_->stream(0, [](sample_time t) { return t < 6 ? 0.1f : 0.9f; });  // moves after the edge
    r.velocity_->hold(0, 0.0f);
    // -1 is the All entry of the channel list. A note needs one channel, so the status bytes come
    // out as 0x90 and 0x80.
    auto* channel = r.add<midi_test::enum_source>(int16_t{-1});
    midi_test::wire(channel, 0, r.unit_, ug_cv_midi::kChannelPlug);
    r.start();
    r.run_until(128);
    EXPECT_EQ(r.probe_->messages(), (std::vector<uint32_t>{msg(0x90, 21, 1), msg(0x80, 21, 64)}));
    EXPECT_EQ(r.probe_->received_.at(0).time, 5);
    EXPECT_EQ(r.probe_->received_.at(1).time, 70);
}

TEST(TriggerToMidi, StaticGateIsLookedAtWhenItChanges) {
    trigger_rig r;
    auto* channel = r.add<midi_test::enum_source>(int16_t{3});  // MIDI channel 4
    midi_test::wire(channel, 0, r.unit_, ug_cv_midi::kChannelPlug);
    // None of these samples starts a 64-sample block, so the stamps checked below show that the
    // time of the change itself is kept and not the start of its block.
    r.gate_->hold(100, 0.5f);
    r.gate_->hold(250, 0.7f);  // still high: nothing
    r.gate_->hold(300, 0.0f);
    r.pitch_->hold(0, 0.5f);
    r.velocity_->hold(0, 0.5f);
    r.start();
    r.run_until(400);
    ASSERT_EQ(r.probe_->received_.size(), 2u);
    EXPECT_EQ(r.probe_->received_[0].time, 100);
    EXPECT_EQ(r.probe_->received_[0].message, msg(0x93, 69, 63));
    EXPECT_EQ(r.probe_->received_[1].time, 300);
    EXPECT_EQ(r.probe_->received_[1].message, msg(0x83, 69, 64));
    EXPECT_FALSE(r.unit_->gate_high());
    EXPECT_TRUE(r.unit_->is_sleeping());
}

TEST(KeyBoard, KeysBecomeNotesAtTheTimeTheyAreHandled) {
    rig r;
    auto* keys = r.add<ug_midi_keyboard>();
    auto* channel = r.add<midi_test::enum_source>(int16_t{4});  // MIDI channel 5
    auto* probe = r.add<midi_probe>();
    midi_test::wire(channel, 0, keys, ug_midi_keyboard::kChannelPlug);
    midi_test::wire(keys, ug_midi_keyboard::kMidiOutPlug, probe, 0);
    r.start();
    r.run_until(64);
    EXPECT_TRUE(keys->is_sleeping());
    // The note number is the event's last argument. Two keys at the same sample give two messages
    // with the same stamp, in the order they were queued.
    keys->queue_event(100, UET_UI_NOTIFY, ug_midi_keyboard::kNotifyKeyDown, 60);
    keys->queue_event(100, UET_UI_NOTIFY, ug_midi_keyboard::kNotifyKeyDown, 64);
    // 188 & 0x7F is 60, so this releases the first key; the key at 64 gets no note off.
    keys->queue_event(150, UET_UI_NOTIFY, ug_midi_keyboard::kNotifyKeyUp, 60 + 128);
    keys->queue_event(150, UET_UI_NOTIFY, 6, 0);  // not a key: nothing
    r.run_until(256);
    ASSERT_EQ(probe->received_.size(), 3u);
    EXPECT_EQ(probe->received_[0].time, 100);
    EXPECT_EQ(probe->received_[0].message, msg(0x94, 60, 90));
    EXPECT_EQ(probe->received_[1].time, 100);
    EXPECT_EQ(probe->received_[1].message, msg(0x94, 64, 90));
    EXPECT_EQ(probe->received_[2].time, 150);
    EXPECT_EQ(probe->received_[2].message, msg(0x84, 60, 64));  // note number kept to 7 bits
    EXPECT_TRUE(keys->is_sleeping());
}

}  // namespace
