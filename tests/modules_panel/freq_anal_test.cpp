// Spectrum analyser: the transform against a direct sum, the spectrum and band levels of a known
// sine, the floor of silence, the smoothing per analysis, and the wait for the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "modules/control/panel/real_fft.h"
#include "modules/control/panel/ug_freq_anal.h"
#include "modules/scripted_source.h"
#include "modules_panel/panel_test_rig.h"

namespace {

using module_test::module_engine;

constexpr int kN = ug_freq_anal::kCaptureLength;

float decibels(float value, float scale) {
    return 10.0f * std::log10(std::max(value, 1e-11f) * scale);
}

TEST(RealFft, MatchesTheDirectSumInItsLayout) {
    std::vector<float> data(kN);
    for (int i = 0; i < kN; ++i) {
        data[static_cast<size_t>(i)] =
            static_cast<float>(std::sin(0.37 * i) + 0.5 * std::cos(2.1 * i + 0.3) + 0.25);
    }
    const std::vector<float> x = data;
    real_fft_forward(data.data(), kN);
    for (int k : {0, 1, 2, 63, 64, 255, 256, 257, 400, 511, 512}) {
        SCOPED_TRACE(k);
        std::complex<double> sum = 0.0;
        for (int j = 0; j < kN; ++j) {
            sum += static_cast<double>(x[static_cast<size_t>(j)]) *
                   std::polar(1.0, -2.0 * std::numbers::pi * j * k / kN);
        }
        if (k == 0) {
            EXPECT_NEAR(data[0], sum.real(), 2e-3);
        } else if (k == kN / 2) {
            EXPECT_NEAR(data[1], sum.real(), 2e-3);
        } else {
            EXPECT_NEAR(data[static_cast<size_t>(2 * k)], sum.real(), 2e-3);
            EXPECT_NEAR(data[static_cast<size_t>(2 * k + 1)], sum.imag(), 2e-3);
        }
    }
}

class FreqAnalyser : public ::testing::Test {
protected:
    void build(double rate, module_test::scripted_source::wave wave) {
        engine_ = std::make_unique<module_engine>(64, rate);
        analyser_ = engine_->add<ug_freq_anal>();
        analyser_->set_module(&panel_);
        analyser_->set_display_arrays(spectrum_.data(), bands_.data());
        module_engine::wire(engine_->streaming(std::move(wave)), 0, analyser_, 0);
        engine_->start();
    }
    size_t peak_of(const std::vector<float>& values) const {
        return static_cast<size_t>(std::max_element(values.begin(), values.end()) - values.begin());
    }

    std::unique_ptr<module_engine> engine_;
    panel_test::panel_module panel_;
    std::vector<float> spectrum_ = std::vector<float>(ug_freq_anal::kSpectrumLength, 0.0f);
    std::vector<float> bands_ = std::vector<float>(ug_freq_anal::kBandCount, 0.0f);
    ug_freq_anal* analyser_ = nullptr;
};

TEST_F(FreqAnalyser, WindowIsSineSquared) {
    build(48000.0, [](sample_time) { return 0.0f; });
    EXPECT_EQ(analyser_->window(0), 0.0f);
    EXPECT_NEAR(analyser_->window(256), 0.5f, 1e-6);
    EXPECT_NEAR(analyser_->window(512), 1.0f, 1e-6);
    EXPECT_NEAR(analyser_->window(1023), std::pow(std::sin(std::numbers::pi / 1024), 2), 1e-7);
}

TEST_F(FreqAnalyser, ASineAtBin64PeaksAtEntry64AndApproachesByThreeQuartersPerAnalysis) {
    build(48000.0, [](sample_time t) {
        return static_cast<float>(std::sin(2.0 * std::numbers::pi * 64.0 * t / kN));
    });
    engine_->run(1024);
    // The capture completed with the block ending at 1024; the call queued at open for 1024
    // has not come yet.
    EXPECT_EQ(analyser_->analyses(), 1);
    EXPECT_EQ(panel_.requests_, 1);
    // Windowed (coherent gain 1/2), a full-scale sine gives n/4 = 256 at its bin, 128 beside it.
    const float at_bin = decibels(256.0f, ug_freq_anal::kSpectrumScale);
    const float beside = decibels(128.0f, ug_freq_anal::kSpectrumScale);
    EXPECT_EQ(peak_of(spectrum_), 64u);
    EXPECT_NEAR(spectrum_[64], 0.25f * at_bin, 1e-4);
    EXPECT_NEAR(spectrum_[63], 0.25f * beside, 1e-4);
    EXPECT_NEAR(spectrum_[65], 0.25f * beside, 1e-4);

    engine_->run(64);
    // The call queued at open analyses the same capture once more.
    EXPECT_EQ(analyser_->analyses(), 2);
    EXPECT_NEAR(spectrum_[64], (1.0f - 0.5625f) * at_bin, 1e-4);
    // Waiting for the panel: no more analyses.
    engine_->run(4096);
    EXPECT_EQ(analyser_->analyses(), 2);
    EXPECT_EQ(analyser_->captured(), 0);

    // Drawn: capture starts with the next block and completes 1024 samples later.
    panel_.drain();
    engine_->run(64);
    EXPECT_EQ(analyser_->captured(), 0);
    engine_->run(1024);
    EXPECT_EQ(analyser_->analyses(), 3);
    EXPECT_NEAR(spectrum_[64], (1.0f - 0.421875f) * at_bin, 1e-4);

    // The band around 3000 Hz (10 x 2^(i/48) Hz: i = 394.98) is the loudest.
    EXPECT_EQ(peak_of(bands_), 395u);
}

TEST_F(FreqAnalyser, SilenceShowsTheFloorInEveryBand) {
    build(48000.0, [](sample_time) { return 0.0f; });
    engine_->run(1088);
    const float floor = decibels(0.0f, ug_freq_anal::kBandScale);
    EXPECT_NEAR(floor, -119.89f, 0.01f);
    for (size_t i = 0; i < bands_.size(); ++i) {
        ASSERT_EQ(bands_[i], floor) << i;
    }
}

TEST_F(FreqAnalyser, BandsAboveHalfTheSampleRateReadTheFloor) {
    // At 22.05 kHz the bands from about 10.03 kHz up begin above the top bin.
    build(22050.0, [](sample_time t) {
        return static_cast<float>(std::sin(2.0 * std::numbers::pi * 64.0 * t / kN));
    });
    engine_->run(1088);
    const float floor = decibels(0.0f, ug_freq_anal::kBandScale);
    EXPECT_EQ(bands_[527], floor);
    EXPECT_GT(bands_[400], floor);
    // 64 x 22050 / 1024 = 1378 Hz lies in band 48 x log2(137.8) = 341, but the band rule takes
    // the interpolated value at each edge over the part of a bin beside it: band 341 (positions
    // 63.96 to 64.89) gets less than band 340 (63.04 to 63.96, inside one bin).
    EXPECT_EQ(peak_of(bands_), 340u);
    // The rule by hand over the ideal magnitudes 128, 256, 128 of bins 63, 64, 65.
    const auto magnitude = [](int bin) {
        return bin == 64 ? 256.0f : (bin == 63 || bin == 65 ? 128.0f : 0.0f);
    };
    for (int band : {339, 340, 341, 342}) {
        SCOPED_TRACE(band);
        const float step = 11.0f / 528.0f;
        const float half = step / 2.0f;
        const float r = 1.0f / 22050.0f;
        const float l = static_cast<float>(band) * step;
        const float lo = 10.0f * std::exp2(l - half) * r * 1024.0f + 0.5f;
        const float hi = 10.0f * std::exp2(l + half) * r * 1024.0f + 0.5f;
        const int first = static_cast<int>(lo);
        const int last = static_cast<int>(hi);
        const float fr = lo - std::floor(lo);
        const float fe = hi - std::floor(hi);
        float value;
        if (first == last) {
            const float fm = (lo + hi) / 2.0f - std::floor((lo + hi) / 2.0f);
            value = (magnitude(first) * (1 - fm) + fm * magnitude(first + 1)) * (hi - lo);
        } else {
            value = (1 - fr) * (magnitude(first) * (1 - fr) + fr * magnitude(first + 1));
            for (int j = first + 1; j < last; ++j) {
                value += (magnitude(j) + magnitude(j + 1)) / 2;
            }
            value += fe * (magnitude(last) * (1 - fe) + fe * magnitude(last + 1));
        }
        EXPECT_NEAR(bands_[static_cast<size_t>(band)], decibels(value, ug_freq_anal::kBandScale),
                    0.01f);
    }
}

}  // namespace
