// "GenProg": the measuring half of the patch evolver. It has its trigger play a test note into
// the reference instrument ("Original") and records the answer as a spectrogram of 100 frames x
// 256 logarithmic bands (a 1024-point FFT every 512 samples, bands from 40 Hz to half the sample
// rate), then does the same for the instrument being searched ("Clone"). The frames go straight
// into two arrays of its document: the clone's measurement, and a copy of the reference's.
// In "Program" mode it then waits: the document scores the measurement, loads the next
// candidate into the clone and sends notification 3, and once the clone has been silent for
// 100 samples the unit measures it again. In "Compare" mode it stops the engine after the first
// clone measurement. It never sleeps while the engine runs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_genprog_trigger;

class ug_genprog : public ug_base {
public:
    static constexpr int kOriginalPlug = 0;
    static constexpr int kClonePlug = 1;
    static constexpr int kModePlug = 2;

    enum mode : int16_t { kProgram = 0, kCompare = 1 };

    static constexpr int kFrames = 100;
    static constexpr int kBands = 256;
    static constexpr int kFrameFloats = kFrames * kBands;
    static constexpr int kFftOrder = 10;
    static constexpr int kFftSize = 1 << kFftOrder;
    static constexpr int kBins = kFftSize / 2;
    static constexpr float kFramesPerWindow = 2.0f;
    static constexpr int kTestNote = 38;
    static constexpr int kTestVelocity = 100;
    static constexpr int kTestDuration = 10000;  // samples
    // The clone must be this many samples silent before it is measured again.
    static constexpr int kSilenceSamples = 100;
    // Louder than this counts as sound.
    static constexpr float kSilenceThreshold = 1e-6f;
    // Notification code: the next candidate is loaded into the clone.
    static constexpr int kCandidateLoaded = 3;
    // Bands start here.
    static constexpr double kLowestBandHz = 40.0;

    static constexpr const char* kNoTriggerMessage =
        "You need a 'GenProg Trigger unit' to trigger the two synths";

    // Kept out of the polyphony walks: one unit, whatever the container.
    ug_genprog();
    ~ug_genprog() override;

    void on_ui_notify(int code, int value) override;
    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Finds the trigger among the units of the container's first voice (the last one wins);
    // without one the user is told and the engine stops. Otherwise starts measuring the
    // reference at once.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_genprog"; }

    // Set by the document when it makes the unit: its two arrays of kFrameFloats floats, the
    // clone's measurement and the reference's copy. Frames are computed but kept nowhere while
    // they are none.
    void set_frames(float* frames, float* original_frames) {
        frames_ = frames;
        original_frames_ = original_frames;
    }

    ug_genprog_trigger* trigger() const { return trigger_; }
    bool done() const { return done_.load(std::memory_order_acquire); }
    bool measuring_original() const { return measuring_original_; }
    int frame_index() const { return frame_index_; }
    int frame_interval() const { return frame_interval_; }
    int silence_countdown() const { return silence_countdown_; }
    // The note-on time of the measurement in progress (or the last one).
    sample_time note_on_time() const { return note_on_time_; }
    // Measurements finished since open, of either instrument.
    int measurements() const { return measurements_.load(std::memory_order_acquire); }
    // Band (0 to 255) of an FFT bin, -1 for none; -1 before open.
    int band_of_bin(int bin) const;

    // --- process routines ---
    void sub_process_record(int start_offset, int sample_count);
    void sub_process_wait_for_candidate(int start_offset, int sample_count);

private:
    struct workspace {
        std::array<float, kFftSize> ring;
        std::array<int32_t, kFftSize> bit_reverse;
        std::array<float, kFftSize> re;
        std::array<float, kFftSize> im;
        std::array<float, kFftSize> window;
        std::array<int32_t, kBins> band_of_bin;
        std::array<float, kBands> band_power;
    };

    ug_genprog_trigger* find_trigger() const;
    void build_tables();
    // Target 1 the reference, 2 the clone.
    void start_measurement(int target);
    // Timed: one frame of the measurement from the last kFftSize samples.
    void analyse_frame();
    void end_measurement();
    void fft();

    std::unique_ptr<workspace> work_;  // made at open
    float* frames_ = nullptr;
    float* original_frames_ = nullptr;
    // Read by the document on the GUI thread between a measurement's end and its notification.
    std::atomic<bool> done_{false};
    int16_t mode_ = kProgram;
    int32_t silence_countdown_ = kSilenceSamples;
    bool measuring_original_ = false;
    int32_t frame_index_ = 0;
    int32_t frame_interval_ = 0;
    float* original_samples_ = nullptr;
    float* clone_samples_ = nullptr;
    float* input_samples_ = nullptr;
    int32_t write_index_ = 0;
    ug_genprog_trigger* trigger_ = nullptr;
    sample_time note_on_time_ = 0;
    std::atomic<int> measurements_{0};
};
