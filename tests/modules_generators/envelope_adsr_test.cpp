// "ADSR" on a running engine: its pins, the attack, decay, sustain and release levels and lengths,
// releases from the sustain, from mid-attack and from mid-decay, a retrigger while the release
// runs, a sustain of 10 V, sustain and overall changes while holding (and what receivers are
// told), and program changes that leave it alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modules/signal/generators/ug_adsr.h"
#include "modules/signal/generators/ug_envelope.h"
#include "tests/engine/pin_table.h"
#include "tests/modules_generators/envelope_test_rig.h"

namespace {

using envelope_test::envelope_probe;
using envelope_test::envelope_rig;
using envelope_test::increment;
using envelope_test::kSampleRate;
using envelope_test::kVolt;
using envelope_test::level_after;
using envelope_test::ramp_samples;
using envelope_test::set_adsr;
using Rig = envelope_rig<ug_adsr>;

// The rise lies past time 0, so sample kRise - 1 exists to show the resting level, and what is
// announced at start-up can be told apart by its time.
constexpr sample_time kRise = 100;

TEST(AdsrPins, AreDescribedInPinOrder) {
    const pin_test::pin_row expected[] = {
        {"Gate", DR_IN, DT_AUDIO, "1", "", 0x1, "Triggers the Attack phase when greater then 0 V "},
        {"Attack", DR_IN, DT_AUDIO, "0", "", 0x1,
         "Controls the rate of the attack, 0 V is quickest, 10 V slowest"},
        {"Decay", DR_IN, DT_AUDIO, "5", "", 0x1, "The Decay rate"},
        {"Sustain", DR_IN, DT_AUDIO, "7", "", 0x1,
         "The 'hold' level, while the gate is high (key is down)"},
        {"Release", DR_IN, DT_AUDIO, "4", "", 0x1, "The Release rate"},
        {"Overall Level", DR_IN, DT_AUDIO, "10", "", 0x1,
         "Controls the overall output level.  Handy for adding Velocity sensitivity"},
        {"Signal Out", DR_OUT, DT_AUDIO, "0", "", 0x0, ""},
    };
    ug_adsr adsr;
    std::vector<InterfaceObject> pins;
    adsr.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
    EXPECT_EQ(ug_adsr::kTypeName, "ADSR");
    EXPECT_EQ(ug_adsr::kModuleId, 2);
    // Sustain is not a segment of its own: it is the hold at the end of segment 1, the decay,
    // which leaves three segments numbered 0 to 2.
    EXPECT_EQ(adsr.sustain_segment(), 1);
    EXPECT_EQ(adsr.end_segment(), 2);
    EXPECT_EQ(adsr.segment_count(), 3);
    EXPECT_NE(dynamic_cast<ug_adsr*>(adsr.create_instance().get()), nullptr);
}

TEST(Adsr, PlaysAttackDecaySustainReleaseAtTheirLevelsAndLengths) {
    Rig rig;
    // The attack and decay are over at 100 + 868 + 1389 = 2357, so a fall at 9000 leaves a long
    // hold to check before the release.
    const sample_time fall = 9000;
    rig.gate(kRise, fall);
    set_adsr(rig, 1, 3, 6, 2);
    rig.start();
    rig.render(fall + 3000);

    // Lengths are the covered part of the range times the full-scale length at that rate,
    // truncated. At 1 V the full scale takes 868.16 samples, so the attack lasts 868.
    const int attack = ramp_samples(0.0f, 1.0f, 1.0f);
    const int decay = ramp_samples(1.0f, 6 * kVolt, 3.0f);
    const int release = ramp_samples(6 * kVolt, 0.0f, 2.0f);
    EXPECT_EQ(attack, 868);
    EXPECT_EQ(decay, 1389);    // 0.4 x 3472.7
    EXPECT_EQ(release, 1041);  // 0.6 x 1736.3

    // A segment of n samples that starts at s fills s to s + n - 1, and its last sample is exactly
    // the target. The attack fills 100 to 967, the decay 968 to 2356 and the release 9000 to
    // 10040.
    struct {
        sample_time t;
        float value;
    } const landmarks[] = {
        {kRise - 1, 0.0f},     {kRise + attack - 1, 1.0f}, {kRise + attack + decay - 1, 6 * kVolt},
        {fall - 1, 6 * kVolt}, {fall + release - 1, 0.0f},
    };
    for (const auto& m : landmarks) {
        EXPECT_EQ(rig.out(m.t), m.value) << m.t;
    }
    // Searching from the first sample after the decay proves that the hold is flat right up to the
    // fall; -1 after the release means that nothing moves again.
    EXPECT_EQ(rig.next_change(kRise + attack + decay), fall);
    EXPECT_EQ(rig.next_change(fall + release), -1);
    // Every segment moves one way only.
    for (sample_time t = kRise + 1; t < kRise + attack; ++t) {
        ASSERT_GT(rig.out(t), rig.out(t - 1)) << t;
    }
    for (sample_time t = kRise + attack + 1; t < kRise + attack + decay; ++t) {
        ASSERT_LT(rig.out(t), rig.out(t - 1)) << t;
    }
    for (sample_time t = fall + 1; t < fall + release; ++t) {
        ASSERT_LT(rig.out(t), rig.out(t - 1)) << t;
    }
    // Receivers were told: moving at the rise, static when holding, moving at the fall, static
    // at rest.
    std::vector<envelope_probe::announcement> after_start;
    for (const auto& a : rig.probe()->states_) {
        if (a.time > 0) {
            after_start.push_back(a);
        }
    }
    // The turn from attack to decay at 968 is not in the list, because the output keeps moving
    // through it. The stops come one sample after the last moving one, at 2357 and 10041.
    const std::vector<envelope_probe::announcement> expected = {
        {kRise, ST_RUN},
        {kRise + attack + decay, ST_STOP},
        {fall, ST_RUN},
        {fall + release, ST_STOP},
    };
    EXPECT_EQ(after_start, expected);
}

TEST(Adsr, ReleaseFromMidAttackStartsAtTheCurrentLevel) {
    Rig rig;
    // An attack at 0 V needs 434 samples, so a fall after 200 catches it at about 200 / 434.08 =
    // 0.46.
    const sample_time fall = kRise + 200;
    rig.gate(kRise, fall);
    set_adsr(rig, 0, 5, 7, 4);
    rig.start();
    rig.render(fall + 4000);

    const float level = level_after(0.0f, 1.0f, 0.0f, 200);
    const int release = ramp_samples(level, 0.0f, 4.0f);
    EXPECT_NEAR(rig.out(fall - 1), level, 1e-6);
    // The sample on which the gate falls already carries the first release step; there is no extra
    // sample at the old level.
    EXPECT_NEAR(rig.out(fall), level - increment(4.0f), 1e-6);
    EXPECT_GT(rig.out(fall + release - 2), 0.0f);
    EXPECT_EQ(rig.out(fall + release - 1), 0.0f);
    EXPECT_EQ(rig.next_change(fall + release), -1);
    EXPECT_NEAR(release, 200 * 16, 1);  // 4 V is four doublings slower than 0 V
}

TEST(Adsr, ReleaseFromMidDecayStartsAtTheCurrentLevel) {
    Rig rig;
    // The attack takes 434 samples and the decay would take 4167, so the fall comes 1000 samples
    // into the decay, at 1 - 1000 / 13890.6 = 0.928. The release from there lasts about 6445
    // samples, which the 8000 rendered after the fall cover.
    const sample_time fall = kRise + 434 + 1000;
    rig.gate(kRise, fall);
    set_adsr(rig, 0, 5, 7, 4);
    rig.start();
    rig.render(fall + 8000);

    const float level = level_after(1.0f, 7 * kVolt, 5.0f, 1000);
    const int release = ramp_samples(level, 0.0f, 4.0f);
    EXPECT_NEAR(rig.out(fall - 1), level, 1e-6);
    EXPECT_NEAR(rig.out(fall), level - increment(4.0f), 1e-6);
    EXPECT_EQ(rig.out(fall + release - 1), 0.0f);
    EXPECT_EQ(rig.next_change(fall + release), -1);
}

TEST(Adsr, RetriggerDuringTheReleaseAttacksFromTheCurrentLevel) {
    Rig rig;
    const sample_time fall = 6000;
    const sample_time rise_again = fall + 1000;
    rig.script(ug_adsr::kGatePlug,
               {{0, 0.0f}, {kRise, 5 * kVolt}, {fall, 0.0f}, {rise_again, 5 * kVolt}});
    set_adsr(rig, 0, 5, 7, 4);
    rig.start();
    rig.render(rise_again + 6000);

    // After 1000 release samples at 4 V the level is 0.7 - 1000 / 6945.3, about 0.556. The new
    // attack covers the remaining 0.444 in 192 samples, and does not restart from 0.
    const float level = level_after(7 * kVolt, 0.0f, 4.0f, 1000);
    const int attack = ramp_samples(level, 1.0f, 0.0f);
    EXPECT_NEAR(rig.out(rise_again - 1), level, 1e-6);
    EXPECT_NEAR(rig.out(rise_again), level + increment(0.0f), 1e-6);
    EXPECT_EQ(rig.out(rise_again + attack - 1), 1.0f);
    // The decay after the retrigger starts from 10 V again and so has its full 4167 samples,
    // however short the attack was.
    EXPECT_EQ(rig.out(rise_again + attack + 4167 - 1), 7 * kVolt);
    EXPECT_EQ(rig.next_change(rise_again + attack + 4167), -1);
    EXPECT_LT(attack, 434);
}

TEST(Adsr, DecayShorterThanOneStepTakesOneSampleAndHolds) {
    // 10 V: no distance at all; 9.99 V: less than one step of the 0 V rate.
    for (const double sustain : {10.0, 9.99}) {
        Rig rig;
        rig.gate(kRise);
        set_adsr(rig, 0, 0, sustain, 4);
        rig.start();
        rig.render(2000);
        // Computed in single precision so that it can be compared exactly. For 9.99 V the distance
        // is 0.001, while one step at 0 V is about 0.0023.
        const float held = static_cast<float>(sustain) * kVolt;
        EXPECT_EQ(rig.out(kRise + 433), 1.0f) << sustain;
        EXPECT_EQ(rig.out(kRise + 434), held) << sustain;  // the decay's single sample
        EXPECT_EQ(rig.next_change(kRise + 435), -1) << sustain;
        // Holding does not advance the segment number: the envelope stays in the decay until the
        // gate falls.
        EXPECT_EQ(rig.envelope()->current_segment(), ug_adsr::kDecaySegment);
    }
}

TEST(Adsr, SustainChangedWhileHoldingIsTakenAtOnceAndAnnounced) {
    Rig rig;
    const sample_time change = 6000;
    rig.gate(kRise);
    set_adsr(rig, 0, 5, 7, 4);
    rig.script(ug_adsr::kSustainPlug, {{0, 7 * kVolt}, {change, 5 * kVolt}});
    rig.start();
    rig.render(change + 1000);

    EXPECT_EQ(rig.out(change - 1), 7 * kVolt);
    // The hold began at 4701, so the new sustain is a jump within one sample and not a ramp at the
    // decay rate.
    EXPECT_EQ(rig.out(change), 5 * kVolt);
    EXPECT_EQ(rig.next_change(change + 1), -1);
    // The output was static already: receivers are told of the one change.
    const auto& states = rig.probe()->states_;
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // announced.
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), (envelope_probe::announcement{change, ST_ONE_OFF}));
    EXPECT_TRUE(rig.envelope()->is_sleeping());
}

TEST(Adsr, OverallLevelChangedWhileHoldingIsTakenAtOnce) {
    Rig rig;
    const sample_time change = 6000;
    rig.gate(kRise);
    set_adsr(rig, 0, 5, 7, 4);
    rig.script(ug_adsr::kOverallLevelPlug, {{0, 10 * kVolt}, {change, 4 * kVolt}});
    rig.start();
    rig.render(change + 1000);
    EXPECT_EQ(rig.out(change - 1), 7 * kVolt);
    // The product is written as overall times level to round as the output does, which exact
    // comparison needs: 0.4 x 0.7 is about 0.28.
    EXPECT_EQ(rig.out(change), (4 * kVolt) * (7 * kVolt));
    EXPECT_EQ(rig.next_change(change + 1), -1);
}

TEST(Adsr, ProgramChangesLeaveItAlone) {
    Rig rig;
    rig.gate(kRise);
    set_adsr(rig, 0, 5, 7, 4);
    rig.start();
    rig.render(5000);
    rig.envelope()->queue_program_change(5100, 3);
    rig.render(6000);
    EXPECT_EQ(rig.out(5999), 7 * kVolt);
    // 4701 is the first sample after the decay (100 + 434 + 4167), so the search spans the hold
    // before and after the event at 5100.
    EXPECT_EQ(rig.next_change(4701), -1);
}

}  // namespace
