// "Phase Dist Osc": a cosine whose phase is bent by a piecewise-linear transfer curve. The
// "Modulation Depth" input moves the curve's breakpoints, so the wave goes from a plain cosine
// towards saw, square or pulse shapes; the three resonant shapes play a faster cosine under a
// window instead. Two shapes may alternate cycle by cycle. A slow high-pass (about 7 Hz) takes
// off the DC that the bent shapes produce. Pitch follows the wavetable oscillator's 1 V/octave or
// 1 V/kHz conversion. The output streams from open on; the unit never sleeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "modules/signal/generators/band_limited_wavetables.h"
#include "modules/signal/generators/osc_pitch_table.h"

class ug_oscillator_pd : public ug_base {
public:
    // Plug indexes, in pin order.
    static constexpr int kPitchPlug = 0;
    static constexpr int kModulationDepthPlug = 1;
    static constexpr int kAudioOutPlug = 2;
    static constexpr int kWave1Plug = 3;
    static constexpr int kWave2Plug = 4;
    static constexpr int kFreqScalePlug = 5;

    enum Shape : int16_t {
        kNone = -1,  // "Wave2" only: wave 1 plays every cycle
        kSaw = 0,
        kSquare = 1,
        kPulse = 2,
        kDoubleSine = 3,
        kSawPulse = 4,
        kReso1 = 5,
        kReso2 = 6,
        kReso3 = 7,
    };
    enum FreqScale : int16_t { kVoltPerOctave = 0, kVoltPerKhz = 1 };

    // Depth beyond this (9.7 V) would let breakpoints cross.
    static constexpr float kMaxDepth = 0.97f;
    // Room for the breakpoints of two waves (six at most each).
    static constexpr int kMaxBreakpoints = 18;

    ug_oscillator_pd();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: binds the pitch table, makes sure the cosine table exists, opens,
    // builds the breakpoints and announces a streaming output.
    void open() override;
    // A settled "Pitch" or "Freq Scale" sets the increment; a new wave rebuilds the breakpoints.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_oscillator_pd"; }

    // Pitch value to phase increment by the "Freq Scale" setting; above the cosine table's
    // limit the oscillator falls silent (and the routine changes when that flips).
    uint32_t pitch_to_increment(float pitch);
    void build_breakpoints();
    void choose_routine();

    // The cosine table (0.5 x cos over 512 points and two guard points), shared by every unit.
    static const Uwavetable& cosine_table();
    // The highest increment the cosine table plays: two semitones below half the sample rate.
    static uint32_t increment_limit();

    template <bool PitchStreams>
    void sub_process_render(int start_offset, int sample_count);
    void sub_process_static_silence(int start_offset, int sample_count);
    void sub_process_streaming_silence(int start_offset, int sample_count);

    // Inspection (tests).
    uint32_t phase() const { return phase_; }
    uint32_t increment() const { return increment_; }
    bool silent() const { return silence_; }
    int breakpoint_count() const { return point_count_; }
    int current_wave() const { return current_wave_; }
    float dc_coefficient() const { return dc_coefficient_; }

private:
    struct breakpoint {
        float a;  // position at depth 0
        float b;  // the cosine phase (in cycles) the curve reaches there
        float c;  // how far the position moves per unit of depth (resonant: the window)
    };
    // Appends the points of a shape; false when the value names no shape.
    bool append_shape(int16_t shape);
    int wave_end(int wave) const;
    bool streams(int plug) const;
    float current_value(int plug) const;
    void set_silence(bool silent);

    uint32_t phase_ = 0;
    uint32_t increment_ = 0;
    OscPitchTable pitch_table_;
    bool silence_ = false;
    float dc_ = 0.0f;
    int16_t wave1_ = kSaw;
    int16_t wave2_ = kSaw;
    int32_t wave_starts_[3] = {};
    bool resonant_[2] = {};
    int32_t current_wave_ = 0;
    int32_t current_breakpoint_ = 0;
    breakpoint breakpoints_[kMaxBreakpoints] = {};
    int32_t point_count_ = 0;
    int16_t freq_scale_ = kVoltPerOctave;
    const float* cosine_ = nullptr;
    float dc_coefficient_ = 0.0f;
    double sample_rate_hz_ = 44100.0;

    float* pitch_ = nullptr;
    float* depth_ = nullptr;
    float* out_ = nullptr;
};
