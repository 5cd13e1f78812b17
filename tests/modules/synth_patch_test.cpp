// The synth patch of the engine benchmark (bench/synth_patch.h) really plays: its first note has
// the pitch of its MIDI note and the level that the oscillator's table, the ladder's response at
// the sustained cutoff and the VCA's gain give; the dense sequence stays finite and audible; and
// once the notes stop every voice is suspended and the output is exactly silent, which is what
// the silent-patch benchmark measures.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "bench/synth_patch.h"
#include "engine/lookup_table.h"
#include "engine/voice.h"
#include "modules/signal/filters/ug_filter_biquad.h"
#include "modules/signal/generators/band_limited_wavetables.h"
#include "modules/signal/math/level_curve_tables.h"
#include "modules/signal_analysis.h"

namespace {

using module_test::cents_between;
using module_test::decibels;
using module_test::tone_amplitude;
using synth_bench::synth_patch;

constexpr double kRate = synth_bench::kSampleRate;
constexpr float kSustain = synth_bench::kSustainVolts * 0.1f;
constexpr float kResonance = synth_bench::kResonanceVolts * 0.1f;

double note_hz(int note) {
    return 440.0 * std::exp2((note - 69) / 12.0);
}

// Renders whole host blocks until at least `samples` samples are out; returns all of them.
std::vector<float> render(synth_patch& patch, size_t samples) {
    std::vector<float> out;
    out.reserve(samples + static_cast<size_t>(patch.host_block()));
    while (out.size() < samples) {
        patch.render_block();
        out.insert(out.end(), patch.output(), patch.output() + patch.host_block());
    }
    return out;
}

// The frequency of the strongest tone within half a semitone of `around_hz`: the windowed
// amplitude scanned in cents, the peak placed by a parabola through its neighbours. (The
// resonant ladder rings at its cutoff, so zero crossings do not count cycles here.)
double peak_frequency(const std::vector<float>& x, size_t from, size_t count, double around_hz) {
    auto amplitude_at = [&](double cents) {
        return tone_amplitude(x, from, count, around_hz * std::exp2(cents / 1200.0), kRate);
    };
    int best = -50;
    for (int c = -50; c <= 50; ++c) {
        if (amplitude_at(c) > amplitude_at(best)) {
            best = c;
        }
    }
    const double left = amplitude_at(best - 1);
    const double middle = amplitude_at(best);
    const double right = amplitude_at(best + 1);
    const double offset = 0.5 * (left - right) / (left - 2.0 * middle + right);
    return around_hz * std::exp2((best + offset) / 1200.0);
}

// Amplitude of the first harmonic of one cycle of a wave table (512 points).
double table_fundamental(const float* table) {
    std::complex<double> sum = 0.0;
    for (int i = 0; i < kWavetablePoints; ++i) {
        sum += static_cast<double>(table[i]) *
               std::polar(1.0, -2.0 * std::numbers::pi * i / kWavetablePoints);
    }
    return 2.0 * std::abs(sum) / kWavetablePoints;
}

// The table the oscillator plays a phase increment from (the smoothed saw set).
const Uwavetable& saw_table_for(uint32_t increment) {
    const WaveSet& set = oscillator_wave_set(OscillatorWaveSet::smoothed_saw);
    size_t index = set.size() - 1;
    while (index > 0 && increment < next_richer_limit_of(*set[index])) {
        --index;
    }
    return *set[index];
}

// |H| of the ladder's linear part at hz, for stage coefficients k, p and the feedback:
// each stage p (1 + z^-1) / (1 + k z^-1), the loop closed through one sample of delay.
double ladder_gain(double hz, float k, float p, float feedback) {
    const std::complex<double> z_1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
    const std::complex<double> stage =
        static_cast<double>(p) * (1.0 + z_1) / (1.0 + static_cast<double>(k) * z_1);
    const std::complex<double> four = stage * stage * stage * stage;
    return std::abs(four / (1.0 + static_cast<double>(feedback) * z_1 * four));
}

// The first note plays alone from sample 0; attack (0 V) and decay (5 V) are over by sample
// 4700, so this window hears the sustained note with a static cutoff and gain.
constexpr size_t kWindowStart = 5120;
constexpr size_t kWindow = 4096;
static_assert(kWindowStart + kWindow < synth_bench::kChordStart - synth_bench::kSecond / 100);

TEST(SynthPatch, FirstNotePlaysAtItsPitchAndAtTheLevelOfItsChain) {
    synth_patch patch(512);
    const std::vector<float> out = render(patch, kWindowStart + kWindow);
    ASSERT_EQ(patch.held_voices(), 1);

    const double hz = note_hz(synth_bench::kFirstNote);
    const double measured = peak_frequency(out, kWindowStart, kWindow, hz);
    EXPECT_NEAR(cents_between(measured, hz), 0.0, 0.05) << measured << " Hz";

    // Expected fundamental: the played table's first harmonic, through the ladder at the
    // sustained cutoff (the envelope's 7 V on "Pitch", read from the same tables) and the
    // VCA's exponential gain of 7 V.
    const uint32_t increment = static_cast<uint32_t>(std::llround(hz / kRate * 4294967296.0));
    const double source = table_fundamental(saw_table_for(increment).data());
    ULookup scale;
    ULookup kp;
    ug_filter_biquad::fill_tables(scale, kp, static_cast<float>(kRate));
    const float k = kp.Interpolate(kSustain);
    const float p = (k + 1.0f) * 0.5f;
    const float feedback = kResonance * scale.Interpolate(kSustain);
    const double expected = source * ladder_gain(hz, k, p, feedback) * truncated_exp_gain(kSustain);
    const double amplitude = tone_amplitude(out, kWindowStart, kWindow, hz, kRate);
    EXPECT_NEAR(decibels(amplitude / expected), 0.0, 0.25)
        << "amplitude " << amplitude << " expected " << expected;
    // A real note's level (about -26 dB below full scale), not a trickle.
    EXPECT_GT(amplitude, 0.03);
}

// Host blocks of 441 samples cut the engine into blocks of 63 instead of 128. The oscillator
// moves to the note's wave table only at the end of its first engine block (it is still in
// the table fade it starts when it opens), so the first few hundred samples differ slightly;
// after that the note is the same to the bit.
TEST(SynthPatch, FirstNoteIsTheSameWithHostBlocksOf441) {
    synth_patch at_512(512);
    synth_patch at_441(441);
    const size_t length = synth_bench::kChordStart;
    const std::vector<float> a = render(at_512, length);
    const std::vector<float> b = render(at_441, length);
    double largest = 0.0;
    for (size_t i = 0; i < 1024; ++i) {
        largest = std::max(largest, std::fabs(static_cast<double>(a[i]) - b[i]));
    }
    EXPECT_LT(largest, 1e-3);
    size_t differing = 0;
    for (size_t i = 1024; i < length; ++i) {
        differing += a[i] != b[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
}

TEST(SynthPatch, DenseSequenceStaysFiniteAndAudibleWithManyVoices) {
    synth_patch patch(512);
    const size_t half_second = static_cast<size_t>(synth_bench::kSecond / 2);
    std::vector<float> out;
    int most_running = 0;
    int most_held = 0;
    // One whole period and the start of the next.
    while (out.size() < static_cast<size_t>(synth_bench::kPeriod + synth_bench::kSecond)) {
        patch.render_block();
        out.insert(out.end(), patch.output(), patch.output() + patch.host_block());
        most_running = std::max(most_running, patch.running_voices());
        most_held = std::max(most_held, patch.held_voices());
    }
    size_t non_finite = 0;
    float peak = 0.0f;
    for (float x : out) {
        non_finite += std::isfinite(x) ? 0 : 1;
        peak = std::max(peak, std::fabs(x));
    }
    EXPECT_EQ(non_finite, 0u);
    // The chords peak near 17 V; a ladder that ran away would go far beyond 30 V.
    EXPECT_LT(peak, 3.0f);
    EXPECT_GT(peak, 0.5f);

    for (size_t from = 0; from + half_second <= out.size(); from += half_second) {
        double sum = 0.0;
        for (size_t i = from; i < from + half_second; ++i) {
            sum += static_cast<double>(out[i]) * out[i];
        }
        EXPECT_GT(std::sqrt(sum / static_cast<double>(half_second)), 0.03)
            << "half second from sample " << from;
    }
    // An 8-note chord under a melody note holds 9 voices; at a chord change the released chord
    // still sounds beside the new one.
    EXPECT_EQ(most_held, 9);
    EXPECT_GE(most_running, 14);
}

TEST(SynthPatch, AfterTheLastNoteEveryVoiceIsSuspendedAndTheOutputIsSilent) {
    synth_patch patch(512, synth_bench::kSecond);
    render(patch, static_cast<size_t>(2 * synth_bench::kSecond));
    EXPECT_EQ(patch.running_voices(), 0);
    for (int v = 0; v < patch.synth().voice_count(); ++v) {
        EXPECT_TRUE(patch.synth().voice_at(v)->is_suspended()) << "voice " << v;
    }
    size_t per_voice_units = 0;
    for (ug_base* u = patch.master().FirstActiveUnit(); u; u = u->active_next()) {
        per_voice_units += u->is_polyphonic() ? 1 : 0;
    }
    EXPECT_EQ(per_voice_units, 0u);
    patch.render_block();
    for (int i = 0; i < patch.host_block(); ++i) {
        ASSERT_EQ(patch.output()[i], 0.0f) << "sample " << i;
    }
}

}  // namespace
