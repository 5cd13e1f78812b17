// "Oscillator" on a running engine, measured on its output: frequency at pitch voltages to a
// fraction of a cent, band limit, levels of every waveform, pulse width, table switching with
// its crossfade, hard sync with and without the sync crossfade, phase modulation, and the noise
// generators; plus its pin table and the pitch conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "engine/lookup_table.h"
#include "modules/scripted_source.h"
#include "modules/signal/generators/band_limited_wavetables.h"
#include "modules/signal/generators/osc_pitch_table.h"
#include "modules/signal/generators/oscillator_reference.h"
#include "modules/signal/generators/ug_oscillator2.h"
#include "modules/signal_analysis.h"
#include "tests/engine/pin_table.h"

namespace {

using module_test::cents_between;
using module_test::decibels;
using module_test::frequency_by_zero_crossings;
using module_test::magnitude_spectrum;
using module_test::module_engine;
using module_test::sample_sink;
using module_test::scripted_source;
using module_test::tone_amplitude;
using Osc = ug_oscillator2;

constexpr double kRate = 44100.0;
// Phases and increments here are fractions of a cycle held in 32 bits, so a frequency is increment
// x rate / 2^32. At 44.1 kHz, 440 Hz is an increment of about 42,852,281, and a phase that
// overflows simply wraps into the next cycle.
constexpr double kTwoPow32 = 4294967296.0;
// The oscillator opens before its pitch source has written a sample, and its settings arrive as
// the engine's first announcements: by then every table crossfade that these start is over.
constexpr size_t kSettled = 128;

// 1 V per octave, 5 V = 440 Hz, in sample units (1.0 = 10 V).
double expected_hz(float pitch) {
    // A pitch of 0.3 is 3 V, two octaves below the 5 V reference, so the result is 440 x 2^-2 =
    // 110 Hz.
    return 440.0 * std::exp2(10.0 * static_cast<double>(pitch) - 5.0);
}
float pitch_for_hz(double hz) {
    // The result is rounded to single precision, so the oscillator plays a frequency slightly off
    // `hz`. A test that needs the frequency really played passes the rounded pitch back through
    // expected_hz.
    return static_cast<float>((std::log2(hz / 440.0) + 5.0) / 10.0);
}

// An oscillator with a static pitch and waveform; every other input at its pin default unless
// the test wired or set it first (call finish() after that).
struct osc_rig {
    // The rig holds a reference and plain pointers, so it can go out of scope while the engine
    // runs on, but the engine must outlive it. Members are initialised in declaration order and
    // `out` is made from `osc`, so these three must keep their order.
    module_engine& engine;
    Osc* osc;
    sample_sink* out;

    osc_rig(module_engine& e, float pitch, int waveform)
        : engine(e), osc(e.add<Osc>()), out(e.sink_of(osc, Osc::kAudioOutPlug)) {
        // The constant source takes volts while `pitch` is in sample units, hence the factor of
        // ten: 0.5 becomes 5 V.
        module_engine::wire(e.constant(pitch * 10.0f), 0, osc, Osc::kPitchPlug);
        module_engine::set_value(osc, Osc::kWaveformPlug, std::to_string(waveform));
    }
    void set(int plug, const std::string& text) { module_engine::set_value(osc, plug, text); }
    void feed(int plug, scripted_source* source) { module_engine::wire(source, 0, osc, plug); }
    void finish() { module_engine::apply_defaults(osc); }
};

// Renders `samples` of one oscillator alone.
std::vector<float> render(float pitch, int waveform, size_t samples, bool smooth = true,
                          const std::string& pulse_width = "0") {
    // A fresh engine for each call starts the phase and the shared noise generator from the same
    // state. Two calls with the same arguments can therefore be compared sample by sample, as the
    // pulse width clamp and the pink noise tests do.
    module_engine e;
    osc_rig rig(e, pitch, waveform);
    rig.set(Osc::kSmoothPeaksPlug, smooth ? "1" : "0");
    // The pin's own default is 5 V, which gives a pulse that is high for a quarter of the cycle.
    // The default of "0" in this helper gives the symmetric pulse instead.
    rig.set(Osc::kPulseWidthPlug, pulse_width);
    rig.finish();
    e.start();
    e.run(static_cast<int>(samples));
    return rig.out->span(0, samples);
}

// --- pins ---

TEST(OscillatorPins, DescribesItsTenPinsInOrder) {
    // The rows stand in plug index order. The other tests address plugs by index constants, so a
    // pin added or moved in the middle shifts the ones after it.
    const pin_test::pin_row expected[] = {
        {"Pitch", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0", 0x1, "1 Volt per Octave, 5V = Middle A"},
        {"Pulse Width", DR_IN, DT_AUDIO, "5", "", 0x1,
         "Width of rectangular pulse. -10 to 10 Volts = 0 to 100%"},
        {"Waveform", DR_IN, DT_ENUM, "1", "Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise",
         0x1, "Selects different wave shapes"},
        {"Audio Out", DR_OUT, DT_AUDIO, "0", "", 0, ""},
        {"Sync", DR_IN, DT_AUDIO, "0", "100, 0, 5, -5", 0x1,
         "Syncs this Oscillator to an external signal, usually another oscillator to produce a "
         "gnarly sound."},
        {"Phase Mod", DR_IN, DT_AUDIO, "0", "100, 0, 10, 0", 0x1,
         "Varies the phase (-5 to +5 Volts), used for yamaha style frequency modulation.  Don't "
         "work on Pulse waveform."},
        {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
         "Switches between 1 Volt per Octave or 1 Volt per kHz response."},
        {"PM Depth", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0", 0x1,
         "Varies the phase modulation depth (0 to 10 Volts)"},
        {"Smooth Peaks (Gibbs Effect)", DR_PARAMETER, DT_BOOL, "1", "", 0,
         "Improves the Wave Appearance by rolling off upper harmonics, reduces wave 'brightness' "
         "though."},
        {"Sync X-Fade (Anti Alias)", DR_PARAMETER, DT_BOOL, "1", "", 0,
         "Reduces Alias noise when Syncing at Audio rates. Can be disabled to provide precise "
         "note-on phase sync (usefull for phase modulation patches)"},
    };
    // The pin list is asked of a bare unit that was never added to an engine or opened, so
    // describing the pins must not depend on either.
    Osc osc;
    std::vector<InterfaceObject> pins;
    osc.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
    EXPECT_EQ(osc.unit_class_name(), "ug_oscillator2");
}

// --- pitch ---

class OscPitchTableTest : public ::testing::Test {
protected:
    void SetUp() override { fill_osc_pitch_table(table_, kRate); }
    // Entries are read as unsigned so that the shifts in the tests below are plain factors of two
    // per octave, with no sign bit involved.
    uint32_t entry(int i) const { return static_cast<uint32_t>(table_.GetValue(i)); }
    uint32_t octave(float pitch) const { return octave_pitch_to_increment(table_.data(), pitch); }
    ULookup_Integer table_;
};

TEST_F(OscPitchTableTest, EntriesAreTheIncrementsFromEightToNineVolts) {
    ASSERT_EQ(table_.size(), kOscPitchTableSize);
    EXPECT_TRUE(table_.is_filled());
    // The table spans one octave in 512 steps, and other octaves are reached by shifting. Entry 0
    // stands for 8 V, 440 x 2^3 = 3520 Hz, an increment of about 342,818,251; entry 512 is 9 V,
    // twice that frequency.
    const double hz_of_entry_0 = entry(0) * kRate / kTwoPow32;
    const double hz_of_entry_512 = entry(512) * kRate / kTwoPow32;
    EXPECT_LT(std::fabs(cents_between(hz_of_entry_0, 3520.0)), 0.001);
    EXPECT_LT(std::fabs(cents_between(hz_of_entry_512, 7040.0)), 0.001);
    // The two checks above pin down the ends of the octave. This one catches a repeated or
    // misplaced entry between them, which would make the pitch stall or step backwards.
    for (int i = 1; i < kOscPitchTableSize; ++i) {
        ASSERT_GT(entry(i), entry(i - 1)) << i;
    }
}

TEST_F(OscPitchTableTest, OneVoltPerOctaveEdgeCases) {
    EXPECT_EQ(octave(0.8f), entry(0));  // 8 V
    // 5 V lies three octaves below the table's 8 V, so the increment is entry 0 divided by 2^3,
    // with the bits shifted out dropped and not rounded.
    EXPECT_EQ(octave(0.5f), entry(0) >> 3);
    EXPECT_EQ(octave(0.9f), entry(0) << 1);
    // -23 V is 31 octaves below the table, the longest right shift that C++ defines for a 32-bit
    // value. Anything lower has to give 0 without reaching the shift.
    EXPECT_EQ(octave(-2.31f), 0u);  // below -23 V
    EXPECT_EQ(octave(-1000.0f), 0u);
    // NaN fails every ordered comparison, and converting it to an integer is undefined, so it
    // needs a result of its own. Here that is 0, whereas the 1 V per kHz conversion answers NaN
    // with half the sample rate.
    EXPECT_EQ(octave(std::nanf("")), 0u);
    EXPECT_EQ(octave(1.65f), 0xFFFFFFFFu);  // does not fit in 32 bits
    EXPECT_EQ(octave(1.8f), 0xFFFFFFFFu);   // more than 8 octaves above the table
    EXPECT_EQ(octave(std::numeric_limits<float>::infinity()), 0xFFFFFFFFu);
}

TEST_F(OscPitchTableTest, FollowsOneVoltPerOctaveWithinTwoThousandthsOfACent) {
    // Up to the pitch whose increment no longer fits in 32 bits (44.1 kHz, 11.6 V).
    for (float pitch = 0.0f; pitch < 1.16f; pitch += 0.00731f) {
        // The tolerance follows from whole-number increments. At 0 V the increment is about
        // 1,339,134, so losing one unit there is already 0.0013 cent. The pitch step of 0.00731 is
        // about 37.4 table entries, so the points fall at changing places between entries.
        const double hz = octave(pitch) * kRate / kTwoPow32;
        ASSERT_LT(std::fabs(cents_between(hz, expected_hz(pitch))), 0.002) << pitch;
    }
}

TEST(OscPitch, OneVoltPerKhz) {
    // Rounds to the nearest whole increment, which is what the conversion under test must do for
    // the exact comparisons below to hold.
    const auto increment_of = [](double hz) {
        return static_cast<uint32_t>(hz * kTwoPow32 / kRate + 0.5);
    };
    // The expected value uses the float 0.1f widened to double, not a plain 1000 Hz. 0.1f is
    // slightly above 0.1, which is enough to matter here: it gives 97,391,550, while exactly 1000
    // Hz would give 97,391,549.
    EXPECT_EQ(khz_pitch_to_increment(0.1f, kRate), increment_of(0.1f * 10000.0));
    EXPECT_EQ(khz_pitch_to_increment(1.0f, kRate), increment_of(10000.0));
    EXPECT_EQ(khz_pitch_to_increment(3.0f, kRate), 0x80000000u);  // clamped to SR/2
    EXPECT_EQ(khz_pitch_to_increment(std::nanf(""), kRate), 0x80000000u);
    // A negative voltage would mean a negative frequency; the result stops at 0, where the phase
    // stands still.
    EXPECT_EQ(khz_pitch_to_increment(-0.1f, kRate), 0u);
}

TEST(OscPitch, TheSharedTableIsKeyedByTheSampleRate) {
    module_engine e(64, 48000.0);
    osc_rig rig(e, 0.5f, Osc::kSine);
    rig.finish();
    e.start();
    e.run(64);
    // The test does not fill this table itself, so finding it filled under the key 48000 shows
    // that the oscillator did so while starting or running.
    ULookup_Integer* shared = e.registry().get_lookup_table_int(kOscPitchTableName, 48000);
    ASSERT_TRUE(shared->is_filled());
    ULookup_Integer at_48k;
    fill_osc_pitch_table(at_48k, 48000.0);
    for (int i = 0; i < kOscPitchTableSize; ++i) {
        ASSERT_EQ(shared->GetValue(i), at_48k.GetValue(i)) << i;
    }
    // 5 V is three octaves under entry 0. At 48 kHz that entry is about 314,964,268, so the
    // increment is 39,370,533, against about 42,852,281 at 44.1 kHz. A table filled for the wrong
    // rate would show up here.
    EXPECT_EQ(rig.osc->increment(), static_cast<uint32_t>(at_48k.GetValue(0)) >> 3);
}

// --- frequency, measured ---

struct frequency_case {
    float pitch;
    double hz;
};

TEST(OscillatorFrequency, MeasuredToAHundredthOfACent) {
    // The last two rows are pitches between whole octaves: 5.5 V is half an octave up, 440 x
    // 2^0.5, and 1/120 in sample units is 1/12 V, one semitone.
    const frequency_case cases[] = {
        {0.5f, 440.0},
        {0.6f, 880.0},
        {0.4f, 220.0},
        {0.3f, 110.0},
        {0.7f, 1760.0},
        {0.55f, 622.2539674},
        {0.5f + 1.0f / 120.0f, 466.1637615},
    };
    // The length sets the accuracy that can be reached. Even the lowest pitch here, 110 Hz,
    // completes about 162 cycles after the 512 samples that are skipped, so a small timing error
    // at either end is spread over many cycles.
    constexpr size_t kSamples = 1 << 16;
    for (const frequency_case& c : cases) {
        for (int waveform : {Osc::kSine, Osc::kSaw, Osc::kTriangle}) {
            SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " waveform " << waveform);
            const std::vector<float> out = render(c.pitch, waveform, kSamples);
            const double hz = frequency_by_zero_crossings(out, 512, kSamples, kRate);
            EXPECT_LT(std::fabs(cents_between(hz, c.hz)), 0.01) << hz;
        }
    }
}

TEST(OscillatorFrequency, OneVoltPerKhzScale) {
    for (float pitch : {0.1f, 0.0441f, 0.25f}) {
        module_engine e;
        osc_rig rig(e, pitch, Osc::kSine);
        rig.set(Osc::kFreqScalePlug, "1");
        rig.finish();
        e.start();
        e.run(1 << 15);
        const double hz =
            frequency_by_zero_crossings(rig.out->span(0, 1 << 15), 512, 1 << 15, kRate);
        // On this scale the frequency is proportional to the voltage: 0.0441 is 0.441 V, or 441
        // Hz, a cycle of 100 samples.
        EXPECT_LT(std::fabs(cents_between(hz, pitch * 10000.0)), 0.01) << pitch;
    }
}

// --- band limit ---

// The strongest spectral line away from every harmonic of f (and from DC), relative to the
// fundamental, in dB. Harmonics above half the sample rate would fold back among these bins.
double worst_alias_db(const std::vector<float>& x, double f) {
    // The samples before this point are left out, so that neither the start nor a table crossfade
    // adds lines to the spectrum.
    constexpr size_t kFrom = 1024;
    constexpr size_t kCount = 1 << 14;
    const std::vector<double> spectrum = magnitude_spectrum(x, kFrom, kCount);
    const double bin_hz = kRate / kCount;
    // The fundamental seldom falls exactly on a bin, so its peak is searched over nine bins. With
    // bins of about 2.69 Hz, 1500 Hz falls at 557.3 and bins 553 to 561 are searched. `f` has to
    // be at least four bins above DC.
    const double fundamental =
        *std::max_element(spectrum.begin() + static_cast<long>(f / bin_hz) - 4,
                          spectrum.begin() + static_cast<long>(f / bin_hz) + 5);
    double worst = 0.0;
    for (size_t k = 8; k < spectrum.size(); ++k) {
        const double hz = k * bin_hz;
        // Folded harmonics show because they land between the true ones. For 4300 Hz, the sixth
        // harmonic at 25,800 Hz would fold to 18,300 Hz, 1100 Hz from the nearest harmonic at
        // 17,200 Hz. The six bins left out on each side, about 16 Hz, keep the spread of a real
        // harmonic from being counted as an alias.
        const double nearest_harmonic = std::round(hz / f) * f;
        if (std::fabs(hz - nearest_harmonic) > 6.0 * bin_hz) {
            worst = std::max(worst, spectrum[k]);
        }
    }
    return decibels(worst / fundamental);
}

TEST(OscillatorBandLimit, NoPartialAboveNyquistFoldsBack) {
    struct wave_case {
        int waveform;
        bool smooth;
    };
    // Most cases run without smoothing, the harder condition: smoothing lowers the upper
    // harmonics, which are the ones nearest to folding.
    const wave_case waves[] = {{Osc::kSaw, false},
                               {Osc::kSaw, true},
                               {Osc::kRamp, false},
                               {Osc::kTriangle, false},
                               {Osc::kPulse, false}};
    for (const wave_case& w : waves) {
        // The frequencies make the oscillator use tables of very different richness. A table may
        // be played up to about 19,644 Hz divided by its top harmonic, so a 1500 Hz saw uses the
        // one with 12 harmonics, while at 10,700 Hz and above only the fundamental is left.
        for (double hz : {1500.0, 3100.0, 4300.0, 7040.0, 10700.0, 16000.0}) {
            SCOPED_TRACE(::testing::Message() << "waveform " << w.waveform << " at " << hz);
            const float pitch = pitch_for_hz(hz);
            const std::vector<float> out = render(pitch, w.waveform, 1024 + (1 << 14), w.smooth);
            // The frequency is worked out again from the rounded pitch. The measure places
            // harmonics at multiples of it, so an error in `f` would grow with the harmonic number
            // and could make real harmonics look like aliases.
            EXPECT_LT(worst_alias_db(out, expected_hz(pitch)), -80.0);
        }
    }
}

TEST(OscillatorBandLimit, TheMeasureCatchesANaiveSaw) {
    // A saw computed sample by sample has every harmonic, and those above SR/2 fold back.
    const double hz = expected_hz(pitch_for_hz(4300.0));
    std::vector<float> naive(1024 + (1 << 14));
    // A control for the measure itself: if it missed folded lines, the test above would pass on
    // any output. In this saw the sixth harmonic, a sixth of the fundamental or about -15.6 dB,
    // folds to 18,300 Hz.
    for (size_t t = 0; t < naive.size(); ++t) {
        const double cycles = t * hz / kRate;
        naive[t] = static_cast<float>(cycles - std::floor(cycles) - 0.5);
    }
    EXPECT_GT(worst_alias_db(naive, hz), -40.0);
}

TEST(OscillatorBandLimit, AboveTheFundamentalOnlyLimitItIsSilent) {
    // The fundamental-only tables end two semitones below half the sample rate (19.6 kHz).
    const std::vector<float> out = render(pitch_for_hz(20000.0), Osc::kSaw, 4096);
    for (size_t t = kSettled; t < out.size(); ++t) {
        ASSERT_EQ(out[t], 0.0f) << t;
    }
    // Just below the limit the fundamental still sounds.
    const std::vector<float> below = render(pitch_for_hz(19000.0), Osc::kSaw, 4096);
    // (A saw's fundamental alone is 3.2 V.)
    EXPECT_NEAR(*std::max_element(below.begin() + kSettled, below.end()), 0.32f, 0.005f);
}

// --- table switching ---

// The four sets of the wavetable oscillator and its silence, taken as one.
struct OscillatorWaveSets {
    // Each reference binds to a set that is built once and shared, so making this struct copies no
    // tables, and pointers taken from the sets can be compared with those an oscillator reports.
    const WaveSet& sine = oscillator_wave_set(OscillatorWaveSet::sine);
    const WaveSet& smoothed_saw = oscillator_wave_set(OscillatorWaveSet::smoothed_saw);
    const WaveSet& plain_saw = oscillator_wave_set(OscillatorWaveSet::plain_saw);
    const WaveSet& triangle = oscillator_wave_set(OscillatorWaveSet::triangle);
    const Uwavetable& silence = oscillator_silence();
};

TEST(OscillatorTables, SetsHoldTheDocumentedTopHarmonics) {
    const OscillatorWaveSets sets;
    EXPECT_EQ(sets.sine.size(), 1u);
    EXPECT_EQ(sets.smoothed_saw.size(), 15u);
    EXPECT_EQ(sets.plain_saw.size(), 15u);
    EXPECT_EQ(sets.triangle.size(), 14u);
    // The limit of a table is the increment of its top harmonic two semitones below SR/2.
    const int saw_tops[] = {256, 210, 148, 104, 73, 51, 36, 25, 17, 12, 8, 5, 3, 2, 1};
    // A triangle has odd harmonics alone, so each top is odd and the steps between tables differ
    // from the saw's.
    const int triangle_tops[] = {255, 231, 163, 115, 81, 57, 39, 27, 19, 13, 9, 5, 3, 1};
    const auto limit = [](int top) {
        // Half the sample rate is an increment of 2^31. Dividing by the top harmonic and going
        // down two semitones (2^-1/6, about 0.891) gives the limit. For a top of 256 that is about
        // 7,473,400, or 76.7 Hz at 44.1 kHz. The cast truncates, and the comparisons below are
        // exact, so the rounding has to match that of the tables.
        return static_cast<uint32_t>(2147483648.0 / top * std::exp2(-1.0 / 6.0));
    };
    for (size_t i = 0; i < std::size(saw_tops); ++i) {
        EXPECT_EQ(upper_bound_of(*sets.plain_saw[i]), limit(saw_tops[i])) << i;
    }
    for (size_t i = 0; i < std::size(triangle_tops); ++i) {
        EXPECT_EQ(upper_bound_of(*sets.triangle[i]), limit(triangle_tops[i])) << i;
    }
    // The richest table has no lower limit, and 0 also stands for "no richer neighbour". From the
    // second table on, the richer limit is the upper bound of the table before it.
    EXPECT_EQ(lower_bound_of(*sets.plain_saw[0]), 0u);
    EXPECT_EQ(next_richer_limit_of(*sets.plain_saw[0]), 0u);
    EXPECT_EQ(next_richer_limit_of(*sets.plain_saw[1]), limit(256));
    EXPECT_EQ(upper_bound_of(sets.silence), 0xFFFFFFFFu);
    // The silence takes over exactly where the fundamental-only table ends and reaches to the
    // largest increment, so no increment is left without a table.
    EXPECT_EQ(lower_bound_of(sets.silence), limit(1));
    // Entries 512 and 513 continue the cycle (up to the single-precision 2 pi of the angles).
    for (const WaveSet* set : {&sets.sine, &sets.plain_saw, &sets.triangle}) {
        for (const auto& table : *set) {
            ASSERT_EQ(table->size(), kWavetableSize);
            // With these two entries after the cycle, a read that needs the neighbour of entry 511
            // can take the next one without wrapping the index.
            EXPECT_NEAR(table->GetValue(512), table->GetValue(0), 5e-5);
            EXPECT_NEAR(table->GetValue(513), table->GetValue(1), 5e-5);
        }
    }
}

// Each table entry as the direct sum of its harmonics, the sine taken of the whole angle
// n x w in extended precision (the argument reduction left to the C library).
std::vector<float> direct_sum_table(WaveKind kind, bool smoothing, int top_harmonic) {
    struct Harmonic {
        int n;
        long double a;
    };
    std::vector<Harmonic> list;
    if (kind == WaveKind::saw) {
        // The minus sign makes the saw rise over its cycle, since the plain sum of sin(nx)/n
        // falls. That sum approaches pi/2 beside the jump, and 0.32 x pi/2 is about 0.503, which
        // gives the 5 V peak.
        for (int n = 1; n <= top_harmonic; ++n)
            list.push_back({n, -0.32L / n});
    } else if (kind == WaveKind::triangle) {
        // The alternating signs make all the odd harmonics add up at a quarter cycle. The sum of
        // 1/n^2 over odd n is pi^2/8, about 1.234, and 0.405 times that is 0.4997, again 5 V.
        long double sign = 1.0L;
        for (int n = 1; n <= top_harmonic; n += 2, sign = -sign)
            list.push_back({n, 0.405L * sign / (static_cast<long double>(n) * n)});
    } else {
        list.push_back({1, 0.5L});
    }
    const auto count = static_cast<long double>(list.size());
    if (smoothing) {
        // The weight falls along a raised cosine from exactly 1 at the first harmonic to about
        // 0.08 at the last of a long list. With two harmonics the second gets 0.54. A list of one
        // harmonic is left as it is, which is why smoothing makes no difference to the sine and
        // cosine.
        for (Harmonic& h : list)
            h.a *= 0.54L + 0.46L * std::cos(3.14159265358979323846L * (h.n - 1) / count);
    }
    // 2 pi is rounded to single precision on purpose before widening. The tables use that angle,
    // and with a more exact one the upper harmonics would drift away from them by more than the
    // comparison allows.
    const long double step = static_cast<long double>(6.28318530717958647692f) / 512;
    std::vector<float> table;
    for (int w = 0; w < kWavetableSize; ++w) {
        const long double x = w * step;
        long double sum = 0.0L;
        // The harmonics are added from the highest down, so the small terms come together before
        // the large ones and lose less to rounding.
        for (auto h = list.rbegin(); h != list.rend(); ++h)
            sum += h->a * (kind == WaveKind::cosine ? std::cos(h->n * x) : std::sin(h->n * x));
        const auto value = static_cast<float>(sum);
        // Magnitudes below 1e-20 are stored as zero. The rounding noise left where harmonics
        // cancel, around 1e-18, is larger and stays, so the comparison has to deal with it
        // separately.
        table.push_back(std::fabs(value) < 1e-20f ? 0.0f : value);
    }
    return table;
}

TEST(OscillatorTables, EveryTableEqualsTheDirectSumToAUnitInTheLastPlace) {
    struct Case {
        WaveKind kind;
        bool smoothing;
        std::vector<int> tops;  // richest first
    };
    const std::vector<int> saw_tops = {256, 210, 148, 104, 73, 51, 36, 25, 17, 12, 8, 5, 3, 2, 1};
    const std::vector<Case> cases = {
        {WaveKind::sine, true, {1}},
        {WaveKind::cosine, true, {1}},
        {WaveKind::saw, true, saw_tops},
        {WaveKind::saw, false, saw_tops},
        {WaveKind::triangle, false, {255, 231, 163, 115, 81, 57, 39, 27, 19, 13, 9, 5, 3, 1}},
    };
    for (const Case& c : cases) {
        WaveSet set;
        // The sets are built here directly instead of being taken from the shared accessors, so
        // each combination of kind and smoothing can be checked. The size check that follows keeps
        // c.tops[t] in range.
        build_band_limited_wavetables(set, c.kind, c.smoothing);
        ASSERT_EQ(set.size(), c.tops.size());
        for (size_t t = 0; t < set.size(); ++t) {
            const std::vector<float> expected = direct_sum_table(c.kind, c.smoothing, c.tops[t]);
            int exact = 0;
            int off = 0;
            for (int w = 0; w < kWavetableSize; ++w) {
                const float got = set[t]->GetValue(w);
                const float want = expected[static_cast<size_t>(w)];
                exact += got == want;
                // One representable step to either side is accepted. Aiming at 2 x want and -2 x
                // want gives one target beyond the value and one on its other side, whatever its
                // sign. For a `want` of zero both targets are zero, so this test then accepts an
                // exact match alone.
                const bool within_ulp = got == want || got == std::nextafter(want, 2.0f * want) ||
                                        got == std::nextafter(want, -2.0f * want);
                // Where the harmonics cancel (the saw's crossing at half a cycle) either sum
                // is the rounding noise of its extended-precision terms, 1e-18 or so.
                const bool cancelled = std::fabs(want) < 1e-12f && std::fabs(got - want) < 1e-16f;
                // The increment stands last in the condition, so it runs just for entries that
                // fail both allowances. All of these are counted in `off`, but no more than three
                // per table are printed.
                if (!within_ulp && !cancelled && ++off <= 3) {
                    ADD_FAILURE() << "kind " << static_cast<int>(c.kind) << " table " << t
                                  << " entry " << w << ": " << got << " vs " << want;
                }
            }
            EXPECT_EQ(off, 0);
            // Rounding differences are rare: the sums are the same to far below a float's unit.
            EXPECT_GE(exact, kWavetableSize - 8)
                << "kind " << static_cast<int>(c.kind) << " table " << t;
        }
    }
}

TEST(OscillatorTables, ASetIsBuiltOnceAndSharedByEveryCaller) {
    const WaveSet& first = oscillator_wave_set(OscillatorWaveSet::triangle);
    // Addresses are compared, not contents. Other tests rely on this identity when they look up an
    // oscillator's current table in a set by its pointer.
    EXPECT_EQ(&oscillator_wave_set(OscillatorWaveSet::triangle), &first);
    EXPECT_NE(&oscillator_wave_set(OscillatorWaveSet::plain_saw), &first);
    EXPECT_EQ(first.size(), 14u);
}

TEST(OscillatorTables, CrossingALimitFadesTwentySamplesWithASemitoneOfHysteresis) {
    const WaveSet& saws = oscillator_wave_set(OscillatorWaveSet::smoothed_saw);
    // Table 5 (top harmonic 51) and its poorer neighbour 6 (top harmonic 36).
    const double limit_hz = upper_bound_of(*saws[5]) * kRate / kTwoPow32;
    const double richer_limit_hz = next_richer_limit_of(*saws[6]) * kRate / kTwoPow32;
    ASSERT_EQ(limit_hz, richer_limit_hz);

    module_engine e;
    auto* osc = e.add<Osc>();
    auto* pitch = e.add<scripted_source>();
    // The factors 0.9995 and 1.0005 are less than a cent either way, so the switch is tested right
    // at the limit. Going up, it happens at 385.2 Hz; coming down, it waits until the pitch is a
    // semitone below that, about 363.6 Hz. The holds at 3000 and 4000 lie on either side of that
    // lower threshold.
    pitch->hold(0, pitch_for_hz(limit_hz * 0.9995));
    pitch->hold(1000, pitch_for_hz(limit_hz * 1.0005));  // just above
    pitch->hold(2000, pitch_for_hz(limit_hz * 0.9995));  // just below again
    pitch->hold(3000, pitch_for_hz(limit_hz * std::exp2(-1.0 / 12.0) * 1.0005));  // still poorer
    pitch->hold(4000, pitch_for_hz(limit_hz * std::exp2(-1.0 / 12.0) * 0.9995));  // richer
    module_engine::wire(pitch, 0, osc, Osc::kPitchPlug);
    e.sink_of(osc, Osc::kAudioOutPlug);
    module_engine::apply_defaults(osc);
    e.start();

    // Running one sample at a time lets the test look at the crossfade count between samples. On
    // return the samples before `t` have been rendered, and sample `t` has not.
    const auto step_to = [&](int t) {
        while (e.master().Clock() < t) {
            e.run(1);
        }
    };
    step_to(999);
    EXPECT_EQ(osc->current_table(), saws[5].get());
    EXPECT_EQ(osc->table_crossfade_count(), 0);
    step_to(1001);
    EXPECT_EQ(osc->target_table(), saws[6].get());
    // Sample 1000 starts the fade and has already been rendered, so 19 of the 20 samples remain.
    // The last one is used up by sample 1019, which is why the count reaches 0 at clock 1020.
    EXPECT_EQ(osc->table_crossfade_count(), Osc::kTableCrossfadeSamples - 1);
    step_to(1019);
    EXPECT_EQ(osc->table_crossfade_count(), 1);
    step_to(1020);
    EXPECT_EQ(osc->table_crossfade_count(), 0);
    EXPECT_EQ(osc->current_table(), saws[6].get());
    step_to(2500);
    // The pitch has been back below the limit since sample 2000, yet the poorer table stays.
    // Without this margin a pitch hovering around the limit would start one crossfade after
    // another.
    EXPECT_EQ(osc->current_table(), saws[6].get());
    step_to(3500);
    EXPECT_EQ(osc->current_table(), saws[6].get());
    step_to(4100);
    EXPECT_EQ(osc->current_table(), saws[5].get());
}

// --- levels and shapes ---

struct level_case {
    int waveform;
    bool smooth;
    float peak;
    float tolerance;
};

TEST(OscillatorLevels, EveryWaveformPeaksAtFiveVolts) {
    const level_case cases[] = {
        {Osc::kSine, true, 0.5f, 1e-4f},
        {Osc::kSaw, true, 0.5f, 0.005f},
        {Osc::kRamp, true, 0.5f, 0.005f},
        {Osc::kTriangle, true, 0.5f, 0.003f},
        {Osc::kPulse, true, 0.5f, 0.008f},
        // Without smoothing the saw's Gibbs ringing overshoots by 15 %.
        {Osc::kSaw, false, 0.575f, 0.005f},
    };
    for (const level_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "waveform " << c.waveform << " smooth " << c.smooth);
        const std::vector<float> out = render(0.3f, c.waveform, 16384, c.smooth);
        // The 0.3 pitch is 110 Hz, so the window from sample 256 on holds about 40 cycles, and the
        // extremes are met at many different positions between table entries.
        const auto [low, high] = std::minmax_element(out.begin() + 256, out.end());
        EXPECT_NEAR(*high, c.peak, c.tolerance);
        EXPECT_NEAR(*low, -c.peak, c.tolerance);
    }
}

TEST(OscillatorShapes, SineStartsAtZeroRisingAndRampIsTheNegatedSaw) {
    const std::vector<float> sine = render(0.5f, Osc::kSine, 64);
    EXPECT_EQ(sine[0], 0.0f);
    EXPECT_GT(sine[1], 0.0f);
    const std::vector<float> saw = render(0.3f, Osc::kSaw, 4096);
    const std::vector<float> ramp = render(0.3f, Osc::kRamp, 4096);
    for (size_t t = 0; t < saw.size(); ++t) {
        ASSERT_EQ(ramp[t], -saw[t]) << t;
    }
    // The saw rises over its cycle (401 samples at 110 Hz): late in the cycle it is high.
    EXPECT_LT(saw[450], -0.35f);
    // A cycle is about 400.9 samples, so sample 450 is 0.12 into the second cycle, where a
    // straight saw would be at -0.5 + 0.12 = -0.38. Sample 750 is 0.87 into it, at +0.37.
    EXPECT_GT(saw[750], 0.35f);
}

TEST(OscillatorShapes, PulseWidthSetsTheDutyCycle) {
    struct duty_case {
        const char* volts;
        double high_fraction;
    };
    // The high part of the cycle is (10 - V) / 20: 5 V gives 0.25 and -5 V gives 0.75. At 9.9 V it
    // is 0.005, about two samples of a 401-sample cycle.
    const duty_case cases[] = {
        {"0", 0.5}, {"5", 0.25}, {"-5", 0.75}, {"9.9", 0.005}, {"-9.9", 0.995}};
    for (const duty_case& c : cases) {
        SCOPED_TRACE(c.volts);
        const std::vector<float> out = render(0.3f, Osc::kPulse, 1 << 15, true, c.volts);
        const auto [low, high] = std::minmax_element(out.begin() + 256, out.end());
        // The threshold is midway between the extremes and not zero, so a constant offset in the
        // pulse would not change the count.
        const float middle = (*low + *high) * 0.5f;
        const auto above =
            std::count_if(out.begin() + 256, out.end(), [middle](float v) { return v > middle; });
        EXPECT_NEAR(static_cast<double>(above) / static_cast<double>(out.size() - 256),
                    c.high_fraction, 0.006);
    }
    // Beyond +-9.9 V the width is clamped.
    EXPECT_EQ(render(0.3f, Osc::kPulse, 4096, true, "12"),
              render(0.3f, Osc::kPulse, 4096, true, "15"));
    // The two renders must be equal to the last sample, which shows that the width stops at the
    // clamp and does not merely change little beyond it.
    EXPECT_EQ(render(0.3f, Osc::kPulse, 4096, true, "-12"),
              render(0.3f, Osc::kPulse, 4096, true, "-15"));
}

// --- routines ---

TEST(OscillatorRoutines, StreamingInputsWithConstantValuesSoundAsStaticOnes) {
    struct routine_case {
        int waveform;
        int plug;
        float volts;
    };
    // Each case streams one input and leaves the rest static, so the pitch, pulse width, phase
    // modulation and depth paths are each exercised against the static path.
    const routine_case cases[] = {
        {Osc::kSaw, Osc::kPitchPlug, 5.5f},         {Osc::kRamp, Osc::kPitchPlug, 5.5f},
        {Osc::kPulse, Osc::kPitchPlug, 5.5f},       {Osc::kPulse, Osc::kPulseWidthPlug, 3.0f},
        {Osc::kTriangle, Osc::kPhaseModPlug, 1.7f}, {Osc::kSine, Osc::kPmDepthPlug, 7.0f},
    };
    for (const routine_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "waveform " << c.waveform << " plug " << c.plug);
        std::vector<float> outputs[2];
        for (int streaming = 0; streaming < 2; ++streaming) {
            module_engine e;
            auto* osc = e.add<Osc>();
            // A streaming source delivers sample units, while the constant source takes volts;
            // without this factor the two runs would play different values.
            const float value = c.volts * 0.1f;
            module_engine::wire(streaming ? e.streaming([value](sample_time) { return value; })
                                          : e.constant(c.volts),
                                0, osc, c.plug);
            if (c.plug != Osc::kPitchPlug) {
                module_engine::wire(e.constant(5.5f), 0, osc, Osc::kPitchPlug);
            }
            // Depth multiplies the phase modulation, so with Phase Mod at its default of 0 the
            // streamed depth would have no effect and the case would prove nothing.
            if (c.plug == Osc::kPmDepthPlug) {
                module_engine::set_value(osc, Osc::kPhaseModPlug, "1.3");
            }
            module_engine::set_value(osc, Osc::kWaveformPlug, std::to_string(c.waveform));
            module_engine::apply_defaults(osc);
            sample_sink* out = e.sink_of(osc, Osc::kAudioOutPlug);
            e.start();
            e.run(2048);
            outputs[streaming] = out->span(0, 2048);
        }
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}

TEST(OscillatorRoutines, MatchesTheStraightLineReferenceLoop) {
    // The reference is what a benchmark compares the engine with: one voice's saw, no engine.
    const float pitch = 0.47f;
    const std::vector<float> engine_out = render(pitch, Osc::kSaw, 4096);
    ULookup_Integer table;
    fill_osc_pitch_table(table, kRate);
    const uint32_t increment = octave_pitch_to_increment(table.data(), pitch);
    const WaveSet& saws = oscillator_wave_set(OscillatorWaveSet::smoothed_saw);
    // The richest table whose limit the increment stays below.
    const Uwavetable* chosen = saws.back().get();
    // The tables run from richest to poorest, so the first one that fits is the right one. At 4.7
    // V the frequency is about 357.4 Hz: too high for the table with 73 harmonics, which ends near
    // 269 Hz, but below the 385.2 Hz of the one with 51.
    for (const auto& table : saws) {
        if (increment < upper_bound_of(*table)) {
            chosen = table.get();
            break;
        }
    }
    std::vector<float> reference(4096);
    uint32_t phase = 0;
    render_wavetable_reference(chosen->data(), phase, increment, reference.data(), 4096);
    // The reference is rendered from sample 0 although the comparison starts later. Both phases
    // count from the start, and a reference begun at the first compared sample would be out of
    // step.
    for (size_t t = kSettled; t < reference.size(); ++t) {
        ASSERT_EQ(engine_out[t], reference[t]) << t;
    }
}

// A fixed pitch plays four samples at a time where a call has four left; the samples are those
// of one at a time, to the bit: every tone shape against engine blocks of one sample (each call
// one sample), at blocks whose calls leave every remainder, with phases that wrap often.
TEST(OscillatorRoutines, FourAtATimeGiveTheSamplesOfOneAtATime) {
    struct tone_case {
        int waveform;
        float pitch;
        const char* pulse_width;
    };
    // The pitch of 0.91 is about 7.5 kHz, a cycle of under six samples, so the phase often wraps
    // inside a group of four.
    const tone_case cases[] = {{Osc::kSine, 0.47f, "0"},     {Osc::kSaw, 0.47f, "0"},
                               {Osc::kSaw, 0.91f, "0"},      {Osc::kRamp, 0.62f, "0"},
                               {Osc::kTriangle, 0.55f, "0"}, {Osc::kPulse, 0.47f, "0"},
                               {Osc::kPulse, 0.7f, "0.63"}};
    constexpr int kSamples = 3000;
    auto render_at = [](const tone_case& c, int block) {
        module_engine e(block);
        osc_rig rig(e, c.pitch, c.waveform);
        rig.set(Osc::kPulseWidthPlug, c.pulse_width);
        rig.finish();
        e.start();
        e.run(kSamples);
        return rig.out->span(0, kSamples);
    };
    for (const tone_case& c : cases) {
        const std::vector<float> one_at_a_time = render_at(c, 1);
        // A call of 5 samples is one group of four and a single, a call of 7 is one group and
        // three singles, and a call of 64 is groups alone. The joins between groups and singles
        // therefore fall at many different phases.
        for (int block : {5, 7, 64, 97}) {
            const std::vector<float> out = render_at(c, block);
            ASSERT_EQ(out.size(), one_at_a_time.size());
            for (size_t t = 0; t < out.size(); ++t) {
                // The bit patterns are compared because == treats 0.0 and -0.0 as equal, and a
                // negated or differently ordered calculation could differ in just that.
                ASSERT_EQ(std::bit_cast<uint32_t>(out[t]),
                          std::bit_cast<uint32_t>(one_at_a_time[t]))
                    << "waveform " << c.waveform << ", pitch " << c.pitch << ", block " << block
                    << ", sample " << t;
            }
        }
    }
}

// --- voices suspended between notes ---

// Two oscillators suspended at different samples (as voices are, where the engine blocks fall)
// and resumed together play on in the phase of one that never stopped.
TEST(OscillatorResume, ThePhaseMovesOnByTheSamplesItWasSuspended) {
    // Engine blocks of one sample let suspend() and resume() take effect at exactly the samples
    // the runs below add up to.
    module_engine e(1);
    osc_rig steady(e, 0.47f, Osc::kSaw);
    osc_rig early(e, 0.47f, Osc::kSaw);
    osc_rig late(e, 0.47f, Osc::kSaw);
    for (osc_rig* rig : {&steady, &early, &late})
        rig->finish();
    e.start();
    // The timeline: `early` stops at sample 1000, `late` at 1037, and both resume at 1537. They
    // miss 537 and 500 samples, so a fix-sized correction on resuming could not bring both back in
    // step.
    e.run(1000);
    early.osc->suspend();
    e.run(37);
    late.osc->suspend();
    e.run(500);
    early.osc->resume();
    late.osc->resume();
    e.run(300);
    // A resumed phase has to have moved on by the samples missed times the increment, modulo 2^32.
    // Equal phases alone would not show that the output follows them, so the 300 samples from 1537
    // on are compared as well.
    EXPECT_EQ(early.osc->phase(), steady.osc->phase());
    EXPECT_EQ(late.osc->phase(), steady.osc->phase());
    const std::vector<float> reference = steady.out->span(1537, 300);
    EXPECT_EQ(early.out->span(1537, 300), reference);
    EXPECT_EQ(late.out->span(1537, 300), reference);
}

// A new note's pitch reaching a resumed oscillator takes the note's own table at once: no fade
// from the table of the note before.
TEST(OscillatorResume, TheNewNotesTableComesWithoutAFade) {
    const WaveSet& saws = oscillator_wave_set(OscillatorWaveSet::smoothed_saw);
    module_engine e(64);
    auto* osc = e.add<Osc>();
    auto* pitch = e.add<scripted_source>();
    // 0.1 is 27.5 Hz, which the richest table serves. 0.85 is about 4978 Hz, where 19,644 / 4978 =
    // 3.9 leaves room for three harmonics, so the two notes need tables far apart in the set.
    pitch->hold(0, 0.1f);      // a low note: a rich table
    pitch->hold(2000, 0.85f);  // the next note, while the voice is suspended
    module_engine::wire(pitch, 0, osc, Osc::kPitchPlug);
    e.sink_of(osc, Osc::kAudioOutPlug);
    // The waveform is left to its pin default, 1, which is the saw, and smoothing defaults to on.
    // That is why the table is looked up in the smoothed saw set below.
    module_engine::apply_defaults(osc);
    e.start();
    e.run(1024);
    const Uwavetable* low_table = osc->current_table();
    osc->suspend();
    e.run(2048);
    osc->resume();
    e.run(64);
    EXPECT_NE(osc->current_table(), low_table);
    EXPECT_EQ(osc->table_crossfade_count(), 0);
    // The table of the new pitch, the same one a fresh oscillator at that pitch settles on.
    module_engine fresh_engine(64);
    osc_rig fresh(fresh_engine, 0.85f, Osc::kSaw);
    fresh.finish();
    fresh_engine.start();
    fresh_engine.run(256);
    // The two oscillators live in different engines, and comparing pointers still works because
    // the wave sets are shared between them.
    EXPECT_EQ(osc->current_table(), fresh.osc->current_table());
    EXPECT_NE(std::find_if(saws.begin(), saws.end(),
                           [&](const auto& t) { return t.get() == osc->current_table(); }),
              saws.end());
}

// A new oscillator's first samples play its pitch's own table, with no fade from the set's
// richest table (the pitch source has not written a sample when the oscillator opens).
TEST(OscillatorTables, TheFirstSamplesPlayThePitchsOwnTable) {
    module_engine e(64);
    osc_rig rig(e, 0.85f, Osc::kSaw);
    rig.finish();
    e.start();
    // A single sample is rendered before the check because a fade lasts 20 samples: had one begun,
    // its count would still be above zero here.
    e.run(1);
    EXPECT_EQ(rig.osc->table_crossfade_count(), 0);
    EXPECT_NE(rig.osc->current_table(),
              oscillator_wave_set(OscillatorWaveSet::smoothed_saw).front().get());
    e.run(255);
    // From the first sample on, exactly the straight-line reference of that table.
    ULookup_Integer table;
    fill_osc_pitch_table(table, kRate);
    // The oscillator starts at phase 0, so the reference does too. Unlike the other comparison
    // with this loop, this one skips no samples at the start.
    uint32_t phase = 0;
    std::vector<float> reference(256);
    render_wavetable_reference(rig.osc->current_table()->data(), phase,
                               octave_pitch_to_increment(table.data(), 0.85f), reference.data(),
                               256);
    EXPECT_EQ(rig.out->span(0, 256), reference);
}

// --- sync ---

// A square wave of `period` samples: +1 V in its first half, -1 V in its second.
scripted_source::wave square(double period) {
    // The period is captured by value, since the returned function is called long after this one
    // has ended. It need not be a whole number; the edge then falls at the first sample past each
    // multiple.
    return [period](sample_time t) {
        return std::fmod(static_cast<double>(t), period) < period * 0.5 ? 0.1f : -0.1f;
    };
}

// Samples where the square passes from -1 V to +1 V.
std::vector<size_t> rising_edges(double period, size_t samples) {
    std::vector<size_t> edges;
    const auto wave = square(period);
    // An edge is a sample above zero whose predecessor is at or below it. Starting at 1 means that
    // a wave which is high from its first sample has no edge there. For a period of 157.3 the
    // first edges are at samples 158 and 315.
    for (size_t t = 1; t < samples; ++t) {
        if (wave(static_cast<sample_time>(t - 1)) <= 0.0f &&
            wave(static_cast<sample_time>(t)) > 0.0f) {
            edges.push_back(t);
        }
    }
    return edges;
}

struct sync_rig {
    module_engine e;
    sample_sink* hard = nullptr;
    sample_sink* faded = nullptr;
    sample_sink* free = nullptr;

    // Three sines at `pitch`: one hard-synced, one synced with the crossfade, one free.
    sync_rig(float pitch, const scripted_source::wave& sync_wave) {
        // One master drives both synced oscillators, so their resets fall on the same samples and
        // the outputs can be compared index by index.
        auto* master = e.streaming(sync_wave);
        sample_sink** sinks[] = {&hard, &faded, &free};
        for (int i = 0; i < 3; ++i) {
            auto* osc = e.add<Osc>();
            module_engine::wire(e.constant(pitch * 10.0f), 0, osc, Osc::kPitchPlug);
            module_engine::set_value(osc, Osc::kWaveformPlug, "0");
            module_engine::set_value(osc, Osc::kSyncCrossfadePlug, i == 1 ? "1" : "0");
            if (i < 2) {
                // The third oscillator gets no sync source, so its Sync pin takes the default of 0
                // V and it runs on undisturbed.
                module_engine::wire(master, 0, osc, Osc::kSyncPlug);
            }
            module_engine::apply_defaults(osc);
            *sinks[i] = e.sink_of(osc, Osc::kAudioOutPlug);
        }
        e.start();
    }
};

TEST(OscillatorSync, HardSyncRestartsTheWaveAtEveryRisingEdge) {
    // The period is not a whole number, so the distance between edges alternates between 157 and
    // 158 samples and the resets meet the wave at changing phases.
    constexpr double kPeriod = 157.3;  // the master, about 280 Hz
    constexpr size_t kSamples = 8192;
    sync_rig rig(0.6f, square(kPeriod));
    rig.e.run(kSamples);
    const std::vector<size_t> edges = rising_edges(kPeriod, kSamples);
    ASSERT_GT(edges.size(), 40u);
    for (size_t edge : edges) {
        ASSERT_EQ(rig.hard->at(edge), 0.0f) << edge;  // a sine at phase 0
        // 150 samples are fewer than the shortest distance between edges, so a window never runs
        // into the next reset.
        for (size_t j = 0; j < 150 && edge + j < kSamples; ++j) {
            ASSERT_EQ(rig.hard->at(edge + j), rig.hard->at(edges[0] + j)) << edge << " + " << j;
        }
    }
    // Before the first edge the synced wave is the free one.
    for (size_t t = 0; t < edges[0]; ++t) {
        ASSERT_EQ(rig.hard->at(t), rig.free->at(t)) << t;
    }
}

TEST(OscillatorSync, TheSyncCrossfadeBlendsFourSamplesFromTheWaveWithoutTheReset) {
    constexpr double kPeriod = 157.3;
    constexpr size_t kSamples = 4096;
    sync_rig rig(0.6f, square(kPeriod));
    rig.e.run(kSamples);
    const std::vector<size_t> edges = rising_edges(kPeriod, kSamples);
    const size_t edge = edges[0];
    // At the first reset the wave without the reset is the free-running one.
    float x = Osc::kSyncCrossfadeSamples * 0.25f;
    for (size_t j = 0; j < Osc::kSyncCrossfadeSamples; ++j) {
        // x starts at 1.0 and is lowered before use, so the old wave's share is 0.8, 0.6, 0.4 and
        // 0.2 over the four samples. The reset is already heard in the first sample, and the fifth
        // is entirely the new wave.
        x -= 0.2f;
        const float expected = (1.0f - x) * rig.hard->at(edge + j) + x * rig.free->at(edge + j);
        EXPECT_FLOAT_EQ(rig.faded->at(edge + j), expected) << j;
        // The two waves differ at these samples, so an oscillator that ignored the crossfade
        // setting is caught here as well.
        EXPECT_NE(rig.faded->at(edge + j), rig.hard->at(edge + j)) << j;
    }
    // Then it is the hard-synced wave, up to the next edge and after every later fade.
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        for (size_t t = edges[e] + Osc::kSyncCrossfadeSamples; t < edges[e + 1]; ++t) {
            ASSERT_EQ(rig.faded->at(t), rig.hard->at(t)) << t;
        }
    }
}

TEST(OscillatorSync, AStaticSyncRisingMidBlockResetsAtThatSampleAndFallingDoesNot) {
    module_engine e;
    sample_sink* outs[2];
    for (int i = 0; i < 2; ++i) {
        auto* osc = e.add<Osc>();
        auto* sync = e.add<scripted_source>();
        sync->hold(0, -0.1f);
        sync->hold(1000, 0.1f);
        if (i == 0) {
            // The two oscillators differ in this one step, so if their outputs are identical at
            // the end, the falling edge changed nothing.
            sync->hold(2000, -0.1f);  // falling: only the level changes
        }
        module_engine::wire(e.constant(5.5f), 0, osc, Osc::kPitchPlug);
        module_engine::wire(sync, 0, osc, Osc::kSyncPlug);
        module_engine::set_value(osc, Osc::kWaveformPlug, "0");
        module_engine::set_value(osc, Osc::kSyncCrossfadePlug, "0");
        module_engine::apply_defaults(osc);
        outs[i] = e.sink_of(osc, Osc::kAudioOutPlug);
    }
    e.start();
    e.run(4096);
    EXPECT_EQ(outs[0]->at(1000), 0.0f);
    EXPECT_NE(outs[0]->at(999), 0.0f);
    // The wave after the reset must repeat the wave from the start. The upper limit keeps 1000 + j
    // below 1900, short of the falling edge at 2000.
    for (size_t j = kSettled; j < 900; ++j) {
        ASSERT_EQ(outs[0]->at(1000 + j), outs[0]->at(j)) << j;
    }
    EXPECT_EQ(outs[0]->span(0, 4096), outs[1]->span(0, 4096));
}

// --- phase modulation ---

TEST(OscillatorPhaseMod, AStaticChangeMovesThePhaseBackByTheOffset) {
    module_engine e;
    Osc* oscs[2];
    sample_sink* outs[2];
    for (int i = 0; i < 2; ++i) {
        oscs[i] = e.add<Osc>();
        module_engine::wire(e.constant(5.0f), 0, oscs[i], Osc::kPitchPlug);
        module_engine::set_value(oscs[i], Osc::kWaveformPlug, "0");
        module_engine::set_value(oscs[i], Osc::kPmDepthPlug, "10");
        auto* pm = e.add<scripted_source>();
        pm->hold(0, 0.0f);
        if (i == 1) {
            pm->hold(500, 0.25f);  // 2.5 V at 10 V depth: a quarter cycle
        }
        module_engine::wire(pm, 0, oscs[i], Osc::kPhaseModPlug);
        module_engine::apply_defaults(oscs[i]);
        outs[i] = e.sink_of(oscs[i], Osc::kAudioOutPlug);
    }
    e.start();
    e.run(2048);
    // The offset is modulation x depth x 2^32, here 0.25 x 1.0 x 2^32 = 2^30, and it is subtracted
    // from the phase. The subtraction is unsigned, so a phase smaller than the offset wraps to the
    // end of the cycle before.
    EXPECT_EQ(oscs[1]->phase(), oscs[0]->phase() - (1u << 30));
    EXPECT_EQ(oscs[1]->phase_mod_offset(), 1 << 30);
    const uint32_t increment = oscs[0]->increment();
    for (int t = 0; t < 2048; ++t) {
        // The product is unsigned and wraps at 2^32 just as the oscillator's phase does, so this
        // is the exact phase at sample t with no error building up over the run.
        const double cycles = static_cast<uint32_t>(t * increment) / kTwoPow32;
        const double shifted = t < 500 ? cycles : cycles - 0.25;
        ASSERT_NEAR(outs[0]->at(t), 0.5 * std::sin(2.0 * std::numbers::pi * cycles), 2e-5) << t;
        ASSERT_NEAR(outs[1]->at(t), 0.5 * std::sin(2.0 * std::numbers::pi * shifted), 2e-5) << t;
    }
}

TEST(OscillatorPhaseMod, TenVoltsAtTenVoltsDepthIsAWholeCycle) {
    module_engine e;
    sample_sink* outs[2];
    for (int i = 0; i < 2; ++i) {
        osc_rig rig(e, 0.5f, Osc::kTriangle);
        rig.set(Osc::kPmDepthPlug, "10");
        rig.set(Osc::kPhaseModPlug, i == 0 ? "0" : "10");
        rig.finish();
        // The rig ends with each pass of the loop, but the sink it points to belongs to the engine
        // and can be read after the run.
        outs[i] = rig.out;
    }
    e.start();
    e.run(2048);
    // The offset is 1.0 x 1.0 x 2^32, which is 0 in 32 bits, so even an exact comparison must
    // hold.
    EXPECT_EQ(outs[0]->span(0, 2048), outs[1]->span(0, 2048));
}

TEST(OscillatorPhaseMod, DepthAloneDoesNotMoveThePhaseUntilPhaseModChanges) {
    module_engine e;
    Osc* changing = e.add<Osc>();
    Osc* reference = e.add<Osc>();
    auto* depth = e.add<scripted_source>();
    depth->hold(0, 0.5f);
    // The depth changes at 500 and the modulation at 1500, so the check after 1000 samples sees
    // the new depth with the old modulation.
    depth->hold(500, 1.0f);
    auto* pm = e.add<scripted_source>();
    pm->hold(0, 0.1f);
    pm->hold(1500, 0.2f);
    for (Osc* osc : {changing, reference}) {
        module_engine::wire(e.constant(5.0f), 0, osc, Osc::kPitchPlug);
        module_engine::wire(pm, 0, osc, Osc::kPhaseModPlug);
        module_engine::set_value(osc, Osc::kWaveformPlug, "0");
    }
    module_engine::wire(depth, 0, changing, Osc::kPmDepthPlug);
    module_engine::set_value(reference, Osc::kPmDepthPlug, "5");
    module_engine::apply_defaults(changing);
    module_engine::apply_defaults(reference);
    e.sink_of(changing, Osc::kAudioOutPlug);
    e.start();
    e.run(1000);
    EXPECT_EQ(changing->phase(), reference->phase());
    e.run(1000);
    // At the Phase Mod change the new depth applies: 0.2 x 1.0 against 0.2 x 0.5 of the other.
    const int32_t expected =
        static_cast<int32_t>(static_cast<int64_t>(0.2f * 1.0f * 4294967296.0f));
    // 0.2 at full depth is 858,993,472, which still fits a signed 32-bit value. The other
    // oscillator has half of that at its depth of 5 V.
    EXPECT_EQ(changing->phase_mod_offset(), expected);
    // Adding each oscillator's own offset back removes the modulation. What is left is the plain
    // running phase, which has to be the same in both.
    EXPECT_EQ(changing->phase() + static_cast<uint32_t>(expected),
              reference->phase() + static_cast<uint32_t>(reference->phase_mod_offset()));
}

TEST(OscillatorPhaseMod, AStreamingModulatorMakesBesselSidebands) {
    // A 55 Hz sine of 5 V into Phase Mod at depth d deviates the phase by 0.5 d cycles.
    constexpr double kBeta = 0.5;  // radians
    module_engine e;
    osc_rig modulator(e, 0.2f, Osc::kSine);
    modulator.finish();
    auto* carrier = e.add<Osc>();
    module_engine::wire(e.constant(5.0f), 0, carrier, Osc::kPitchPlug);
    module_engine::wire(modulator.osc, Osc::kAudioOutPlug, carrier, Osc::kPhaseModPlug);
    // The modulator peaks at 0.5, so the deviation is 0.5 d cycles, or pi x d radians. Setting
    // that to 0.5 gives d = 0.159 in sample units, which is 1.59 V.
    const double depth_volts = 10.0 * kBeta / std::numbers::pi;
    module_engine::set_value(carrier, Osc::kPmDepthPlug, std::to_string(depth_volts));
    module_engine::set_value(carrier, Osc::kWaveformPlug, "0");
    module_engine::apply_defaults(carrier);
    sample_sink* out = e.sink_of(carrier, Osc::kAudioOutPlug);
    e.start();
    constexpr size_t kCount = 1 << 15;
    e.run(1024 + kCount);
    const auto line = [&](double hz) {
        return tone_amplitude(out->span(0, 1024 + kCount), 1024, kCount, hz, kRate);
    };
    // J0(0.5), J1(0.5), J2(0.5)
    EXPECT_NEAR(line(440.0), 0.5 * 0.938470, 0.002);
    // The sidebands lie at 440 plus and minus multiples of 55 Hz and are equal in size on both
    // sides, so each pair shares one expected value. Simple amplitude modulation would not produce
    // the second pair.
    for (double side : {-1.0, 1.0}) {
        EXPECT_NEAR(line(440.0 + side * 55.0), 0.5 * 0.242268, 0.002);
        EXPECT_NEAR(line(440.0 + side * 110.0), 0.5 * 0.030604, 0.001);
    }
}

// --- noise ---

uint32_t next_noise_state(uint32_t s) {
    // The unsigned product and sum wrap at 2^32, and that wrap is the generator's modulus; with a
    // wider or signed type the sequence would be different or undefined.
    return s * 1664525u + 1013904223u;
}
float white_of(uint32_t s) {
    // The low 23 bits become the fraction of a float between 1 and 2, and subtracting 1.5 centres
    // it, giving -0.5 up to but not including 0.5. From a state of 0 the first draw is 1013904223,
    // whose low bits are 0.8668 of the range, so the first sample is 0.3668.
    return std::bit_cast<float>(0x3F800000u | (s & 0x7FFFFFu)) - 1.5f;
}

TEST(OscillatorNoise, WhiteNoiseIsItsGeneratorUniformOverPlusMinusFiveVolts) {
    constexpr size_t kSamples = 1 << 16;
    const std::vector<float> out = render(0.5f, Osc::kWhiteNoise, kSamples);
    uint32_t s = 0;  // a new application's generator
    for (size_t t = 0; t < 4096; ++t) {
        s = next_noise_state(s);
        ASSERT_EQ(out[t], white_of(s)) << t;
    }
    double sum = 0.0;
    double squares = 0.0;
    double lag = 0.0;
    for (size_t t = 0; t < kSamples; ++t) {
        ASSERT_GE(out[t], -0.5f);
        // The upper bound is exclusive because the fraction bits can never make a full 2.0.
        ASSERT_LT(out[t], 0.5f);
        sum += out[t];
        squares += out[t] * out[t];
        if (t > 0) {
            lag += out[t] * out[t - 1];
        }
    }
    const double mean = sum / kSamples;
    const double variance = squares / kSamples - mean * mean;
    EXPECT_NEAR(mean, 0.0, 0.005);
    // A uniform distribution of width 1 has a variance of 1/12. With 65,536 samples the mean has a
    // standard error of about 0.001, so its tolerance of 0.005 leaves ample room.
    EXPECT_NEAR(variance, 1.0 / 12.0, 0.002);
    EXPECT_NEAR(lag / kSamples / variance, 0.0, 0.02);
}

TEST(OscillatorNoise, TwoNoiseOscillatorsDrawInTurnFromOneGenerator) {
    module_engine e;
    osc_rig a(e, 0.5f, Osc::kWhiteNoise);
    osc_rig b(e, 0.5f, Osc::kWhiteNoise);
    a.finish();
    b.finish();
    e.start();
    e.run(64);
    std::vector<float> draws;
    uint32_t s = 0;
    // One run of 64 samples takes 128 draws in all. Each oscillator draws its whole block in one
    // go, so the outputs are the first and second halves of the sequence and not alternate draws.
    for (int i = 0; i < 128; ++i) {
        s = next_noise_state(s);
        draws.push_back(white_of(s));
    }
    const std::vector<float> first(draws.begin(), draws.begin() + 64);
    const std::vector<float> second(draws.begin() + 64, draws.end());
    const std::vector<float> out_a = a.out->span(0, 64);
    const std::vector<float> out_b = b.out->span(0, 64);
    EXPECT_NE(out_a, out_b);
    // Which oscillator is processed first is up to the engine, so either assignment of the two
    // halves is accepted.
    EXPECT_TRUE((out_a == first && out_b == second) || (out_a == second && out_b == first));
}

double band_power(const std::vector<double>& spectrum, double low_hz, double high_hz,
                  double bin_hz) {
    double power = 0.0;
    // The upper bin is left out, so neighbouring octaves share no bin and no power is counted
    // twice.
    for (size_t k = static_cast<size_t>(low_hz / bin_hz); k < static_cast<size_t>(high_hz / bin_hz);
         ++k) {
        power += spectrum[k] * spectrum[k];
    }
    return power;
}

TEST(OscillatorNoise, PinkNoiseHasEqualPowerPerOctave) {
    constexpr size_t kCount = 1 << 16;
    const double bin_hz = kRate / kCount;
    const std::vector<float> pink = render(0.5f, Osc::kPinkNoise, 4096 + kCount);
    const std::vector<double> spectrum = magnitude_spectrum(pink, 4096, kCount);
    // The first 4096 samples are skipped so that the start of the pink noise does not colour the
    // spectrum. The octave from 250 to 500 Hz is the yardstick for all the others.
    const double reference = band_power(spectrum, 250.0, 500.0, bin_hz);
    for (double low : {125.0, 500.0, 1000.0, 2000.0, 4000.0}) {
        EXPECT_NEAR(10.0 * std::log10(band_power(spectrum, low, 2.0 * low, bin_hz) / reference),
                    0.0, 1.0)
            << low;
    }
    // White noise, for contrast: 3 dB more per octave.
    const std::vector<float> white = render(0.5f, Osc::kWhiteNoise, 4096 + kCount);
    const std::vector<double> flat = magnitude_spectrum(white, 4096, kCount);
    // White noise has equal power per Hz, so an octave holds twice the power of the one below.
    // 4000 Hz is four octaves above 250 Hz, which gives 4 x 3.01, about 12 dB.
    EXPECT_NEAR(10.0 * std::log10(band_power(flat, 4000.0, 8000.0, bin_hz) /
                                  band_power(flat, 250.0, 500.0, bin_hz)),
                12.0, 1.0);
}

TEST(OscillatorNoise, NoiseIgnoresPitchSyncAndPhaseMod) {
    const std::vector<float> plain = render(0.5f, Osc::kPinkNoise, 2048);
    module_engine e;
    osc_rig rig(e, 0.83f, Osc::kPinkNoise);
    rig.feed(Osc::kSyncPlug, e.streaming(square(100.0)));
    // The modulation is a ramp that changes with each sample, and the pitch differs from the plain
    // render too. If any of these inputs cost or skipped a draw, the sequences would part and the
    // exact comparison would fail.
    rig.feed(Osc::kPhaseModPlug, e.streaming([](sample_time t) { return 0.001f * t; }));
    rig.finish();
    e.start();
    e.run(2048);
    EXPECT_EQ(rig.out->span(0, 2048), plain);
}

// --- lifecycle ---

TEST(OscillatorLifecycle, StreamsFromOpenAndNeverSleeps) {
    module_engine e;
    osc_rig rig(e, 0.5f, Osc::kSaw);
    rig.finish();
    e.start();
    e.run(64 * 20);
    EXPECT_FALSE(rig.osc->is_sleeping());
    EXPECT_EQ(rig.osc->get_plug(Osc::kAudioOutPlug)->state(), ST_RUN);
    ASSERT_FALSE(rig.out->states().empty());
    EXPECT_EQ(rig.out->states().back().state, ST_RUN);
    // ST_RUN is announced once, on starting. An announcement while running would make receivers
    // react to a change of state that did not happen.
    EXPECT_TRUE(rig.out->states_after_start().empty());
}

TEST(OscillatorLifecycle, AWaveformOutsideTheListIsSilence) {
    // The list in the pin table has seven entries, numbered from 0 to 6, so 7 is the first value
    // outside it.
    const std::vector<float> out = render(0.5f, 7, 1024);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST(OscillatorLifecycle, ChangingTheWaveformWhileRunningSwitchesTheSet) {
    module_engine e;
    osc_rig rig(e, 0.3f, Osc::kSaw);
    rig.finish();
    e.start();
    e.run(4096);
    EXPECT_EQ(rig.osc->current_set(), &oscillator_wave_set(OscillatorWaveSet::smoothed_saw));
    module_engine::set_value(rig.osc, Osc::kWaveformPlug, "0");
    e.run(64 + 8192);
    EXPECT_EQ(rig.osc->current_set(), &oscillator_wave_set(OscillatorWaveSet::sine));
    // The window starts 128 samples after the change, leaving time for the new value to arrive and
    // for the crossfade from saw to sine to finish. It ends at sample 12,224, inside the 12,352
    // rendered.
    const std::vector<float> after = rig.out->span(4096 + 128, 8000);
    EXPECT_NEAR(*std::max_element(after.begin(), after.end()), 0.5f, 1e-4f);
    // The pitch must survive the change of set. The tolerance is wider than in the frequency test
    // because 8000 samples hold only about 20 cycles of 110 Hz.
    EXPECT_LT(
        std::fabs(cents_between(frequency_by_zero_crossings(after, 0, after.size(), kRate), 110.0)),
        0.05);
}

}  // namespace
