// "Oscillator": band-limited sine, saw, ramp, triangle and pulse waves read from the shared wave
// sets, or white and pink noise; 1 V/octave or 1 V/kHz pitch, hard sync with an optional short
// crossfade, and phase modulation. A table change fades over 20 samples so that sweeps across
// the sets' limits do not click. The output streams from open on, so the unit never sleeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "modules/signal/generators/band_limited_wavetables.h"
#include "modules/signal/generators/osc_pitch_table.h"

class ug_oscillator2 : public ug_base {
public:
    // Plug indexes, in pin order.
    static constexpr int kPitchPlug = 0;
    static constexpr int kPulseWidthPlug = 1;
    static constexpr int kWaveformPlug = 2;
    static constexpr int kAudioOutPlug = 3;
    static constexpr int kSyncPlug = 4;
    static constexpr int kPhaseModPlug = 5;
    static constexpr int kFreqScalePlug = 6;
    static constexpr int kPmDepthPlug = 7;
    static constexpr int kSmoothPeaksPlug = 8;
    static constexpr int kSyncCrossfadePlug = 9;

    enum Waveform : int16_t {
        kSine = 0,
        kSaw = 1,
        kRamp = 2,
        kTriangle = 3,
        kPulse = 4,
        kWhiteNoise = 5,
        kPinkNoise = 6,
    };
    enum FreqScale : int16_t { kVoltPerOctave = 0, kVoltPerKhz = 1 };

    static constexpr int kTableCrossfadeSamples = 20;
    static constexpr int kSyncCrossfadeSamples = 4;
    // Samples after a resume within which the first table choice jumps instead of fading.
    static constexpr int kTableJumpWindow = 256;
    // The per-instance generator state that every noise oscillator of one application draws
    // from in turn (an integer table of one entry).
    static constexpr std::string_view kNoiseStateName = "osc noise state";

    ug_oscillator2();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: binds the pitch table and the noise state, makes sure the wave sets
    // exist, opens, chooses the wave set and the routine, announces a streaming output and
    // queues the start-up phase at the unit's clock.
    void open() override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    // A voice's oscillator is suspended between notes for a time that depends on where the
    // engine blocks fall. On resume the phase moves on by what it would have run meanwhile, so
    // the next note starts at the same phase at every block size, and the note's first table
    // choice soon after takes the note's own table at once (the suspended voice was silent:
    // there is nothing to fade from).
    void suspend() override;
    void resume() override;
    std::string_view unit_class_name() const override { return "ug_oscillator2"; }

    // The phase step per sample for a pitch value, by the "Freq Scale" setting.
    uint32_t pitch_to_increment(float pitch) const;
    void select_wave_set();
    // The set a waveform plays (none for the noise waveforms), built on its first use.
    static const WaveSet* wave_set_of(int waveform, bool smooth_peaks);
    void build_reachable_wave_sets() const;
    void select_wavetable(uint32_t increment);
    // The table of the set that serves this increment (silence above the set's last).
    const Uwavetable* wavetable_for(uint32_t increment) const;
    void select_routine();

    // Inspection (tests).
    uint32_t phase() const { return tone_.phase; }
    uint32_t increment() const { return tone_.increment; }
    int32_t phase_mod_offset() const { return tone_.pm_offset; }
    const Uwavetable* current_table() const { return tone_.current; }
    const Uwavetable* target_table() const { return tone_.target; }
    const WaveSet* current_set() const { return set_; }
    int table_crossfade_count() const { return tone_.table_crossfade_count; }
    int sync_crossfade_count() const { return sync_crossfade_count_; }
    bool sync_level_low() const { return sync_level_ != 0; }

    // Tone routines: one per wave shape, way of reading the pitch and Phase Mod state, so the
    // sample loop tests nothing.
    enum class Shape { table, negated_table, pulse_fixed, pulse_streaming };
    enum class PitchRead { fixed, octave_stream, khz_stream };
    template <Shape S, PitchRead P, bool PmStreams>
    void sub_process_tone(int start_offset, int sample_count);
    void sub_process_white_noise(int start_offset, int sample_count);
    void sub_process_pink_noise(int start_offset, int sample_count);
    // A waveform value outside the list plays silence.
    void sub_process_silence(int start_offset, int sample_count);
    void sub_process_table_crossfade(int start_offset, int sample_count);
    void sub_process_sync(int start_offset, int sample_count);

private:
    // Everything a render changes: saved and restored around the renders a crossfade throws
    // away after mixing them in.
    struct ToneState {
        uint32_t phase = 0;
        uint32_t increment = 0;
        int32_t pm_offset = 0;  // Phase Mod x PM Depth x 2^32 as last applied
        const Uwavetable* current = nullptr;
        const float* data = nullptr;
        const Uwavetable* target = nullptr;
        uint32_t lower_bound = 0xFFFFFFFFu;
        uint32_t upper_bound = 0xFFFFFFFFu;
        int table_crossfade_count = 0;
        process_routine routine = nullptr;
        process_routine inner = nullptr;  // what the sync routine runs for each stretch
        process_routine plain = nullptr;  // what the table crossfade routine runs
    };
    ToneState save_tone_state() const;
    void restore_tone_state(const ToneState& saved);

    void start_up();
    void sync_reset(float phase_mod, float pm_depth);
    void render_sync_stretch(int start_offset, int sample_count);
    void render_sync_crossfade(int start_offset, int sample_count);
    void set_current_table(const Uwavetable* table);
    bool streams(int plug) const;
    float current_value(int plug) const;
    process_routine plain_tone_routine() const;

    // Inputs and output.
    float* pitch_ = nullptr;
    float* pulse_width_ = nullptr;
    float* sync_ = nullptr;
    float* phase_mod_ = nullptr;
    float* pm_depth_ = nullptr;
    float* out_ = nullptr;
    // Settings and choice inputs, bound to their pins.
    int16_t waveform_ = kSaw;
    int16_t freq_scale_ = kVoltPerOctave;
    bool smooth_peaks_ = true;
    bool sync_crossfade_ = true;

    ToneState tone_;
    const WaveSet* set_ = nullptr;  // none for the noise waveforms
    uint32_t pulse_offset_ = 0;     // phase distance of the two saw reads of a static pulse
    uint32_t sync_phase_difference_ = 0;
    int sync_crossfade_count_ = 0;
    uint8_t sync_level_ = 0;  // 1 while Sync was last seen at or below 0 V
    float pink_[6] = {};
    double sample_rate_hz_ = 44100.0;

    OscPitchTable pitch_table_;
    int32_t* noise_state_ = nullptr;
    int32_t own_noise_state_ = 0;

    // The clock at which the voice was suspended; none while it runs.
    sample_time suspended_at_ = -1;
    // Until this clock (see kTableJumpWindow) a table choice jumps.
    sample_time jump_tables_until_ = -1;

    // The renders a crossfade mixes away.
    float faded_[kTableCrossfadeSamples] = {};
};
