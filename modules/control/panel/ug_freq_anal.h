// "Freq Analyser": captures 1024 samples of "Signal in", windows them (sin squared), transforms
// them and writes two decibel displays into arrays its panel owns: a smoothed 512-point spectrum
// on a linear frequency axis and 528 bands of 1/48 octave from 10 Hz up. It then waits until the
// panel has drawn the result before it captures again, so at most one transform per 1024 samples
// runs, none while the panel is behind. "Frequency Scale" matters to the panel only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_freq_anal : public ug_base {
public:
    static constexpr int kSignalInPlug = 0;
    static constexpr int kCaptureLength = 1024;
    static constexpr int kSpectrumLength = 512;
    static constexpr int kBandCount = 528;
    static constexpr float kOctavesCovered = 11.0f;
    static constexpr float kLowestFrequency = 10.0f;
    // Floor of every magnitude before the decibel step.
    static constexpr float kSmallestMagnitude = 1e-11f;
    static constexpr float kBandScale = 0.1025390625f;
    static constexpr float kSpectrumScale = 0.00839843787252903f;

    // Display unit kept out of the polyphony walks.
    ug_freq_anal();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Makes the buffers and the window (once), base open, capture, and one analysis 1024
    // samples on.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_freq_anal"; }

    // Set by the panel after it made the unit: its kSpectrumLength and kBandCount floats (either
    // may be none).
    void set_display_arrays(float* spectrum, float* bands) {
        spectrum_out_ = spectrum;
        bands_out_ = bands;
    }

    int captured() const { return captured_; }
    int analyses() const { return analyses_; }
    // Window weight i (after open).
    float window(int i) const { return window_[static_cast<size_t>(i)]; }

    // --- process routines ---
    void capture_samples(int start_offset, int sample_count);
    void wait_for_display(int start_offset, int sample_count);

    // The transform of the captured samples into the panel's arrays.
    void analyse();

private:
    bool display_pending() const;
    void write_bands(const float* magnitudes);

    float* spectrum_out_ = nullptr;
    float* bands_out_ = nullptr;
    std::unique_ptr<float[]> capture_;
    std::unique_ptr<float[]> work_;
    std::unique_ptr<float[]> window_;
    float* input_samples_ = nullptr;
    int captured_ = 0;
    int16_t frequency_scale_ = 1;
    int band_count_ = kBandCount;
    int analyses_ = 0;
};
