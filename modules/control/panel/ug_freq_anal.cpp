/*
 * Turns stretches of input into decibel figures for a display. capture_samples fills capture_ and,
 * once it is full, runs analyse, which windows the samples into work_, transforms them there and
 * reduces them to magnitudes for the bands and the smoothed spectrum. wait_for_display then holds
 * off the next capture while a refresh is still queued. captured_ is the fill level that capture
 * and analysis share, and open must have made the buffers first.
 */
#include "modules/control/panel/ug_freq_anal.h"

#include <algorithm>
#include <cmath>

#include "engine/refreshable.h"
#include "modules/control/panel/real_fft.h"

namespace {

// pi as the window has it, in single precision.
constexpr float kWindowPi = 3.1415927f;

// The floor keeps silence finite: a value of 0 gives about -119.9 with kBandScale and -130.8 with
// kSpectrumScale.
float decibels(float value, float scale) {
    return 10.0f * std::log10(std::max(value, ug_freq_anal::kSmallestMagnitude) * scale);
}

}  // namespace

ug_freq_anal::ug_freq_anal() {
    set_flag(UGF_DISPLAY_ONLY | UGF_POLYPHONY_WALL, true);
}

std::unique_ptr<ug_base> ug_freq_anal::create_instance() const {
    return std::make_unique<ug_freq_anal>();
}

void ug_freq_anal::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "",
                      &input_samples_);
    pins.emplace_back(&frequency_scale_, "Frequency Scale", DR_PARAMETER, DT_ENUM, "1",
                      "Linear, Log", 0u, "Changes Frequency scaling");
}

void ug_freq_anal::open() {
    // A second open keeps the buffers and the window, whose weights are 0 at i = 0, 0.5 at 256 and
    // 1 at 512.
    if (!window_) {
        capture_ = std::make_unique<float[]>(kCaptureLength);
        work_ = std::make_unique<float[]>(kCaptureLength);
        window_ = std::make_unique<float[]>(kCaptureLength);
        for (int i = 0; i < kCaptureLength; ++i) {
            const double s =
                std::sin(static_cast<double>(i) * static_cast<double>(kWindowPi) / kCaptureLength);
            window_[static_cast<size_t>(i)] = static_cast<float>(s * s);
        }
    }
    ug_base::open();
    captured_ = 0;
    set_process_routine(&ug_freq_anal::capture_samples);
    queue_function_call(clock() + kCaptureLength, &ug_freq_anal::analyse);
}

bool ug_freq_anal::display_pending() const {
    const auto* display = dynamic_cast<const Refreshable*>(module());
    return display && display->is_queued();
}

void ug_freq_anal::capture_samples(int start_offset, int sample_count) {
    // Input beyond the full buffer is dropped; the next capture starts with a later span.
    const int n = std::min(sample_count, kCaptureLength - captured_);
    std::copy_n(input_samples_ + start_offset, n, capture_.get() + captured_);
    captured_ += n;
    if (captured_ == kCaptureLength) {
        analyse();
        set_process_routine(&ug_freq_anal::wait_for_display);
    }
}

void ug_freq_anal::wait_for_display(int, int) {
    if (!display_pending()) {
        set_process_routine(&ug_freq_anal::capture_samples);
    }
}

// Integrates the linear magnitudes between each band's edges, given as bin positions plus 0.5. At
// 44100 Hz band 0 runs from about 0.7305 to 0.7339, inside one cell, so it takes the value
// interpolated at its middle times that small width.
void ug_freq_anal::write_bands(const float* w) {
    const float step = kOctavesCovered / static_cast<float>(band_count_);
    const float half = step / 2.0f;
    const float r = 1.0f / static_cast<float>(sample_rate());
    const float top = static_cast<float>(kSpectrumLength);
    for (int i = 0; i < band_count_; ++i) {
        const float l = static_cast<float>(i) * step;
        const float lo =
            kLowestFrequency * std::exp2(l - half) * r * static_cast<float>(kCaptureLength) + 0.5f;
        float hi =
            kLowestFrequency * std::exp2(l + half) * r * static_cast<float>(kCaptureLength) + 0.5f;
        // Capped at 512, hi has no fraction, so w[513], which is still raw transform output, is
        // weighted by 0.
        if (!(hi < top)) {
            hi = top;
        }
        float value = 0.0f;
        if (!(lo > top)) {
            const int first = static_cast<int>(lo);
            const int last = static_cast<int>(hi);
            const float fr = lo - std::floor(lo);
            if (first != last) {
                const float fe = hi - std::floor(hi);
                // Edge cells count by their covered part, whole cells as trapezoids: 3.25 to 5.5
                // takes 0.75 of the value at 3.25, the mean of w[4] and w[5], and 0.5 of the value
                // at 5.5.
                value = (1.0f - fr) * (w[first] * (1.0f - fr) + fr * w[first + 1]);
                for (int j = first + 1; j < last; ++j) {
                    value += (w[j] + w[j + 1]) / 2.0f;
                }
                value += fe * (w[last] * (1.0f - fe) + fe * w[last + 1]);
            } else {
                const float m = (lo + hi) / 2.0f;
                const float fm = m - std::floor(m);
                value = (w[first] * (1.0f - fm) + fm * w[first + 1]) * (hi - lo);
            }
        }
        bands_out_[i] = decibels(value, kBandScale);
    }
}

void ug_freq_anal::analyse() {
    if (!work_ || sample_rate() <= 0.0) {
        return;
    }
    captured_ = 0;
    float* w = work_.get();
    for (int i = 0; i < kCaptureLength; ++i) {
        w[i] = window_[static_cast<size_t>(i)] * capture_[static_cast<size_t>(i)];
    }
    real_fft_forward(w, kCaptureLength);

    // Saved first because k = 1 overwrites w[1]. The loop can work in place since it reads at 2k
    // and above, ahead of what it writes.
    const float nyquist = w[1];
    for (int k = 1; k < kSpectrumLength; ++k) {
        w[k] = std::sqrt(w[2 * k] * w[2 * k] + w[2 * k + 1] * w[2 * k + 1]);
    }
    // A constant sums to twice the magnitude of a sine of equal peak, hence the half.
    w[0] = std::fabs(w[0]) * 0.5f;
    w[kSpectrumLength] = std::fabs(nyquist);

    // Must come before the decibel step, as the bands add up linear magnitudes.
    if (bands_out_) {
        write_bands(w);
    }
    for (int k = 0; k < kCaptureLength; ++k) {
        w[k] = decibels(w[k], kSpectrumScale);
    }
    if (spectrum_out_) {
        for (int k = 0; k < kSpectrumLength; ++k) {
            // Moves a quarter of the way to the new value: from -130 towards -50 it gives -110,
            // then -95.
            spectrum_out_[k] = (3.0f * spectrum_out_[k] + w[k]) * 0.25f;
        }
    }
    ++analyses_;
    request_gui_refresh();
}
