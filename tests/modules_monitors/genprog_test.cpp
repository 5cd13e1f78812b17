// The patch evolver's units in a running engine: the trigger's test notes at exact samples, the
// spectrogram of known sines written into arrays the test holds (as the document would), the
// hand-shake that starts each new clone measurement, Compare mode, and the missing trigger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/test_units.h"
#include "modules/control/monitors/ug_genprog.h"
#include "modules/control/monitors/ug_genprog_trigger.h"
#include "modules/scripted_source.h"
#include "modules_monitors/monitors_test_rig.h"

namespace {

using monitors_test::message_host;
using monitors_test::msg;
using monitors_test::tone_synth;
using monitors_test::voice_engine;

constexpr double kRate = 44100.0;
constexpr int kBands = ug_genprog::kBands;
constexpr int kFrames = ug_genprog::kFrames;
// With a 64-sample engine block the clone's note follows the reference's last frame (at
// 100 x 512 samples) at the end of that block: the trigger has already run it.
constexpr sample_time kCloneNoteOn = 51264;
constexpr sample_time kCloneMeasured = kCloneNoteOn + 100 * 512;

const uint32_t kTestNoteOn = msg(0x90, 38, 100);
const uint32_t kTestNoteOff = msg(0x80, 38, 65);

// The band of an FFT bin at 44.1 kHz, worked out here on its own.
int expected_band(int bin) {
    const double f = bin * kRate / 1024.0;
    if (f <= 0.5) {
        return -1;
    }
    const double b = 256.0 * std::log2(f / 40.0) / std::log2(kRate / 2.0 / 40.0);
    return b < 0.0 ? -1 : static_cast<int>(b);
}

double level_of(double power) {
    const double amplitude = std::max(std::sqrt(power), 1e-11);
    return std::max(0.0, (10.0 * std::log10(16.0 * amplitude) + 40.0) * 0.025);
}

// A Hann-windowed sine of amplitude a sitting on bin k puts a^2/16 into bin k and a^2/64 into
// each neighbour (after the 1/1024 scaling); everything else is empty. Bands are filled from
// the bins with the sharing rule.
std::vector<double> expected_row(int bin, double amplitude) {
    std::vector<double> bin_power(512, 0.0);
    bin_power[static_cast<size_t>(bin)] = amplitude * amplitude / 16.0;
    bin_power[static_cast<size_t>(bin - 1)] = amplitude * amplitude / 64.0;
    bin_power[static_cast<size_t>(bin + 1)] = amplitude * amplitude / 64.0;
    std::vector<double> band_power(kBands, 0.0);
    int last = -1;
    for (int k = 0; k < 512; ++k) {
        const int b = expected_band(k);
        if (b < 0) {
            continue;
        }
        if (b > last) {
            for (int i = last + 1; i <= b; ++i) {
                band_power[static_cast<size_t>(i)] = bin_power[static_cast<size_t>(k)] / (b - last);
            }
            last = b;
        } else {
            band_power[static_cast<size_t>(last)] += bin_power[static_cast<size_t>(k)];
        }
    }
    std::vector<double> levels(kBands);
    for (int b = 0; b < kBands; ++b) {
        levels[static_cast<size_t>(b)] = level_of(band_power[static_cast<size_t>(b)]);
    }
    return levels;
}

// Trigger -> two tone instruments -> GenProg, with the document's two arrays.
struct evolver_rig {
    voice_engine engine;
    engine_test::test_module_link module;
    ug_genprog_trigger* trigger = engine.add<ug_genprog_trigger>();
    tone_synth* original = engine.add<tone_synth>();
    tone_synth* clone = engine.add<tone_synth>();
    ug_genprog* genprog = engine.add<ug_genprog>();
    std::vector<float> arrays = std::vector<float>(2 * ug_genprog::kFrameFloats, 7.0f);

    explicit evolver_rig(const char* mode = "0") {
        module.title_ = "GenProg";
        genprog->set_module(&module);
        genprog->set_frames(frames(), original_frames());
        original->bin_ = 100;
        original->amplitude_ = 0.25f;
        clone->bin_ = 200;
        clone->amplitude_ = 0.125f;
        voice_engine::wire(trigger, ug_genprog_trigger::kOriginalOutPlug, original, 0);
        voice_engine::wire(trigger, ug_genprog_trigger::kCloneOutPlug, clone, 0);
        voice_engine::wire(original, 1, genprog, ug_genprog::kOriginalPlug);
        voice_engine::wire(clone, 1, genprog, ug_genprog::kClonePlug);
        genprog->get_plug(ug_genprog::kModePlug)->SetValueFromText(mode);
    }
    float* frames() { return arrays.data(); }
    float* original_frames() { return arrays.data() + ug_genprog::kFrameFloats; }
    float frame(const float* array, int index, int band) const {
        return array[static_cast<size_t>(index * kBands + band)];
    }
    // Runs until the clock has reached `time`.
    void run_to(sample_time time) { engine.run(time - engine.clock()); }
};

void expect_row(const float* row, const std::vector<double>& expected) {
    for (int b = 0; b < kBands; ++b) {
        EXPECT_NEAR(row[b], expected[static_cast<size_t>(b)], 2e-4) << "band " << b;
    }
}

TEST(GenProg, TriggerPlaysTheTestNoteIntoEachInstrumentAtExactSamples) {
    evolver_rig rig;
    rig.engine.start();
    EXPECT_EQ(rig.genprog->trigger(), rig.trigger);
    rig.run_to(80000);
    const std::vector<std::pair<sample_time, uint32_t>> to_original = {{0, kTestNoteOn},
                                                                       {10000, kTestNoteOff}};
    EXPECT_EQ(rig.original->received_, to_original);
    const std::vector<std::pair<sample_time, uint32_t>> to_clone = {
        {kCloneNoteOn, kTestNoteOn}, {kCloneNoteOn + 10000, kTestNoteOff}};
    EXPECT_EQ(rig.clone->received_, to_clone);
    EXPECT_EQ(rig.genprog->note_on_time(), kCloneNoteOn);
    EXPECT_FALSE(rig.genprog->measuring_original());
}

TEST(GenProg, BandsAreLogarithmicFrom40HzToHalfTheSampleRate) {
    evolver_rig rig;
    rig.engine.start();
    const std::pair<int, int> fixed_points[] = {{0, -1},    {1, 2},     {2, 31},    {3, 47},
                                                {100, 189}, {101, 190}, {200, 217}, {511, 255}};
    for (const auto& [bin, band] : fixed_points) {
        EXPECT_EQ(rig.genprog->band_of_bin(bin), band) << "bin " << bin;
    }
    for (int k = 0; k < 512; ++k) {
        EXPECT_EQ(rig.genprog->band_of_bin(k), expected_band(k)) << "bin " << k;
    }
}

TEST(GenProg, SpectrogramOfKnownSinesGoesIntoTheDocumentsArrays) {
    evolver_rig rig;
    rig.engine.start();
    rig.run_to(kCloneMeasured + 64);
    EXPECT_EQ(rig.genprog->measurements(), 2);
    EXPECT_TRUE(rig.genprog->done());
    // Frames 1 to 18 see 1024 samples of the held note (the note lasts 10000 samples).
    const std::vector<double> original_expected = expected_row(100, 0.25);
    const std::vector<double> clone_expected = expected_row(200, 0.125);
    // The tone's two bands, as numbers: bins 99 and 100 share band 189, bin 101 is in 190.
    EXPECT_NEAR(original_expected[189], 1.01212, 1e-4);
    EXPECT_NEAR(original_expected[190], 0.92474, 1e-4);
    EXPECT_NEAR(clone_expected[217], 0.93686, 1e-4);
    for (int f : {1, 9, 18}) {
        SCOPED_TRACE(f);
        expect_row(rig.original_frames() + f * kBands, original_expected);
        expect_row(rig.frames() + f * kBands, clone_expected);
    }
    // Once the window has passed the note's end the instruments are silent: level 0 exactly.
    for (int f = 22; f < kFrames; ++f) {
        for (int b = 0; b < kBands; ++b) {
            ASSERT_EQ(rig.frame(rig.original_frames(), f, b), 0.0f) << f << " " << b;
            ASSERT_EQ(rig.frame(rig.frames(), f, b), 0.0f) << f << " " << b;
        }
    }
    // One refresh at the end of each measurement.
    EXPECT_EQ(rig.module.refresh_requests_, 2);
}

TEST(GenProg, ALowBinThatFirstReachesSeveralBandsSharesItsPower) {
    evolver_rig rig;
    rig.original->bin_ = 2;
    rig.original->amplitude_ = 0.5f;
    rig.engine.start();
    rig.run_to(kCloneNoteOn);
    const std::vector<double> expected = expected_row(2, 0.5);
    // Bin 1 (a^2/64) over bands 0-2, bin 2 (a^2/16) over 3-31, bin 3 (a^2/64) over 32-47.
    EXPECT_NEAR(expected[0], level_of(0.25 / 64.0 / 3.0), 1e-12);
    EXPECT_NEAR(expected[3], level_of(0.25 / 16.0 / 29.0), 1e-12);
    EXPECT_NEAR(expected[40], level_of(0.25 / 64.0 / 16.0), 1e-12);
    expect_row(rig.original_frames() + 5 * kBands, expected);
}

TEST(GenProg, ACloneAnsweringWithSilenceGivesLevelZeroEverywhere) {
    evolver_rig rig;
    rig.clone->amplitude_ = 0.0f;
    rig.engine.start();
    rig.run_to(kCloneMeasured + 64);
    ASSERT_EQ(rig.genprog->measurements(), 2);
    for (int i = 0; i < ug_genprog::kFrameFloats; ++i) {
        ASSERT_EQ(rig.frames()[i], 0.0f) << i;
    }
}

TEST(GenProg, ProgramModeWaitsForTheNextCandidateThenForSilence) {
    evolver_rig rig;
    rig.engine.start();
    rig.run_to(kCloneMeasured + 30016);
    // No notification: no new measurement, however long the clone has been silent.
    EXPECT_TRUE(rig.genprog->done());
    EXPECT_EQ(rig.clone->received_.size(), 2u);
    // The document has loaded the next candidate.
    const sample_time notified = rig.engine.clock();
    rig.genprog->post_ui_notify(ug_genprog::kCandidateLoaded, 0);
    rig.engine.run(64);
    EXPECT_FALSE(rig.genprog->done());
    // 100 silent samples from the notification end in its second block; the note follows then.
    rig.engine.run(64 * 4);
    ASSERT_EQ(rig.clone->received_.size(), 3u);
    EXPECT_EQ(rig.clone->received_[2], std::make_pair(notified + 128, kTestNoteOn));
    EXPECT_EQ(rig.genprog->note_on_time(), notified + 128);
    EXPECT_FALSE(rig.engine.master().StopRequested());
}

TEST(GenProg, ANewCloneMeasurementNeeds100QuietSamplesAfterTheNotification) {
    voice_engine engine;
    auto* trigger = engine.add<ug_genprog_trigger>();
    auto* clone_notes = engine.add<tone_synth>();
    auto* clone_sound = engine.add<module_test::scripted_source>();
    auto* genprog = engine.add<ug_genprog>();
    voice_engine::wire(trigger, ug_genprog_trigger::kCloneOutPlug, clone_notes, 0);
    voice_engine::wire(clone_sound, 0, genprog, ug_genprog::kClonePlug);
    genprog->get_plug(ug_genprog::kModePlug)->SetValueFromText("0");
    constexpr sample_time kQuietFrom = 120037;
    clone_sound->stream(0, [](sample_time) { return 0.1f; });
    // Below the threshold counts as quiet.
    clone_sound->hold(kQuietFrom, 5e-7f);
    engine.start();
    engine.run(110016);
    ASSERT_TRUE(genprog->done());
    genprog->post_ui_notify(ug_genprog::kCandidateLoaded, 0);
    engine.run(kQuietFrom + 99 - engine.clock());
    EXPECT_EQ(clone_notes->received_.size(), 2u);
    engine.run(200);
    ASSERT_EQ(clone_notes->received_.size(), 3u);
    // The 100th quiet sample (120136) lies in the block that ends at 120192.
    EXPECT_EQ(clone_notes->received_[2], std::make_pair(sample_time{120192}, kTestNoteOn));
}

TEST(GenProg, CompareModeStopsTheEngineAfterTheFirstCloneMeasurement) {
    evolver_rig rig("1");
    rig.engine.start();
    rig.run_to(kCloneMeasured);
    EXPECT_FALSE(rig.engine.master().StopRequested());
    rig.engine.run(64);
    EXPECT_TRUE(rig.engine.master().StopRequested());
    EXPECT_EQ(rig.genprog->measurements(), 2);
    // The end of the clone's measurement asks twice; the queue holds the module once.
    EXPECT_EQ(rig.module.refresh_requests_, 3);
    EXPECT_FALSE(rig.engine.master().Process(64));
    EXPECT_EQ(rig.clone->received_.size(), 2u);
    expect_row(rig.frames() + 10 * kBands, expected_row(200, 0.125));
}

TEST(GenProg, WithoutATriggerTellsTheUserAndStopsTheEngineWithoutMeasuring) {
    message_host host;
    voice_engine engine(64, &host);
    engine_test::test_module_link module;
    module.title_ = "GenProg";
    auto* original = engine.add<tone_synth>();
    auto* genprog = engine.add<ug_genprog>();
    genprog->set_module(&module);
    std::vector<float> arrays(2 * ug_genprog::kFrameFloats, 7.0f);
    genprog->set_frames(arrays.data(), arrays.data() + ug_genprog::kFrameFloats);
    voice_engine::wire(original, 1, genprog, ug_genprog::kOriginalPlug);
    engine.start();
    EXPECT_EQ(genprog->trigger(), nullptr);
    EXPECT_TRUE(engine.master().StopRequested());
    EXPECT_FALSE(engine.master().Process(64));
    engine.master().Idle();
    const std::vector<std::string> shown = {
        "GenProg : You need a 'GenProg Trigger unit' to trigger the two synths"};
    EXPECT_EQ(host.shown_, shown);
    EXPECT_EQ(genprog->measurements(), 0);
    EXPECT_TRUE(std::all_of(arrays.begin(), arrays.end(), [](float v) { return v == 7.0f; }));
}

}  // namespace
