// Real Linux VST 2 plug-ins from Debian packages, loaded and played through the wrapper as any
// host would. Each test is skipped when its plug-in is not installed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "hosting/audio_summary.h"
#include "hosting/offline_renderer.h"
#include "hosting/vst_wrapper.h"
#include "hosting_test_support.h"
#include "platform/message_sink.h"

namespace {

using namespace vl;

// Fixed install paths; a plug-in installed elsewhere counts as missing and its tests are skipped.
constexpr char kKars[] = "/usr/lib/vst/Kars-vst.so";
constexpr char kFreeverb[] = "/usr/lib/vst/MaFreeverb-vst.so";
constexpr char kThreeBandEq[] = "/usr/lib/vst/3BandEQ-vst.so";
constexpr char kLspEqualizer[] = "/usr/lib/vst/lsp-plugins/para-equalizer-x16-mono.so";
constexpr char kAmsynth[] = "/usr/lib/vst/amsynth_vst.so";

// The skip returns from the function it stands in, so this belongs directly in a test body, before
// anything that touches the plug-in. Used in a helper, it would leave just the helper and the test
// would go on.
#define SKIP_WITHOUT(path)        \
    if (!test::file_exists(path)) \
    GTEST_SKIP() << path << " is not installed"

// Equal temperament from note 69 at 440 Hz; twelve notes lower, note 57 is 220 Hz.
double note_hz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

TEST(ThirdPartyPlugins, KarsSoundsAtThePitchOfItsNote) {
    SKIP_WITHOUT(kKars);
    constexpr double kRate = 48000;
    for (const int note : {57, 69}) {
        OfflineRenderer renderer(kRate, 441);
        ASSERT_EQ(renderer.Load(kKars), 0);
        VST_Wrapper& kars = renderer.Plugin();
        EXPECT_EQ(kars.EffectName(), "Kars");
        EXPECT_EQ(kars.NumInputs(), 0);
        EXPECT_EQ(kars.NumOutputs(), 1);
        EXPECT_EQ(kars.Flags() & EFFECT_IS_SYNTH, EFFECT_IS_SYNTH);
        EXPECT_EQ(kars.GetParamName(0), "Sustain");
        // The note is held from frame 1000 to 24000, so the stretches measured below, which end by
        // frame 9000, lie before its release.
        const std::vector<TimedMidi> midi = {{1000, 0x90, static_cast<uint8_t>(note), 100},
                                             {24000, 0x80, static_cast<uint8_t>(note), 0}};
        const auto out = renderer.Render({}, midi, 36000);
        ASSERT_EQ(out.size(), 1u);
        const std::vector<float> before(out[0].begin(), out[0].begin() + 1000);
        // Exact zero is expected: any sound here would mean the note was delivered early.
        EXPECT_EQ(measure_levels(before).peak, 0.0) << "silent before the note";
        const std::vector<float> sounding(out[0].begin() + 1000, out[0].begin() + 9000);
        const ChannelLevels levels = measure_levels(sounding);
        EXPECT_TRUE(levels.finite);
        EXPECT_GT(levels.rms, 0.05) << note;
        EXPECT_LE(levels.peak, 1.5) << note;
        // Starts 1000 frames into the note, past its onset. The 4800 frames are long enough for
        // the lowest pitch searched, 50 Hz, whose period is 960 frames.
        const double hz = test::estimate_frequency_hz(out[0], 2000, 4800, kRate);
        // 2 percent is well under a semitone, about 6 percent, so a neighbouring note or a wrong
        // octave fails.
        EXPECT_NEAR(hz / note_hz(note), 1.0, 0.02) << note << ": " << hz << " Hz";
    }
}

TEST(ThirdPartyPlugins, FreeverbIsOneInOneOutAndLeavesATail) {
    SKIP_WITHOUT(kFreeverb);
    OfflineRenderer renderer(44100, 997);
    ASSERT_EQ(renderer.Load(kFreeverb), 0);
    EXPECT_EQ(renderer.Plugin().NumInputs(), 1);
    EXPECT_EQ(renderer.Plugin().NumOutputs(), 1);
    EXPECT_FALSE(renderer.Plugin().Flags() & EFFECT_IS_SYNTH);
    std::vector<std::vector<float>> input(1, std::vector<float>(44100));
    // A tone in the first 2000 frames, then silence. The tail measured below starts at frame
    // 10000, so at least 8000 silent input frames lie between and the direct sound cannot account
    // for it.
    for (size_t i = 0; i < 2000; ++i)
        input[0][i] = static_cast<float>(std::sin(i * 0.05));
    const auto out = renderer.Render(input, {}, 44100);
    ASSERT_EQ(out.size(), 1u);
    const std::vector<float> tail(out[0].begin() + 10000, out[0].begin() + 20000);
    const ChannelLevels levels = measure_levels(tail);
    EXPECT_TRUE(levels.finite);
    EXPECT_GT(levels.rms, 1e-4) << "the reverb rings on after its input ended";
    // A tail that built up instead of dying away would break this bound.
    EXPECT_LT(levels.peak, 1.0);
}

TEST(ThirdPartyPlugins, ThreeBandEqNamesItsSixParameters) {
    SKIP_WITHOUT(kThreeBandEq);
    // Declared before the wrapper that gets its address, so it is destroyed after it.
    test::RecordingOwner owner;
    VST_Wrapper eq(&owner);
    ASSERT_EQ(eq.Load(kThreeBandEq), 0);
    EXPECT_EQ(eq.EffectName(), "3 Band EQ");
    EXPECT_EQ(eq.UniqueId(), four_char_code('D', '3', 'E', 'Q'));
    ASSERT_EQ(eq.NumParams(), 6);
    const char* const names[] = {"Low", "Mid", "High", "Master", "Low-Mid Freq", "Mid-High Freq"};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(eq.GetParamName(i), names[i]) << i;
    EXPECT_EQ(eq.GetParamLabel(0), "dB");
    // One past the last parameter: the wrapper must answer with an empty name.
    EXPECT_EQ(eq.GetParamName(6), "");
    // Out of range on purpose, to see what value reaches the plug-in.
    eq.SetParameter(4, 2.0f);
    EXPECT_EQ(eq.GetParameter(4), 1.f) << "sent clamped to 0..1";
    EXPECT_EQ(eq.NumInputs(), 2);
    EXPECT_EQ(eq.NumOutputs(), 2);
}

// The LSP library loads its real code from a second library of its own, which it frees again on
// close; under AddressSanitizer that library is kept so that its leaks stay attributable.
void keep_lsp_core_mapped() {
#if defined(__SANITIZE_ADDRESS__)
    // Finds the second library by the start of its name; rfind from position 0 tests just the
    // prefix. RTLD_NODELETE keeps it mapped whatever closes follow, so the handle need not be
    // kept. The folder must exist, as the iterator throws otherwise, and so the caller runs the
    // skip check first.
    const std::filesystem::path folder = std::filesystem::path(kLspEqualizer).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("lsp-plugins-vst2", 0) == 0)
            dlopen(entry.path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#endif
}

TEST(ThirdPartyPlugins, LspEqualizerHasOnlyTheNewEntryAnd154Parameters) {
    SKIP_WITHOUT(kLspEqualizer);
    keep_lsp_core_mapped();
    // Opened directly, beside the wrapper, to look at the exported names. A lookup through this
    // handle searches the library and what it depends on, so the main of the test program itself
    // is not found.
    void* library = dlopen(kLspEqualizer, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(dlsym(library, "VSTPluginMain"), nullptr);
    EXPECT_EQ(dlsym(library, "main"), nullptr);
    dlclose(library);

    OfflineRenderer renderer(48000, 441);
    ASSERT_EQ(renderer.Load(kLspEqualizer), 0);
    VST_Wrapper& lsp = renderer.Plugin();
    EXPECT_EQ(lsp.NumParams(), 154);
    EXPECT_EQ(lsp.NumInputs(), 1);
    EXPECT_EQ(lsp.NumOutputs(), 1);
    EXPECT_FALSE(lsp.GetParamName(0).empty());
    // Indices run from 0 to 153: the last must have a name and the one after it must not.
    EXPECT_FALSE(lsp.GetParamName(153).empty());
    EXPECT_EQ(lsp.GetParamName(154), "");
    // Flat by default: a tone comes through at its own level.
    std::vector<std::vector<float>> input(1, std::vector<float>(48000));
    // 1000 Hz at 48000 frames per second is 48 frames per period.
    for (size_t i = 0; i < input[0].size(); ++i)
        input[0][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000));
    const auto out = renderer.Render(input, {}, 48000);
    ASSERT_EQ(out.size(), 1u);
    // Drops the first half second, so start-up effects stay out of the level. The 24000 frames
    // left are 500 whole periods.
    const std::vector<float> steady(out[0].begin() + 24000, out[0].end());
    const ChannelLevels levels = measure_levels(steady);
    // The level of a sine is its amplitude over the root of two, here about 0.354. The margin of
    // 0.05 allows roughly 1 dB either way.
    EXPECT_NEAR(levels.rms, 0.5 / std::sqrt(2.0), 0.05);
}

TEST(ThirdPartyPlugins, AmsynthProgramsAndChunkRoundTrip) {
    SKIP_WITHOUT(kAmsynth);
    test::RecordingOwner owner;
    VST_Wrapper amsynth(&owner);
    ASSERT_EQ(amsynth.Load(kAmsynth), 0);
    EXPECT_EQ(amsynth.NumPrograms(), 3584);
    EXPECT_EQ(amsynth.CachedProgramCount(), 3584);
    EXPECT_FALSE(amsynth.ProgramName(0).empty());
    EXPECT_EQ(amsynth.Flags() & EFFECT_PROGRAMS_ARE_CHUNKS, EFFECT_PROGRAMS_ARE_CHUNKS);

    void* data = nullptr;
    const intptr_t size = amsynth.GetChunk(&data, false);
    ASSERT_GT(size, 0);
    // A copy of its own, because the plug-in is changed and asked for a chunk again before the
    // bytes are compared.
    const std::vector<char> saved(static_cast<char*>(data), static_cast<char*>(data) + size);
    const float before = amsynth.GetParameter(0);
    // Picks the value on the far side of the middle, which is at least 0.4 away from the present
    // one, so the change is certain to be visible.
    amsynth.SetParameter(0, before > 0.5f ? 0.1f : 0.9f);
    EXPECT_NE(amsynth.GetParameter(0), before);
    amsynth.SetChunk(saved.data(), size, false);  // it answers 0 although it takes the chunk
    EXPECT_FLOAT_EQ(amsynth.GetParameter(0), before);
    void* again = nullptr;
    const intptr_t size_again = amsynth.GetChunk(&again, false);
    // Size before contents: after the restore the plug-in must write the same bytes again, not
    // just return one parameter to its old value.
    ASSERT_EQ(size_again, size);
    EXPECT_EQ(std::vector<char>(static_cast<char*>(again), static_cast<char*>(again) + size_again),
              saved);
}

TEST(ThirdPartyPlugins, AmsynthPlaysANote) {
    SKIP_WITHOUT(kAmsynth);
    OfflineRenderer renderer(44100, 997);
    ASSERT_EQ(renderer.Load(kAmsynth), 0);
    // Held from frame 100 to 30000; the level is taken from 5000 to 25000, clear of both the
    // attack and the release.
    const auto out = renderer.Render({}, {{100, 0x90, 69, 110}, {30000, 0x80, 69, 0}}, 40000);
    ASSERT_EQ(out.size(), 2u);
    const std::vector<float> sounding(out[0].begin() + 5000, out[0].begin() + 25000);
    EXPECT_GT(measure_levels(sounding).rms, 0.01);
    // The second channel is checked just for infinities and values that are not numbers, not for
    // its level.
    EXPECT_TRUE(measure_levels(out[1]).finite);
}

}  // namespace
