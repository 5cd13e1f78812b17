// "Drum Trigger": drum notes become per-drum triggers (at least 20 ms long) and velocities in
// voices of their own, and the hi-hat notes choose the "Hi Hat Decay" voltage.
#include <gtest/gtest.h>

#include "midi_family_rig.h"
#include "modules/control/midi/ug_drum_trigger.h"

namespace {

using midi_family::msg;
using midi_family::rig;
using midi_test::cv_probe;

constexpr int kGate = 0;  // cv_probe inputs used here
constexpr int kDecay = 1;
constexpr int kVelocity = 2;

struct drum_rig : rig {
    ug_container* kit_ = nullptr;
    midi_test::midi_source* midi_ = nullptr;
    ug_drum_trigger* drums_ = nullptr;

    explicit drum_rig(int16_t user4_note = 37) {
        kit_ = add<ug_container>();
        midi_ = add<midi_test::midi_source>();
        drums_ = add_to<ug_drum_trigger>(*kit_);
        *static_cast<int16_t*>(drums_->get_plug(35)->holder()) = user4_note;
        auto [outer, inner] = kit_->add_boundary_plug(DR_IN, DT_MIDI);
        midi_test::wire(midi_->get_plug(0), outer);
        midi_test::wire(inner, drums_->get_plug(ug_notesource::kMidiInPlug));
        const float decays[] = {0.5f, 0.35f, 0.25f};  // open, pedal, closed
        for (int i = 0; i < 3; ++i) {
            auto* level = add_to<midi_test::level_source>(*kit_, decays[i]);
            midi_test::wire(level, 0, drums_, ug_drum_trigger::kOpenHhDecayPlug + i);
        }
        // Kick (slot 0), hi-hat (slot 2) and user 4 (slot 14) are wired; the rest are not.
        wire_group(5, -1);
        wire_group(9, ug_drum_trigger::kHiHatDecayPlug);
        wire_group(38, -1);
    }
    void wire_group(int trigger_plug, int decay_plug) {
        auto* probe = add_to<cv_probe>(*kit_);
        midi_test::wire(drums_, trigger_plug, probe, kGate);
        midi_test::wire(drums_, trigger_plug + 1, probe, kVelocity);
        if (decay_plug >= 0) {
            midi_test::wire(drums_, decay_plug, probe, kDecay);
        }
    }
    cv_probe& probe(int voice) { return *midi_test::unit_in<cv_probe>(*kit_->voice_at(voice)); }
    void note_on(sample_time t, int note, int velocity = 100) {
        midi_->send(t, msg(0x90, note, velocity));  // "Channel" 1, unwired
    }
    void note_off(sample_time t, int note) { midi_->send(t, msg(0x80, note, 0)); }
};

TEST(DrumTrigger, NotesFoldToKeysUserNotesFirst) {
    ug_drum_trigger drums;
    const struct {
        int note;
        int key;
    } cases[] = {{35, 35}, {36, 35},  {38, 38}, {40, 38}, {41, 45}, {43, 45}, {42, 42},
                 {44, 42}, {46, 42},  {48, 47}, {57, 49}, {0, 0},   {3, 3},   {57, 49},
                 {58, -1}, {127, -1}, {62, 0},  {64, 1},  {70, 2},  {37, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(drums.note_to_key(c.note), c.key) << c.note;
    }
}

TEST(DrumTrigger, WiredDrumsGetVoicesInSlotOrder) {
    drum_rig r;
    r.start();
    EXPECT_EQ(r.drums_->slot_voice(0), 1);   // kick
    EXPECT_EQ(r.drums_->slot_voice(1), -1);  // snare, not wired
    EXPECT_EQ(r.drums_->slot_voice(2), 2);   // hi-hat
    EXPECT_EQ(r.drums_->slot_voice(14), 3);  // user 4
    EXPECT_EQ(r.kit_->voice_count(), 4);
    EXPECT_EQ(r.drums_->slot_of_key(35), 0);
    EXPECT_EQ(r.drums_->slot_of_key(38), -1);
    EXPECT_EQ(r.drums_->minimum_trigger_samples(), 882);
    for (int v = 1; v <= 3; ++v) {
        EXPECT_NE(midi_test::unit_in<cv_probe>(*r.kit_->voice_at(v)), nullptr) << v;
    }
}

TEST(DrumTrigger, TriggerRisesThreeSamplesLateAndLastsAtLeast20Ms) {
    drum_rig r;
    r.start();
    r.note_on(1000, 36, 100);  // the kick's alias
    r.note_off(1044, 36);      // 1 ms later
    r.note_on(3000, 35, 64);
    r.note_on(3100, 35, 127);  // struck again while high
    r.note_off(3150, 35);
    r.run_until(6000);
    cv_probe& kick = r.probe(1);
    EXPECT_EQ(kick.gate(1002), 0.0f);
    EXPECT_EQ(kick.gate(1003), 1.0f);
    EXPECT_EQ(kick.gate(1881), 1.0f);
    EXPECT_EQ(kick.gate(1882), 0.0f);  // 20 ms after the rise, not 3 samples after the release
    EXPECT_EQ(kick.velocity(999), 0.0f);
    EXPECT_FLOAT_EQ(kick.velocity(1003), 100.0f / 127.0f);  // linear over 4 samples
    EXPECT_LT(kick.velocity(1001), 100.0f / 127.0f);
    EXPECT_EQ(kick.gate(3003), 1.0f);
    EXPECT_EQ(kick.gate(3100), 0.0f);  // drops at the second stroke...
    EXPECT_EQ(kick.gate(3102), 0.0f);
    EXPECT_EQ(kick.gate(3103), 1.0f);  // ...and rises 3 samples later
    EXPECT_FLOAT_EQ(kick.velocity(3103), 1.0f);
    EXPECT_EQ(kick.gate(3981), 1.0f);
    EXPECT_EQ(kick.gate(3982), 0.0f);
    const auto edges = kick.edges(kGate);
    EXPECT_EQ(edges.size(), 6u);
}

TEST(DrumTrigger, HiHatNotesChooseTheDecayVoltage) {
    drum_rig r;
    r.start();
    r.note_on(500, 42);
    r.note_on(1500, 44);
    r.note_on(2500, 46);
    r.note_on(3500, 35);  // another drum keeps the decay
    r.run_until(5000);
    cv_probe& hat = r.probe(2);
    EXPECT_EQ(hat.at(kDecay, 499), 0.0f);
    EXPECT_FLOAT_EQ(hat.at(kDecay, 500), 0.25f);
    EXPECT_FLOAT_EQ(hat.at(kDecay, 1500), 0.35f);
    EXPECT_FLOAT_EQ(hat.at(kDecay, 2500), 0.5f);
    EXPECT_FLOAT_EQ(hat.at(kDecay, 4999), 0.5f);
    EXPECT_EQ(hat.gate(503), 1.0f);
    EXPECT_EQ(r.probe(1).gate(3503), 1.0f);
    EXPECT_EQ(r.probe(1).gate(3502), 0.0f);
}

TEST(DrumTrigger, UserNotesTakeTheirNoteAwayAndTheRestIsIgnored) {
    drum_rig r(36);  // "User4 Note #" 36 takes the kick's alias
    r.start();
    r.note_on(200, 36);
    r.note_on(1200, 3);   // not a user note: key 3 is user 4's slot too
    r.note_on(2200, 38);  // snare: not wired
    r.note_on(2200, 58);  // no key
    r.note_off(2300, 58);
    r.midi_->send(2400, msg(0xE0, 0x7F, 0x7F));
    r.midi_->send(2400, msg(0xB0, 7, 100));
    r.run_until(4000);
    cv_probe& user4 = r.probe(3);
    EXPECT_EQ(user4.gate(203), 1.0f);
    EXPECT_EQ(user4.gate(1200), 0.0f);
    EXPECT_EQ(user4.gate(1203), 1.0f);
    EXPECT_TRUE(r.probe(1).edges(kGate).empty());  // the kick never fired
    EXPECT_TRUE(r.probe(2).edges(kGate).empty());
    EXPECT_EQ(user4.edges(kGate).size(), 3u);  // up, down, up
}

TEST(DrumTrigger, ANoteOnOfVelocityZeroReleasesLikeANoteOff) {
    drum_rig r;
    r.start();
    r.note_on(100, 35, 90);
    r.note_on(150, 35, 0);
    r.note_off(300, 58);  // no key: nothing
    r.run_until(2000);
    cv_probe& kick = r.probe(1);
    EXPECT_EQ(kick.gate(103), 1.0f);
    EXPECT_EQ(kick.gate(981), 1.0f);
    EXPECT_EQ(kick.gate(982), 0.0f);                       // 20 ms after the rise
    EXPECT_FLOAT_EQ(kick.velocity(1999), 90.0f / 127.0f);  // the release leaves the velocity
    EXPECT_EQ(kick.edges(kGate).size(), 2u);
    EXPECT_TRUE(r.drums_->is_sleeping());
}

}  // namespace
