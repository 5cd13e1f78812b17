/*
 * Plays small SoundFont banks through the oscillator unit and checks its outputs sample by sample.
 * Apart from one test that needs an installed bank, the banks are built in memory. A test
 * schedules gate, pitch or velocity changes at absolute sample times, starts the rig, runs it and
 * then reads what the left and right sinks recorded. A change has to be scheduled before the run
 * that covers its time, and time carries on from one run to the next. Ramp samples reveal which
 * position was played, constant samples which sample or zone was chosen. Signals are scaled so
 * that 0.1 is one volt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/uparameter.h"
#include "modules/signal_analysis.h"
#include "modules_soundfont/soundfont_test_rig.h"

namespace {

using namespace sf2_test;
using module_test::sample_sink;
using sf_test::osc_rig;
using sf_test::pitch_of_key;
using sf_test::played;

using told = sample_sink::told;

// Each value is its own index times step, so an output value tells exactly which source sample was
// played. The product is cut to 16 bits, so (length - 1) * step has to stay at or below 32767; 400
// samples at step 50 reach 19950.
sample ramp_sample(int length, int step, uint32_t loop_start, uint32_t loop_end) {
    sample s;
    s.name = "Ramp";
    for (int i = 0; i < length; ++i) {
        s.data.push_back(static_cast<int16_t>(i * step));
    }
    s.loop_start = loop_start;
    s.loop_end = loop_end;
    return s;
}

// A flat sample gives the same output at whatever rate it is played, as long as the eight taps
// stay inside it, so the level alone identifies the sample. Checks should keep a few samples away
// from its ends, where the taps reach beyond it. The loop covers the whole length, but it matters
// only if the zone turns looping on.
sample constant_sample(const char* name, int length, int16_t value) {
    sample s;
    s.name = name;
    s.data.assign(static_cast<size_t>(length), value);
    s.loop_end = static_cast<uint32_t>(length);
    return s;
}

// The kernel as a plain loop over the taps: each set's eight products summed in tap order in
// single precision, the two sets blended in double.
float scalar_kernel(const int16_t* data, int64_t position, uint32_t fraction, const float* kernel) {
    // The eight taps run from position - 3 to position + 4, so the caller must make sure that data
    // is readable on both sides of the position.
    const int16_t* s = data + position - 3;
    // The fraction has 24 bits. Its top five choose one of 32 kernel sets, so 0x7FFFF still uses
    // set 0 and 0x80000 is the first to use set 1.
    const float* set_a = kernel + kSincTaps * (fraction >> 19);
    // The neighbouring set is needed for the blend. A fraction of 0xFFFFFF picks set 31 and blends
    // towards set 32, so the table has to hold 33 sets.
    const float* set_b = set_a + kSincTaps;
    float a = 0.0f;
    float b = 0.0f;
    for (int k = 0; k < kSincTaps; ++k) {
        a += static_cast<float>(s[k]) * set_a[k];
        b += static_cast<float>(s[k]) * set_b[k];
    }
    // The low 19 bits are the blend weight, from 0 to 524287. At 0 the result comes from set_a
    // alone.
    const double w = static_cast<double>(fraction & 0x7FFFFu);
    // The divisor is 2^36: 2^19 undoes the blend weights, and the remaining 2^17 scales the
    // sample. With a set that sums to one, 16384 therefore comes out as 0.125 and full scale as
    // 0.25.
    return static_cast<float>((a * (524288.0 - w) + b * w) / 68719476736.0);
}

// Calls interpolate directly and compares it with scalar_kernel for every position in the bank,
// using eight fixed fractions and one that varies with the position. The bits must agree, so a
// faster kernel may not change the order in which the products are summed.
TEST(SoundfontKernel, GivesThePlainLoopsSamplesToTheBit) {
    // Full-scale noise, both extremes included, so that every tap product rounds.
    sample noise;
    noise.name = "Noise";
    // A fixed seed and wrapping unsigned arithmetic give the same noise on every run, so a failing
    // position can be reproduced. The upper half of the state is used as the sample.
    uint32_t state = 12345u;
    for (int i = 0; i < 2000; ++i) {
        state = state * 1664525u + 1013904223u;
        noise.data.push_back(static_cast<int16_t>(state >> 16));
    }
    noise.data[10] = -32768;
    noise.data[11] = 32767;
    noise.loop_end = 2000;
    osc_rig rig(one_instrument({zone{{sample_id(0)}}}, {noise}).build());
    rig.start();
    rig.run(64);
    ULookup kernel;
    fill_sinc_table(kernel);
    const SoundfontBank& bank = *rig.editor_.bank();
    // These sit on the edges between kernel sets: 0x7FFFF is the last fraction of set 0, 0x80000
    // the first of set 1, 0x3FFFFF the last of set 7 and 0xF80000 the first of set 31. A wrong
    // shift or mask shows up here first.
    const std::vector<uint32_t> fractions = {0u,       1u,        0x7FFFFu,  0x80000u,
                                             0x80001u, 0x3FFFFFu, 0xF80000u, 0xFFFFFFu};
    int compared = 0;
    // The end position itself is included. The plain loop then reads from three samples before the
    // data up to four past sample_count, so the bank must keep readable samples around its data.
    for (int64_t position = 0; position <= bank.sample_count(); ++position) {
        std::vector<uint32_t> these = fractions;
        // The multiplication scatters the fraction over the 24-bit range as the position advances;
        // position 1 gives 0x3779B1.
        these.push_back(static_cast<uint32_t>(position * 2654435761u) & 0xFFFFFFu);
        for (const uint32_t fraction : these) {
            const float got = rig.osc_->interpolate(position, fraction);
            const float want = scalar_kernel(bank.sample_data(), position, fraction, kernel.data());
            // Comparing bit patterns is stricter than comparing floats: it also tells 0.0 from
            // -0.0.
            ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
                << "position " << position << " fraction " << fraction;
            ++compared;
        }
    }
    // Nine fractions at each of at least 2001 positions make at least 18009 comparisons. The check
    // guards against a bank that came out empty, for which the loop would pass almost without
    // testing anything.
    EXPECT_GT(compared, 2000 * 9);
    // Outside the data it reads nothing.
    EXPECT_EQ(rig.osc_->interpolate(-1, 0), 0.0f);
    // sample_count itself is still a valid position, as the loop above used it, so the first one
    // refused is sample_count + 1.
    EXPECT_EQ(rig.osc_->interpolate(bank.sample_count() + 1, 0), 0.0f);
}

TEST(SoundfontOscillator, AtItsRootKeyASamplePlaysSampleForSample) {
    // Root 69 at the engine's rate: 5 V plays every sample once, on the sample itself.
    osc_rig rig(one_instrument({zone{{sample_id(0)}}}, {ramp_sample(400, 50, 0, 0)}).build());
    // The gate rises at sample 64, so output sample 64 + n has to play source sample n. The run of
    // 512 goes past the end at 64 + 400 = 464.
    rig.gate_->hold(64, 0.5f);
    rig.start();
    rig.run(512);
    EXPECT_EQ(rig.left_->at(63), 0.0f);
    // Neighbouring ramp values differ by 50, about 0.0004 at the output, so a skipped or repeated
    // sample is far outside the tolerance.
    for (int n = 0; n < 400; ++n) {
        // The taps beside the sample itself weigh next to nothing at fraction 0.
        ASSERT_NEAR(rig.left_->at(64 + n), played(n * 50), 1e-9f) << n;
        ASSERT_EQ(rig.right_->at(64 + n), rig.left_->at(64 + n)) << n;
    }
    // One-shot: it stops at its end and says so on both outputs at that sample.
    EXPECT_EQ(rig.left_->at(464), 0.0f);
    EXPECT_EQ(rig.left_->states_after_start(), (std::vector<told>{{64, ST_RUN}, {464, ST_STOP}}));
    EXPECT_EQ(rig.right_->states_after_start(), (std::vector<told>{{64, ST_RUN}, {464, ST_STOP}}));
    EXPECT_FALSE(rig.osc_->playing());
}

// Measures pitch and level at four pitch voltages. One volt is one octave, so 6 V doubles the 441
// Hz of the sample and 4 V halves it. Even at half rate the 30000 output samples use about 15000
// source samples, so the loop is passed several times in each case.
TEST(SoundfontOscillator, PitchAndLevelOfALoopedSine) {
    sample sine_sample;
    sine_sample.name = "Sine";
    sine_sample.data = sine(100, 40, 32767.0);  // 441 Hz at 44.1 kHz
    // The loop is 2000 samples long, twenty whole periods of 100, so the wave continues in phase
    // at the wrap. Any other length would add a jump and upset the zero-crossing count.
    sine_sample.loop_start = 1000;
    sine_sample.loop_end = 3000;
    const struct {
        float pitch_volts;
        double hz;
    } cases[] = {{5.0f, 441.0}, {6.0f, 882.0}, {4.0f, 220.5}, {5.25f, 441.0 * std::exp2(0.25)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch_volts);
        osc_rig rig(
            one_instrument({zone{{set(Jzone::kSampleModes, 1), sample_id(0)}}}, {sine_sample})
                .build());
        rig.pitch_->hold(0, sf_test::volts(c.pitch_volts));
        rig.gate_->hold(10, 0.5f);
        rig.start();
        rig.run(30000);
        std::vector<float> out = rig.left_->span(0, 30000);
        // Measurement starts at 5000, well after the gate at 10, so the start of the note does not
        // enter into the count.
        const double hz = module_test::frequency_by_zero_crossings(out, 5000, 30000, 44100.0);
        EXPECT_NEAR(module_test::cents_between(hz, c.hz), 0.0, 1.0);
        const float peak = *std::max_element(out.begin() + 5000, out.end());
        EXPECT_NEAR(peak, 0.25f, 0.0015f);  // full scale plays at 2.5 V
    }
}

// Checks that all tuning sources are summed into one pitch reference, and that the sample's rate
// enters the increment separately.
TEST(SoundfontOscillator, TuningGeneratorsAndPitchCorrection) {
    sample s = ramp_sample(2000, 10, 0, 0);
    s.pitch = 60;
    s.correction = -50;
    s.rate = 22050;
    // Key 69 on a root-60 sample: +9 semitones, coarse -2, fine +30 cents, correction -50.
    osc_rig rig(
        one_instrument(
            {zone{{set(Jzone::kCoarseTune, -2), set(Jzone::kFineTune, 30), sample_id(0)}}}, {s})
            .build());
    rig.gate_->hold(0, 0.5f);
    rig.start();
    rig.run(64);
    // In semitones: (30 - 50) / 100 - 2 + 9 = 6.8. The 9 is the distance from the sample's root 60
    // to key 69, the key of 5 V.
    const float tuning = (30 - 50) * 0.01f - 2.0f + 9.0f;
    // The reference is the pitch signal at which the sample would play untransposed. A semitone is
    // 1/120 of the signal range, so 6.8 semitones lower it from 0.5 to about 0.4433.
    EXPECT_FLOAT_EQ(rig.osc_->pitch_reference(), 0.5f - tuning / 120.0f);
    // 2^(6.8 / 12) is about 1.481, and the 22050 Hz sample at 44100 Hz halves it to about 0.7405
    // source samples per output sample.
    const double ratio = std::exp2(tuning / 12.0) * 22050.0 / 44100.0;
    // The increment is fixed point with 24 fraction bits, the same fraction that interpolate
    // takes, so dividing by 2^24 gives the ratio.
    EXPECT_NEAR(rig.osc_->increment() / 16777216.0, ratio, 1e-6);
    // The overriding root key replaces the sample's pitch.
    osc_rig root(
        one_instrument({zone{{set(Jzone::kOverridingRootKey, 69), sample_id(0)}}}, {s}).build());
    root.gate_->hold(0, 0.5f);
    root.start();
    root.run(64);
    // With root 69 the key distance is zero and this zone has no tuning of its own, so only the
    // correction of -50 cents remains and the reference rises to about 0.50417.
    EXPECT_FLOAT_EQ(root.osc_->pitch_reference(), 0.5f - (-0.5f) / 120.0f);
}

// The three zones share one key range and differ only in velocity, and each holds a different
// constant, so the level at the output names the chosen zone.
TEST(SoundfontOscillator, VelocityChoosesTheZone) {
    const std::vector<zone> zones = {
        zone{{velocity_range(0, 100), sample_id(0)}},
        zone{{velocity_range(101, 126), sample_id(1)}},
        zone{{velocity_range(127, 127), sample_id(2)}},
    };
    const std::vector<sample> samples = {constant_sample("Soft", 200, 1000),
                                         constant_sample("Loud", 200, 2000),
                                         constant_sample("Top", 200, 3000)};
    // With 10 V as velocity 127, 8.0 V is 101.6 and 7.9 V is 100.3, which lie on either side of
    // the split between 100 and 101. 12 V is beyond the scale and must still choose the top zone.
    const struct {
        float velocity_volts;
        int16_t value;
    } cases[] = {{8.0f, 2000}, {7.9f, 1000}, {10.0f, 3000}, {0.0f, 1000}, {12.0f, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.velocity_volts);
        osc_rig rig(one_instrument(zones, samples).build());
        rig.velocity_->hold(0, sf_test::volts(c.velocity_volts));
        rig.gate_->hold(5, 0.5f);
        rig.start();
        rig.run(64);
        // Fifteen samples after the gate, all eight taps lie inside the flat sample, so the
        // tolerance can be tight.
        EXPECT_NEAR(rig.left_->at(20), played(c.value), 1e-9f);
    }
}

TEST(SoundfontOscillator, KeyNearestThePitchChoosesTheZone) {
    const std::vector<zone> zones = {zone{{key_range(0, 59), sample_id(0)}},
                                     zone{{key_range(60, 60), sample_id(1)}},
                                     zone{{key_range(61, 127), sample_id(2)}}};
    const std::vector<sample> samples = {constant_sample("Low", 300, 1000),
                                         constant_sample("C", 300, 2000),
                                         constant_sample("High", 300, 3000)};
    // Adding 0.4 / 120 is 0.4 of a semitone and still rounds to key 60, while 0.6 rounds to the
    // neighbouring key. A pitch of -2.0 or 3.0 would be key -231 or 369, so it has to be limited
    // to 0 and 127 for a zone to be found.
    const struct {
        float pitch;
        int16_t value;
    } cases[] = {{pitch_of_key(60), 2000},
                 {pitch_of_key(60) + 0.4f / 120.0f, 2000},
                 {pitch_of_key(60) - 0.6f / 120.0f, 1000},
                 {pitch_of_key(60) + 0.6f / 120.0f, 3000},
                 {-2.0f, 1000},
                 {3.0f, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        osc_rig rig(one_instrument(zones, samples).build());
        rig.pitch_->hold(0, c.pitch);
        rig.gate_->hold(5, 0.5f);
        rig.start();
        rig.run(64);
        // The first sample played is the start sample itself, whatever the rate.
        EXPECT_NEAR(rig.left_->at(5), played(c.value), 1e-6f);
    }
}

TEST(SoundfontOscillator, LoopWhileHeldPlaysOutAfterTheGateFalls) {
    // Samples 0..199, loop 50..150 in mode 3.
    osc_rig rig(one_instrument({zone{{set(Jzone::kSampleModes, 3), sample_id(0)}}},
                               {ramp_sample(200, 100, 50, 150)})
                    .build());
    rig.gate_->hold(0, 0.5f);
    rig.gate_->hold(1000, 0.0f);
    rig.start();
    rig.run(1400);
    const auto near = [&](sample_time t, int value) {
        EXPECT_NEAR(rig.left_->at(t), played(value), 1e-9f) << t;
    };
    // The loop end is exclusive: 149 is the last sample of the pass, and the next one played is
    // 50.
    near(149, 149 * 100);
    near(150, 50 * 100);  // the loop pass
    near(250, 50 * 100);
    near(999, 99 * 100);  // 50 + (999 - 150) % 100
    // The gate fell at 1000: the next pass goes on through the loop end to the sample's end.
    near(1049, 149 * 100);
    near(1050, 150 * 100);
    near(1099, 199 * 100);
    EXPECT_EQ(rig.left_->at(1100), 0.0f);
    // Positions 100 to 199 take another 100 samples, so the stop is told at 1100. The run state
    // told at sample 0 is not among the states after the start, which is why it is missing here
    // but present in tests whose gate rises later.
    EXPECT_EQ(rig.left_->states_after_start(), (std::vector<told>{{1100, ST_STOP}}));
}

TEST(SoundfontOscillator, ContinuousLoopKeepsPlayingAfterTheGateFalls) {
    osc_rig rig(one_instrument({zone{{set(Jzone::kSampleModes, 1), sample_id(0)}}},
                               {ramp_sample(200, 100, 50, 150)})
                    .build());
    rig.gate_->hold(0, 0.5f);
    rig.gate_->hold(300, 0.0f);
    rig.start();
    rig.run(2000);
    // From sample 50 on the position is 50 + (t - 50) % 100, long after the gate fell at 300. For
    // 1950 that is 50, so the expected value is 5000.
    EXPECT_NEAR(rig.left_->at(1950), played((50 + (1950 - 50) % 100) * 100), 1e-9f);
    EXPECT_TRUE(rig.osc_->playing());
}

// A streaming gate delivers a value for each sample rather than a single change, so the oscillator
// has to find the rises itself. A high gate after the note has ended must not start another.
TEST(SoundfontOscillator, AStreamingGateStartsNotesOnlyOnRises) {
    osc_rig rig(
        one_instrument({zone{{sample_id(0)}}}, {constant_sample("One", 100, 4000)}).build());
    // High from 10 to 500 (one note, which ends at 110), low, high again at 600.
    rig.gate_->stream(0,
                      [](sample_time t) { return (t >= 10 && t < 500) || t >= 600 ? 0.5f : 0.0f; });
    rig.start();
    rig.run(800);
    EXPECT_EQ(rig.left_->at(9), 0.0f);
    EXPECT_NEAR(rig.left_->at(10), played(4000), 1e-9f);
    EXPECT_NEAR(rig.left_->at(109), played(4000), 1e-9f);
    EXPECT_EQ(rig.left_->at(110), 0.0f);
    EXPECT_EQ(rig.left_->at(450), 0.0f);  // the gate stays high: no retrigger
    EXPECT_NEAR(rig.left_->at(600), played(4000), 1e-9f);
    EXPECT_NEAR(rig.left_->at(699), played(4000), 1e-9f);
    // Each rise gives one run and one stop 100 samples later. The gate's fall at 500 adds nothing,
    // because the note had already ended.
    EXPECT_EQ(rig.left_->states_after_start(),
              (std::vector<told>{{10, ST_RUN}, {110, ST_STOP}, {600, ST_RUN}, {700, ST_STOP}}));
}

TEST(SoundfontOscillator, StreamingPitchBendsTheRateEverySample) {
    osc_rig rig(one_instrument({zone{{set(Jzone::kSampleModes, 1), sample_id(0)}}},
                               {ramp_sample(30000, 1, 0, 30000)})
                    .build());
    // One octave up from sample 1000 on.
    rig.pitch_->stream(0, [](sample_time t) { return t < 1000 ? 0.5f : 0.6f; });
    rig.gate_->hold(0, 0.5f);
    rig.start();
    rig.run(2000);
    EXPECT_NEAR(rig.left_->at(999), played(999), 1e-6f);
    // The doubled step already applies on the way into sample 1000, giving 999 + 2 * 501 = 2001.
    // Applying it one sample late would give 2000, an error of about 7.6e-6 and well above the
    // tolerance.
    EXPECT_NEAR(rig.left_->at(1500), played(999 + 2 * 501), 1e-6f);
}

// The low keys use a ROM sample and the high keys an ordinary one of the same level, so silence
// can only come from the ROM type. Key 60 is played first, then key 70.
TEST(SoundfontOscillator, RomSampleSetsTheFlagAndStaysSilent) {
    sample rom = constant_sample("Rom", 100, 5000);
    rom.type = sf_sample_header::kRom;
    const std::vector<zone> zones = {zone{{key_range(0, 63), sample_id(0)}},
                                     zone{{key_range(64, 127), sample_id(1)}}};
    osc_rig rig(one_instrument(zones, {rom, constant_sample("Ram", 100, 5000)}).build());
    rig.pitch_->hold(0, pitch_of_key(60));
    rig.gate_->hold(10, 0.5f);
    rig.gate_->hold(200, 0.0f);
    // The pitch changes before the second gate rise, since the zone is chosen when the note
    // starts.
    rig.pitch_->hold(250, pitch_of_key(70));
    rig.gate_->hold(300, 0.5f);
    rig.start();
    // This run stops at 256, before the second note at 300, so the flag and the refresh count are
    // read while the ROM note is still the latest.
    rig.run(256);
    EXPECT_EQ(rig.osc_->rom_flag(), 1);
    EXPECT_EQ(rig.left_->at(100), 0.0f);
    const int refreshes = rig.editor_.refreshes_;
    EXPECT_GE(refreshes, 1);
    rig.run(256);
    EXPECT_EQ(rig.osc_->rom_flag(), 0);  // the next playable note clears it
    EXPECT_NEAR(rig.left_->at(320), played(5000), 1e-9f);
    // Clearing the flag must refresh the editor again, or its display would go on showing the ROM
    // state.
    EXPECT_GT(rig.editor_.refreshes_, refreshes);
}

TEST(SoundfontOscillator, StereoPairPlaysLeftAndRight) {
    sample right = constant_sample("R", 100, 1000);
    sample left = constant_sample("L", 100, 3000);
    right.type = sf_sample_header::kRight;
    // Links are sample indices and point at each other: right is sample 0, left is sample 1.
    right.link = 1;
    left.type = sf_sample_header::kLeft;
    left.link = 0;
    // The zone names the left sample: the right one still sets rate and loops.
    osc_rig rig(one_instrument({zone{{sample_id(1)}}}, {right, left}).build());
    rig.gate_->hold(0, 0.5f);
    rig.start();
    rig.run(200);
    EXPECT_NEAR(rig.right_->at(50), played(1000), 1e-9f);
    EXPECT_NEAR(rig.left_->at(50), played(3000), 1e-9f);
    EXPECT_EQ(rig.left_->at(100), 0.0f);
    ASSERT_NE(rig.osc_->sample_header(), nullptr);
}

// A link is believed only when it holds up: in range, the other side, not in ROM. Otherwise the
// sample plays mono on both outputs (many banks link every stereo sample to sample 0, a
// gunshot, and pan two mono zones instead).
TEST(SoundfontOscillator, ABadStereoLinkPlaysTheSampleMonoOnBothOutputs) {
    struct link_case {
        const char* what;
        uint16_t type;
        uint16_t link;
    };
    // The indices are 0 for the gun, 1 for the piano under test, 2 for the other right and 3 for
    // the ROM left. With four samples, link 40 lies past the headers.
    const link_case cases[] = {
        {"right linked to mono sample 0", sf_sample_header::kRight, 0},
        {"left linked to mono sample 0", sf_sample_header::kLeft, 0},
        {"right linked to another right", sf_sample_header::kRight, 2},
        {"left linked past the headers", sf_sample_header::kLeft, 40},
        {"right linked to a ROM left", sf_sample_header::kRight, 3},
        {"right linked to itself", sf_sample_header::kRight, 1},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each sample has its own level, so a wrongly accepted partner would be heard at once: the
        // gun plays at about -0.153 and the piano at about 0.031.
        sample gun = constant_sample("Gun", 100, -20000);
        sample piano = constant_sample("Piano", 100, 4000);
        piano.type = c.type;
        piano.link = c.link;
        sample other_right = constant_sample("R2", 100, 7000);
        other_right.type = sf_sample_header::kRight;
        // This sample and the ROM one link back to the piano, so a check for mutual links alone
        // would accept them. They have to be refused for their side and their ROM bit.
        other_right.link = 1;
        sample rom_left = constant_sample("ROM", 100, 9000);
        rom_left.type = sf_sample_header::kLeft | 0x8000;
        rom_left.link = 1;
        osc_rig rig(
            one_instrument({zone{{sample_id(1)}}}, {gun, piano, other_right, rom_left}).build());
        rig.gate_->hold(0, 0.5f);
        rig.start();
        rig.run(200);
        EXPECT_EQ(rig.osc_->partner_header(), nullptr);
        // The first and last ten samples are left out, because there the taps reach past the ends
        // of the flat sample.
        for (int n = 10; n < 90; ++n) {
            ASSERT_NEAR(rig.left_->at(n), played(4000), 1e-9f) << n;
            ASSERT_EQ(rig.right_->at(n), rig.left_->at(n)) << n;
        }
    }
}

// Debian's General MIDI bank links all its stereo samples to sample 0: its first piano note
// must sound the same on both sides, not a gunshot on the left.
TEST(SoundfontOscillator, TheFluidGeneralMidiPianoPlaysTheSameOnBothSides) {
    const std::string path = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed (package fluid-soundfont-gm)";
    osc_rig rig(path, 64);
    rig.pitch_->hold(0, pitch_of_key(60));
    rig.gate_->hold(0, 0.5f);
    rig.start();
    rig.run(8192);
    ASSERT_TRUE(rig.osc_->has_zone());
    // Two silent outputs would also be equal, so the peak level is collected to show that the note
    // was really played.
    double level = 0.0;
    for (int n = 0; n < 8192; ++n) {
        ASSERT_EQ(rig.left_->at(n), rig.right_->at(n)) << n;
        level = std::max(level, static_cast<double>(std::fabs(rig.left_->at(n))));
    }
    EXPECT_GT(level, 0.01);  // it does sound
}

TEST(SoundfontOscillator, LoopPointsOutsideTheSampleAreCutBackIntoIt) {
    // A loop start past the end and a backwards loop both leave no usable loop after cutting, so
    // the sample plays once and stops at 100. In the first case 20..5000 becomes 20..100, and in
    // the last 10 - 500 falls before the sample and is moved up to its start; both keep looping.
    const struct {
        const char* what;
        uint32_t loop_start;
        uint32_t loop_end;
        int loop_start_offset;  // generator 2
        int stop_at;            // sample at which it ends, 0 = keeps looping
    } cases[] = {
        {"loop end past the end", 20, 5000, 0, 0},
        {"loop start past the end", 5000, 6000, 0, 100},
        {"loop backwards", 80, 30, 0, 100},
        {"loop start before the start", 10, 50, -500, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        osc_rig rig(one_instrument(
                        {zone{{set(Jzone::kSampleModes, 1),
                               set(Jzone::kLoopStartOffset, c.loop_start_offset), sample_id(0)}}},
                        {ramp_sample(100, 100, c.loop_start, c.loop_end)})
                        .build());
        rig.gate_->hold(0, 0.5f);
        rig.start();
        rig.run(1000);
        if (c.stop_at > 0) {
            EXPECT_EQ(rig.left_->states_after_start(), (std::vector<told>{{c.stop_at, ST_STOP}}));
            EXPECT_EQ(rig.left_->at(999), 0.0f);
        } else {
            EXPECT_TRUE(rig.osc_->playing());
            EXPECT_GE(rig.osc_->loop_start(), 0);
            EXPECT_LE(rig.osc_->loop_end(), rig.osc_->end());
            // After 1000 samples, ten times the sample's length, the position must still be inside
            // it.
            EXPECT_LT(rig.osc_->position(), rig.osc_->end());
        }
    }
}

TEST(SoundfontOscillator, HeadersPastTheSampleDataNeverReadOutsideIt) {
    sf2_file file = one_instrument({zone{{set(Jzone::kSampleModes, 1), sample_id(0)}}},
                                   {ramp_sample(100, 100, 10, 90)});
    riff_test::bytes built = file.build();
    // Sample header 0: start 0, end 100, loops 10/90 -> end and loop end far past the data.
    const std::string name = "Ramp";
    // The search takes the first match, so the sample's name must not occur earlier in the file,
    // for instance as an instrument name.
    const auto at = std::search(built.begin(), built.end(), name.begin(), name.end());
    ASSERT_NE(at, built.end());
    const size_t header = static_cast<size_t>(at - built.begin());
    // In an SF2 sample header the name takes 20 bytes, the end is at offset 24 and the loop end at
    // 32. The values are little-endian, so byte 3 is the highest: the end of 100 becomes
    // 0x70000064.
    for (size_t field : {24u, 32u}) {
        built[header + field + 3] = 0x70;
    }
    osc_rig rig(built);
    // 9 V is four octaves above 5 V, hence the factor 16. At that rate 4000 output samples advance
    // 64000 source samples and cross the loop end again and again.
    rig.pitch_->hold(0, 0.9f);  // 16 times the rate
    rig.gate_->hold(0, 0.5f);
    rig.start();
    rig.run(4000);
    // The sample data has 146 samples: the loop now ends there.
    EXPECT_EQ(rig.osc_->end(), 146);
    // The 146 are the ramp's 100 samples and 46 more stored behind it. Both end and loop end have
    // to be cut to this limit, since either could lead the position out of the data.
    EXPECT_EQ(rig.osc_->loop_end(), 146);
    EXPECT_TRUE(rig.osc_->playing());
}

TEST(SoundfontOscillator, WithoutABankItIsSilent) {
    osc_rig rig(one_instrument({zone{{sample_id(0)}}}, {ramp_sample(100, 100, 0, 0)}).build());
    // The bank is dropped before the start, so the unit never gets one. The gate still rises, and
    // neither output sound nor a run state may follow.
    rig.editor_.drop();
    rig.gate_->hold(0, 0.5f);
    rig.start();
    rig.run(256);
    EXPECT_EQ(rig.osc_->bank(), nullptr);
    EXPECT_EQ(rig.left_->at(100), 0.0f);
    EXPECT_TRUE(rig.left_->states_after_start().empty());
}

// Follows a selection change and a bank replacement through a running oscillator. In both cases
// the editor's state changes first and a posted notification then tells the unit, which acts on it
// in the next run.
TEST(SoundfontOscillator, PanelSelectionAndNewBankArriveAsNotifications) {
    sf2_file file;
    file.samples = {constant_sample("A", 2000, 1000), constant_sample("B", 2000, 2000)};
    file.instruments = {{"A", {zone{{set(Jzone::kSampleModes, 1), sample_id(0)}}}},
                        {"B", {zone{{set(Jzone::kSampleModes, 1), sample_id(1)}}}}};
    file.presets = {{"A", 0, 0, {zone{{instrument(0)}}}}, {"B", 1, 0, {zone{{instrument(1)}}}}};
    osc_rig rig(file.build());
    rig.gate_->hold(0, 0.5f);
    rig.start();
    rig.run(128);
    EXPECT_NEAR(rig.left_->at(100), played(1000), 1e-9f);
    // The panel chose program 1 while running: the bank changes on the next note.
    rig.editor_.set_selection(0, 0, 1);
    rig.osc_->post_ui_notify(soundfont_editor_link::kSelectionChanged, 0);
    rig.gate_->hold(300, 0.0f);
    rig.gate_->hold(400, 0.5f);
    rig.run(512);
    EXPECT_EQ(rig.editor_.bank()->channel(0).program, 1);
    EXPECT_NEAR(rig.left_->at(500), played(2000), 1e-9f);

    // Another file: the note stops and the unit takes the new bank.
    SoundfontBank* old_bank = rig.editor_.bank();
    ASSERT_EQ(
        rig.editor_.load(
            one_instrument({zone{{sample_id(0)}}}, {constant_sample("C", 3000, 3000)}).build()),
        0);
    rig.editor_.select(0, 0, 0);
    EXPECT_NE(rig.editor_.bank(), old_bank);
    rig.osc_->post_ui_notify(soundfont_editor_link::kBankReplaced, 0);
    rig.run(64);
    EXPECT_EQ(rig.osc_->bank(), rig.editor_.bank());
    EXPECT_FALSE(rig.osc_->playing());
    // One reference belongs to the editor and one to the unit. A higher count would mean a
    // reference that is never given back, a lower one that the unit plays a bank it does not hold.
    EXPECT_EQ(rig.editor_.bank()->reference_count(), 2);
    // The gate has been high since 400, so it must fall before the next rise can start a note.
    rig.gate_->hold(800, 0.0f);
    rig.gate_->hold(900, 0.5f);
    rig.run(512);
    EXPECT_NEAR(rig.left_->at(1000), played(3000), 1e-9f);
}

TEST(SoundfontOscillator, PatchAndBankPlugsSelectAndRestartTheNote) {
    sf2_file file;
    file.samples = {constant_sample("A", 4000, 1000), constant_sample("B", 4000, 2000),
                    constant_sample("C", 4000, 3000)};
    file.instruments = {{"A", {zone{{sample_id(0)}}}},
                        {"B", {zone{{sample_id(1)}}}},
                        {"C", {zone{{sample_id(2)}}}}};
    // The third preset is program 1 in bank 5, so it is reached only when both plugs have taken
    // effect. Its bank also differs from B's, which has the same program.
    file.presets = {{"A", 0, 0, {zone{{instrument(0)}}}},
                    {"B", 1, 0, {zone{{instrument(1)}}}},
                    {"C", 1, 5, {zone{{instrument(2)}}}}};
    osc_rig rig(file.build());
    auto* patch = rig.engine_.add<sf_test::enum_value_source>();
    auto* bank = rig.engine_.add<sf_test::enum_value_source>();
    rig.engine_.wire(patch, 0, rig.osc_, ug_osc_sf::kPatchPlug);
    rig.engine_.wire(bank, 0, rig.osc_, ug_osc_sf::kBankPlug);
    rig.gate_->hold(0, 0.5f);
    rig.start();
    rig.run(64);
    // The wired plugs announced 0 at the start: bank 0, program 0.
    EXPECT_NEAR(rig.left_->at(50), played(1000), 1e-9f);
    // The change falls inside the next run, which covers samples 64 to 191. The gate stays high
    // throughout, so the switch at 100 is a restart and not a new gate.
    patch->set(100, 1);
    rig.run(128);
    EXPECT_EQ(rig.editor_.bank()->channel(0).program, 1);
    EXPECT_NEAR(rig.left_->at(99), played(1000), 1e-9f);
    EXPECT_NEAR(rig.left_->at(100), played(2000), 1e-9f);  // restarted at once
    bank->set(200, 5);
    rig.run(128);
    EXPECT_EQ(rig.editor_.bank()->channel(0).bank, 5);
    EXPECT_NEAR(rig.left_->at(200), played(3000), 1e-9f);
    EXPECT_TRUE(rig.osc_->playing());
}

TEST(SoundfontOscillator, UnwiredBankAndPatchKeepThePanelsChoice) {
    sf2_file file;
    file.samples = {constant_sample("A", 400, 1000), constant_sample("B", 400, 2000)};
    file.instruments = {{"A", {zone{{sample_id(0)}}}}, {"B", {zone{{sample_id(1)}}}}};
    file.presets = {{"A", 0, 0, {zone{{instrument(0)}}}}, {"B", 1, 0, {zone{{instrument(1)}}}}};
    osc_rig rig(file.build());
    // Chosen before the start, so this is the state that the plugs' default values must not
    // overwrite.
    rig.editor_.select(0, 0, 1);
    // The document's stored "0" reaches both plugs through parameters, as in a built engine.
    auto* holder = rig.engine_.add<sf_test::enum_value_source>();
    for (int plug : {ug_osc_sf::kBankPlug, ug_osc_sf::kPatchPlug}) {
        UPlug* input = rig.osc_->get_plug(plug);
        // The holder owns the parameter plug, and add_plug returns a plain pointer for connecting
        // it.
        UPlug* parameter = holder->add_plug(std::make_unique<UParameter>(holder, input, "0"));
        ASSERT_NE(ug_base::connect_plugs(parameter, input), nullptr);
        // This is the difference the oscillator relies on: the plug is connected, yet a parameter
        // does not count as a real source. Taking its 0 as a choice would bring back program 0 and
        // play 1000 instead of 2000.
        EXPECT_FALSE(input->HasRealSource());
    }
    rig.gate_->hold(0, 0.5f);
    rig.start();
    rig.run(64);
    EXPECT_EQ(rig.editor_.bank()->channel(0).program, 1);
    EXPECT_NEAR(rig.left_->at(50), played(2000), 1e-9f);
}

}  // namespace
