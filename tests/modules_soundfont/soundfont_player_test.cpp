/*
 * Plays notes through the SoundFont player and checks pitch, level, envelope and voice handling in
 * the recorded output. A test loads a bank into the editor, selects a program, starts the rig, and
 * then alternates MIDI events at absolute sample times with runs that append to the output. Flat
 * samples make the output follow the envelope, while sines and noise test pitch and exact
 * equality. The voice's own stage and the synth's free voices are checked beside the sound, since
 * a silent voice may still be occupied.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "modules/signal_analysis.h"
#include "modules_soundfont/soundfont_test_rig.h"

namespace {

using namespace sf2_test;
using sf_test::played;
using sf_test::player_rig;

constexpr double kRate = 44100.0;
constexpr const char* kRealBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A looped sample holding one value (so the output is value x envelope level).
sample held_sample(int16_t value, int length = 4000) {
    // The loop leaves 100 samples at either end, so a looping voice keeps its taps on the flat
    // part. It also means that playing out after the loop can be told from looping on.
    sample s;
    s.name = "Held";
    s.data.assign(static_cast<size_t>(length), value);
    s.loop_start = 100;
    s.loop_end = static_cast<uint32_t>(length - 100);
    return s;
}

sample sine_sample() {
    sample s;
    s.name = "Sine";
    s.data = sine(100, 40, 32767.0);  // 441 Hz at 44.1 kHz
    // Twenty whole periods of 100 samples, so the wrap keeps the phase and the measured frequency
    // is not disturbed.
    s.loop_start = 1000;
    s.loop_end = 3000;
    return s;
}

// Times are in timecents, 2^(tc / 1200) seconds: -4800 is 1/16 s, 0 is 1 s and -12000 about 1 ms.
// Sustain is in centibels below full. The sample mode stays last because callers replace it
// through gens.back() to change the looping.
std::vector<gen> envelope(int attack_tc, int decay_tc, int sustain_cb, int release_tc) {
    return {set(Jzone::kAttackVolEnv, attack_tc), set(Jzone::kDecayVolEnv, decay_tc),
            set(Jzone::kSustainVolEnv, sustain_cb), set(Jzone::kReleaseVolEnv, release_tc),
            set(Jzone::kSampleModes, 1)};
}

zone looped_zone(std::vector<gen> gens, int sample_index = 0) {
    // The SoundFont format requires the sample id to be the last generator of a zone, so it is
    // added after the others.
    gens.push_back(sample_id(sample_index));
    return zone{std::move(gens)};
}

// The strongest partial between lo and hi Hz, placed between bins by a parabola through the
// log magnitudes (a tone rich in harmonics defeats zero-crossing counts).
double strongest_partial(const std::vector<float>& x, size_t from, double lo, double hi) {
    constexpr size_t kCount = 32768;
    const std::vector<double> m = module_test::magnitude_spectrum(x, from, kCount);
    // A bin is about 1.35 Hz wide, roughly 5 cents at 440 Hz, which is why the peak is refined
    // below.
    const double bin_hz = kRate / kCount;
    size_t best = static_cast<size_t>(lo / bin_hz);
    for (size_t k = best; k < static_cast<size_t>(hi / bin_hz); ++k) {
        if (m[k] > m[best]) {
            best = k;
        }
    }
    // Both neighbours of the peak are read, so lo must be at least one bin above zero and hi must
    // stay below the end of the spectrum.
    const double a = std::log(m[best - 1]);
    const double b = std::log(m[best]);
    const double c = std::log(m[best + 1]);
    // The offset leans towards the stronger neighbour: logs of 1, 3 and 2 give 0.5 * (1 - 2) / (1
    // - 6 + 2), about 0.17 of a bin upwards.
    return (static_cast<double>(best) + 0.5 * (a - c) / (a - 2.0 * b + c)) * bin_hz;
}

// The first sample that is not 0.
size_t first_sound(const std::vector<float>& x) {
    // When the whole output is silent this gives x.size(), which the tests below use as their
    // check for silence.
    const auto it = std::find_if(x.begin(), x.end(), [](float v) { return v != 0.0f; });
    return static_cast<size_t>(it - x.begin());
}

TEST(SoundfontPlayer, RealBankFluteSoundsItsKey) {
    if (!std::filesystem::exists(kRealBank)) {
        GTEST_SKIP() << kRealBank << " is not installed (package timgm6mb-soundfont)";
    }
    player_rig rig(4);
    ASSERT_EQ(rig.editor_.load_file(kRealBank), 0);
    rig.editor_.select(0, 0, 73);  // "Flute TB"
    rig.start();
    rig.note_on(64, 69, 100);
    // Long enough for the spectrum taken further down, which starts at 8000 and needs 32768
    // samples, up to 40768.
    rig.run(42000);
    const std::vector<float>& out = rig.left();
    ASSERT_EQ(out.size(), 42000u);
    // Key 69 on the sample "FluteA#5": root 69, correction -47 cents, 22500 Hz.
    EXPECT_EQ(rig.voice_player(0).increment(),
              static_cast<uint32_t>(std::exp2(-0.47 / 12.0) * 22500.0 / kRate * 16777216.0));
    const double hz = strongest_partial(out, 8000, 300.0, 600.0);
    EXPECT_NEAR(module_test::cents_between(hz, 440.0), 0.0, 15.0) << hz;
    EXPECT_EQ(rig.right(), rig.left());  // a mono sample

    // Level: the loop's peak sample x 0.25 x an envelope near full (sustain 47 cB: 0.953).
    SoundfontBank* bank = rig.editor_.bank();
    // Looks up the same key and velocity as the note, so the header belongs to the sample that was
    // heard.
    const Jzone* zone = bank->FindZone(0, 69, 100);
    ASSERT_NE(zone, nullptr);
    const sf_sample_header* s = bank->GetSampleHeader(zone->GetGenerator(Jzone::kSampleId));
    int peak_value = 0;
    for (uint32_t k = s->loop_start; k < s->loop_end; ++k) {
        peak_value = std::max(peak_value, std::abs(static_cast<int>(bank->sample_data()[k])));
    }
    const float peak = *std::max_element(out.begin() + 20000, out.end());
    // The range from 0.92 to 1.02 takes in the envelope's way from full level down to 0.953, and
    // small differences from interpolation.
    EXPECT_NEAR(peak / played(peak_value), 0.97, 0.05);
    EXPECT_EQ(rig.voice_player(0).stage(), ug_sample_player2::kDecay);
}

// Follows one voice through attack, decay, sustain and release, and compares the output with
// straight lines. Segment lengths are cut to whole samples: 44100 / 16 gives 2756 and 44100 / 8
// gives 5512.
TEST(SoundfontPlayer, LinearEnvelopeFromTheZone) {
    // Attack and decay 2^-4 s (2756 samples), sustain 500 cB (level 0.5), release 2^-3 s.
    player_rig rig(4);
    ASSERT_EQ(rig.editor_.load(one_instrument({looped_zone(envelope(-4800, -4800, 500, -3600))},
                                              {held_sample(16384)})
                                   .build()),
              0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(100, 60);
    rig.run(8000);
    ug_sample_player2& voice = rig.voice_player(0);
    EXPECT_EQ(voice.stage(), ug_sample_player2::kSustain);
    // The envelope times are kept on a volt scale with 1200 timecents to the volt and an offset of
    // 8000, so -4800 becomes about 2.667. On the sustain scale 10 is full level, so half is 5.
    EXPECT_FLOAT_EQ(voice.attack(), (-4800.0f + 8000.0f) / 1200.0f);
    EXPECT_FLOAT_EQ(voice.sustain(), 5.0f);
    EXPECT_EQ(voice.segment_samples(voice.attack()), 2756);
    EXPECT_EQ(voice.segment_samples(voice.release()), 5512);
    rig.note_off(8000, 60);
    rig.run(8000);

    const std::vector<float>& out = rig.left();
    const size_t s0 = first_sound(out);
    // A voice may start a little after its MIDI event. All later positions are counted from the
    // first sound, so that this delay does not matter.
    ASSERT_LT(s0, 200u);
    const float full = played(16384);  // 0.125
    // The first sample is already one step up, so sample s0 + k has the level (k + 1) / 2756. That
    // makes s0 + 1377 exactly half and s0 + 2755 exactly full.
    EXPECT_NEAR(out[s0], full / 2756.0f, 1e-6f);
    EXPECT_NEAR(out[s0 + 1377], full * 0.5f, 1e-5f);
    EXPECT_NEAR(out[s0 + 2755], full, 1e-5f);
    EXPECT_NEAR(out[s0 + 2756 + 1377], full * 0.75f, 1e-5f);  // halfway down to 0.5
    EXPECT_NEAR(out[s0 + 6000], full * 0.5f, 1e-6f);
    EXPECT_NEAR(out[7999], full * 0.5f, 1e-6f);
    // The note-off (as late after the MIDI as the note-on) releases over 5512 samples.
    const size_t off = 8000 + (s0 - 100);
    // Half of the release takes the level from 0.5 to 0.25. The release thus spends its full
    // length on whatever level it starts from, instead of falling at a fixed slope.
    EXPECT_NEAR(out[off + 2756], full * 0.25f, 1e-4f);
    EXPECT_GT(out[off + 5500], 0.0f);
    EXPECT_EQ(out[off + 5520], 0.0f);
    // Silence is not enough: the voice must also let go of its zone and be free for another note.
    EXPECT_EQ(voice.stage(), ug_sample_player2::kIdle);
    EXPECT_FALSE(voice.has_zone());
    EXPECT_TRUE(rig.synth_->voice_at(0)->is_free());
}

// A sustain of 1000 centibels is level 0, so there is nothing left to hold after the decay. The
// voice must free itself there although no note-off was ever sent.
TEST(SoundfontPlayer, ZeroSustainEndsTheVoiceAtTheEndOfTheDecay) {
    player_rig rig(4);
    ASSERT_EQ(rig.editor_.load(one_instrument({looped_zone(envelope(-4800, -4800, 1000, -3600))},
                                              {held_sample(16384)})
                                   .build()),
              0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(100, 60);
    rig.run(8000);
    const std::vector<float>& out = rig.left();
    const size_t s0 = first_sound(out);
    // Sample 2700 of the 2756 in the decay is still at about 2 percent. A few samples past the end
    // the output has to be exactly 0.
    EXPECT_GT(out[s0 + 2756 + 2700], 0.0f);
    EXPECT_EQ(out[s0 + 2756 + 2760], 0.0f);
    EXPECT_EQ(rig.voice_player(0).stage(), ug_sample_player2::kIdle);
    EXPECT_TRUE(rig.synth_->voice_at(0)->is_free());
}

TEST(SoundfontPlayer, NoteOffDuringTheAttackReleasesFromTheLevelReached) {
    // Attack 1 s; the note-off comes a tenth of the way up.
    player_rig rig(4);
    ASSERT_EQ(rig.editor_.load(
                  one_instrument({looped_zone(envelope(0, -4800, 0, -2400))}, {held_sample(16384)})
                      .build()),
              0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(100, 60);
    // 4410 samples into an attack of 44100 the level is 0.1. If the release started from full or
    // from the sustain level, the output would jump and the peak would be far higher.
    rig.note_off(100 + 4410, 60);
    rig.run(30000);
    const std::vector<float>& out = rig.left();
    const float peak = *std::max_element(out.begin(), out.end());
    EXPECT_NEAR(peak, played(16384) * 0.1f, 1e-4f);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_EQ(rig.voice_player(0).stage(), ug_sample_player2::kIdle);
}

// The zone's release of 2400 timecents lasts 4 seconds, so a stop within a few milliseconds can
// only come from the hard stop's own release time.
TEST(SoundfontPlayer, HardStopReleasesInAboutFiveMilliseconds) {
    player_rig rig(4);
    ASSERT_EQ(rig.editor_.load(one_instrument({looped_zone(envelope(-12000, -4800, 0, 2400))},
                                              {held_sample(16384)})
                                   .build()),
              0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(0, 60);
    rig.run(1000);
    ug_sample_player2& voice = rig.voice_player(0);
    EXPECT_EQ(voice.segment_samples(ug_sample_player2::kHardStopRelease), 217);
    // Called directly on the voice between two runs, so the fast release starts with sample 1000.
    voice.hard_stop(0, 60, 64);
    EXPECT_EQ(voice.stage(), ug_sample_player2::kRelease);
    EXPECT_FLOAT_EQ(voice.release(), (2400.0f + 8000.0f) / 1200.0f);  // restored afterwards
    rig.run(320);
    ASSERT_EQ(rig.left().size(), 1320u);
    const float full = played(16384);
    EXPECT_NEAR(rig.left()[999], full, 1e-6f);
    // Sample 1108 is the 109th step of 217, which leaves about 0.498 of the full level.
    EXPECT_NEAR(rig.left()[1000 + 108], full * (1.0f - 109.0f / 217.0f), 1e-4f);
    EXPECT_GT(rig.left()[1000 + 215], 0.0f);
    EXPECT_EQ(rig.left()[1000 + 218], 0.0f);
    EXPECT_EQ(voice.stage(), ug_sample_player2::kIdle);
}

TEST(SoundfontPlayer, KeyOutsideEveryZoneIsSilent) {
    player_rig rig(4);
    ASSERT_EQ(
        rig.editor_.load(
            one_instrument({zone{{key_range(60, 72), set(Jzone::kSampleModes, 1), sample_id(0)}}},
                           {held_sample(16384)})
                .build()),
        0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(0, 40);
    rig.run(2000);
    EXPECT_EQ(first_sound(rig.left()), rig.left().size());
    EXPECT_EQ(rig.voice_player(0).stage(), ug_sample_player2::kIdle);
    // A key inside the range is played afterwards to show that the silent note neither blocked a
    // voice nor stopped the player.
    rig.note_on(2000, 65);
    rig.run(2000);
    EXPECT_LT(first_sound(rig.left()), 2100u);
}

TEST(SoundfontPlayer, DisabledChannelsAndAMissingBankLetNoMidiThrough) {
    {
        // The same key is sent first on disabled channel 1 and then on channel 0. In the first
        // case the voice must stay free, which shows that the note was held back and not merely
        // played silently.
        player_rig rig(4);
        ASSERT_EQ(rig.editor_.load(
                      one_instrument({looped_zone(envelope(-12000, 0, 0, 0))}, {held_sample(16384)})
                          .build()),
                  0);
        rig.editor_.select(0, 0, 0);
        rig.editor_.select(1, 0, 0);
        rig.editor_.bank()->set_channel_enabled(1, false);
        rig.start();
        rig.note_on(0, 60, 100, 1);
        rig.run(1000);
        EXPECT_EQ(first_sound(rig.left()), rig.left().size());
        EXPECT_TRUE(rig.synth_->voice_at(0)->is_free());
        rig.note_on(1000, 60, 100, 0);
        rig.run(1000);
        EXPECT_LT(first_sound(rig.left()), 1100u);
    }
    {
        player_rig rig(4);
        rig.start();  // no bank
        rig.note_on(0, 60);
        rig.run(1000);
        EXPECT_EQ(rig.player_->bank(), nullptr);
        EXPECT_TRUE(rig.synth_->voice_at(0)->is_free());
        EXPECT_EQ(first_sound(rig.left()), rig.left().size());
    }
}

TEST(SoundfontPlayer, PitchBendChangesTheRateAtOnce) {
    player_rig rig(4);
    ASSERT_EQ(
        rig.editor_.load(
            one_instrument({looped_zone(envelope(-12000, 8000, 0, 0))}, {sine_sample()}).build()),
        0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(0, 69);
    rig.run(20000);
    // The two data bytes form 14 bits, low byte first: 0x7F, 0x7F is 16383, and less the centre of
    // 8192 it is 8191.
    rig.send(20000, 0xE0, 0x7F, 0x7F);  // +8191: 2 semitones x 8191 / 8192
    rig.run(20000);
    const std::vector<float>& out = rig.left();
    // The windows leave out the samples around 20000, so neither measurement mixes the two
    // pitches.
    const double before = module_test::frequency_by_zero_crossings(out, 2000, 19900, kRate);
    const double after = module_test::frequency_by_zero_crossings(out, 20200, 40000, kRate);
    EXPECT_NEAR(module_test::cents_between(before, 441.0), 0.0, 1.0);
    EXPECT_NEAR(module_test::cents_between(after, 441.0), 200.0 * 8191.0 / 8192.0, 1.0);
    EXPECT_NEAR(rig.voice_player(0).bend(), 8191.0f / 8192.0f, 1e-6f);
}

TEST(SoundfontPlayer, ANoteStartsWithItsChannelsBend) {
    player_rig rig(4);
    ASSERT_EQ(
        rig.editor_.load(
            one_instrument({looped_zone(envelope(-12000, 8000, 0, 0))}, {sine_sample()}).build()),
        0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    // No note is sounding when this arrives, so the channel has to remember the bend and give it
    // to the note that starts at 10.
    rig.send(0, 0xE0, 0x00, 0x00);  // -8192: two semitones down
    rig.note_on(10, 69);
    rig.run(20000);
    const double hz = module_test::frequency_by_zero_crossings(rig.left(), 2000, 20000, kRate);
    EXPECT_NEAR(module_test::cents_between(hz, 441.0), -200.0, 1.0);
}

TEST(SoundfontPlayer, ProgramAndBankChangesFromMidi) {
    sf2_file file;
    file.samples = {held_sample(8192), held_sample(16384)};
    // A release of -12000 lasts about 43 samples, so the first note is gone well before the second
    // starts at 1100. The level at 2500 then belongs to the second note alone.
    file.instruments = {{"A", {looped_zone(envelope(-12000, 8000, 0, -12000), 0)}},
                        {"B", {looped_zone(envelope(-12000, 8000, 0, -12000), 1)}}};
    file.presets = {{"A", 0, 0, {zone{{instrument(0)}}}}, {"B", 3, 2, {zone{{instrument(1)}}}}};
    player_rig rig(4);
    ASSERT_EQ(rig.editor_.load(file.build()), 0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(0, 60);
    rig.run(1000);
    EXPECT_NEAR(rig.left()[900], played(8192), 1e-6f);
    rig.note_off(1000, 60);
    rig.send(1000, 0xB0, 0, 2);  // bank select 2
    rig.send(1000, 0xC0, 3, 0);  // program 3
    // The note comes after both changes and must already use them. Had only the program arrived,
    // no preset would match, as program 3 exists only in bank 2.
    rig.note_on(1100, 62);
    rig.run(2000);
    EXPECT_EQ(rig.editor_.bank()->channel(0).bank, 2);
    EXPECT_EQ(rig.editor_.bank()->channel(0).program, 3);
    EXPECT_NEAR(rig.left()[2500], played(16384), 1e-6f);
}

TEST(SoundfontPlayer, StereoSamplesPlayOnBothSides) {
    sample right = held_sample(4096);
    sample left = held_sample(12288);
    right.type = sf_sample_header::kRight;
    right.link = 1;
    left.type = sf_sample_header::kLeft;
    left.link = 0;
    player_rig rig(4);
    ASSERT_EQ(
        rig.editor_.load(
            one_instrument({looped_zone(envelope(-12000, 8000, 0, 0), 0)}, {right, left}).build()),
        0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(0, 69);
    rig.run(2000);
    // The two levels differ by a factor of three, so swapped sides or a mono fallback would fail
    // at least one of these checks.
    EXPECT_NEAR(rig.right()[1500], played(4096), 1e-6f);
    EXPECT_NEAR(rig.left()[1500], played(12288), 1e-6f);
}

TEST(SoundfontPlayer, TwoNotesSoundInTwoVoices) {
    player_rig rig(4);
    ASSERT_EQ(rig.editor_.load(
                  one_instrument({looped_zone(envelope(-12000, 8000, 0, 0))}, {held_sample(8192)})
                      .build()),
              0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(0, 60);
    rig.note_on(500, 64);
    rig.run(2000);
    // At 400 only the first note plays. Once the second has started, the voices add up to twice
    // the level, from 0.0625 to 0.125.
    EXPECT_NEAR(rig.left()[400], played(8192), 1e-6f);
    EXPECT_NEAR(rig.left()[1500], 2.0f * played(8192), 1e-6f);
}

TEST(SoundfontPlayer, LoopWhileHeldPlaysOutAfterTheNoteOff) {
    // Samples of 4000 looped 100..3900 while held; the release (8 s) outlasts the sample.
    std::vector<gen> gens = envelope(-12000, 8000, 0, 3600);
    // Replaces the continuous loop that envelope puts last with mode 3, which loops only while the
    // note is held.
    gens.back() = set(Jzone::kSampleModes, 3);
    player_rig rig(4);
    ASSERT_EQ(rig.editor_.load(one_instrument({looped_zone(gens)}, {held_sample(16384)}).build()),
              0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(0, 69);
    rig.run(10000);
    EXPECT_GT(rig.left()[9999], 0.0f);  // still looping
    ug_sample_player2& voice = rig.voice_player(0);
    // Taken right at the note-off, because it determines how many samples are left to play.
    const int64_t position = voice.position();
    rig.note_off(10000, 69);
    rig.run(6000);
    // From the note-off it plays on to the sample's end (at most 3900 samples) and ends there.
    EXPECT_EQ(voice.stage(), ug_sample_player2::kIdle);
    EXPECT_EQ(rig.left().back(), 0.0f);
    // Counts the zeros at the end of the output, so end_at is the index just past the last sound.
    const size_t last = static_cast<size_t>(
        std::find_if(rig.left().rbegin(), rig.left().rend(), [](float v) { return v != 0.0f; }) -
        rig.left().rbegin());
    const int64_t end_at = static_cast<int64_t>(rig.left().size() - last);
    // The key is the root key, so one source sample is played per output sample. The tolerance of
    // 4 allows for the fraction and the delay of the note-off.
    EXPECT_NEAR(static_cast<double>(end_at - 10000), static_cast<double>(4000 - position), 4.0);
    // Bend that arrives while no zone plays is not taken by the voice.
    rig.send(16000, 0xE0, 0x7F, 0x7F);
    rig.run(256);
    EXPECT_EQ(voice.bend(), 0.0f);
}

}  // namespace

namespace {

// A one-sample host block runs every sample through the per-sample rules; longer blocks run the
// kernel over spans, four samples at once: the samples are the same to the bit.
TEST(SoundfontPlayer, TheHostBlockChangesNoSample) {
    // Noise makes each output sample depend on the exact position and fraction; a flat sample
    // would hide a small error in either. The seed is passed by value, so each call gives the same
    // data.
    const auto noise = [](const char* name, int length, uint32_t seed) {
        sample s;
        s.name = name;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            s.data.push_back(static_cast<int16_t>(seed >> 16));
        }
        s.loop_start = 300;
        s.loop_end = static_cast<uint32_t>(length - 300);
        return s;
    };
    sample mono = noise("Mono", 6000, 1u);
    sample right = noise("Right", 5000, 2u);
    sample left = noise("Left", 3000, 3u);  // shorter: its side falls silent past its data
    right.type = sf_sample_header::kRight;
    right.link = 2;
    left.type = sf_sample_header::kLeft;
    left.link = 1;
    // A key range has to come first in a zone, so it is inserted at the front, and the mode
    // replaces the last entry of the envelope. looped_zone then adds the sample id behind it.
    const auto with = [](std::vector<gen> gens, int key_low, int key_high, int mode) {
        gens.insert(gens.begin(), key_range(key_low, key_high));
        gens.back() = set(Jzone::kSampleModes, mode);
        return gens;
    };
    // Attack and decay last about 1378 and 2455 samples, so the envelope changes stage within
    // blocks as well as between them.
    const std::vector<gen> shape = envelope(-6000, -5000, 300, -5500);
    const riff_test::bytes bank =
        one_instrument(
            {looped_zone(with(shape, 0, 49, 1), 0), looped_zone(with(shape, 50, 59, 0), 0),
             looped_zone(with(shape, 60, 69, 3), 0), looped_zone(with(shape, 70, 127, 1), 1)},
            {mono, right, left})
            .build();
    // Keys two octaves apart and between, notes ending while others start, a pitch bend.
    const auto render = [&](int block) {
        player_rig rig(6, block);
        EXPECT_EQ(rig.editor_.load(bank), 0);
        rig.editor_.select(0, 0, 0);
        rig.start();
        rig.note_on(0, 45);
        // Times such as 7, 901 and 2003 fall inside the longer blocks tested below, so a block has
        // to be split at the event.
        rig.note_on(7, 55);
        rig.note_on(130, 64);
        rig.note_on(901, 81);
        rig.note_off(1500, 64);
        // The bend is 90 * 128 - 8192 = 3328, about 0.81 of a semitone up, and arrives while notes
        // are sounding, so their rate changes within a span.
        rig.send(1777, 0xE0, 0, 90);
        rig.note_on(2003, 33, 80);
        rig.note_off(2600, 45);
        rig.note_off(3100, 81);
        rig.run(9000, block);
        return std::pair{rig.left(), rig.right()};
    };
    const auto [want_left, want_right] = render(1);
    ASSERT_EQ(want_left.size(), 9000u);
    double level = 0.0;
    for (const float v : want_right) {
        level += std::fabs(v);
    }
    // The right side is the one measured. Without this check, two silent renders would count as
    // equal.
    EXPECT_GT(level / 9000.0, 0.01);  // it sounds
    // 441 leaves a remainder of one when divided by four, so the samples left over after the
    // groups of four are tested too.
    for (const int block : {4, 64, 256, 441}) {
        const auto [got_left, got_right] = render(block);
        ASSERT_EQ(got_left.size(), want_left.size());
        for (size_t i = 0; i < want_left.size(); ++i) {
            // Bit patterns are compared, so a difference in rounding or in the sign of a zero also
            // counts as a failure.
            ASSERT_EQ(std::bit_cast<uint32_t>(got_left[i]), std::bit_cast<uint32_t>(want_left[i]))
                << "left, block " << block << " sample " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(got_right[i]), std::bit_cast<uint32_t>(want_right[i]))
                << "right, block " << block << " sample " << i;
        }
    }
}

}  // namespace
