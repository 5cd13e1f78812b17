/*
 * Plays wave tables with a 32-bit phase whose overflow starts the next cycle, and makes noise from
 * a pseudo-random word. Opening and plug changes pick the table and the routine from what the
 * plugs do, so the sample loops need not test it. Routines nest: the sync routine cuts a call at
 * the edges of Sync and runs tone_.inner, which is either the table crossfade or the plain loop.
 * They share tone_, and both crossfades render the same samples twice, so the first render's
 * changes have to be put back before the second.
 */
#include "modules/signal/generators/ug_oscillator2.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Set as both bounds, it puts any smaller increment out of range, so select_wavetable chooses
// again.
constexpr uint32_t kNoBound = 0xFFFFFFFFu;
// The upper 9 bits of a phase are the table index, 0 to 511, and the lower 23 are the way to the
// next entry. They fill the mantissa of a float exactly.
constexpr int kPhaseFractionBits = 23;
constexpr uint32_t kPhaseFractionMask = (1u << kPhaseFractionBits) - 1u;
constexpr uint32_t kFloatOne = 0x3F800000u;  // 1.0f: a mantissa put under it gives 1 .. 2
constexpr float kCycle = 4294967296.0f;      // 2^32: one wave cycle of the phase
constexpr float kHalfCycle = 2147483648.0f;  // 2^31
constexpr float kPulseWidthLimit = 0.99f;
// The old table's weight is worked out from the samples left, so a fade can go on in a later call:
// 20 left start at 1, 8 left at 0.4.
constexpr float kTableFadeStart = 0.05f;  // per sample left
constexpr float kTableFadeStep = 1.0f / 21.0f;
constexpr float kSyncFadeStart = 0.25f;
constexpr float kSyncFadeStep = 0.2f;
// Beyond this magnitude a float is an integer too large for a 64-bit conversion.
constexpr float kInt64Safe = 9.0e18f;

using Osc_PitchRead = ug_oscillator2::PitchRead;

// The wave at a phase: entry phase >> 23 and the next, weighted by the 23 bits below.
inline float read_table(const float* table, uint32_t phase) {
    // Phase 0x40400000 gives index 128 and fraction 0.5, halfway between entries 128 and 129.
    // Index 511 also reads entry 512, so a table needs 513 floats.
    const uint32_t index = phase >> kPhaseFractionBits;
    const float fraction = std::bit_cast<float>(kFloatOne | (phase & kPhaseFractionMask)) - 1.0f;
    const float low = table[index];
    return low + (table[index + 1] - low) * fraction;
}

#if defined(__SSE2__)

// read_table at four phases at once, with the same float operations in the same order, so each
// sample is the one read_table gives.
inline __m128 read_table4(const float* table, __m128i phase) {
    const __m128i index = _mm_srli_epi32(phase, kPhaseFractionBits);
    const __m128 fraction = _mm_sub_ps(
        _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(phase, _mm_set1_epi32(kPhaseFractionMask)),
                                      _mm_set1_epi32(static_cast<int>(kFloatOne)))),
        _mm_set1_ps(1.0f));
    alignas(16) uint32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    // Each entry with the next, in one load: [low, high] of samples 0 and 1, then 2 and 3.
    auto pair = [&](int n) {
        // Loads exactly two floats, so it reads no further than read_table does: index 511 ends at
        // entry 512.
        return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + at[n]));
    };
    const __m128 pairs01 = _mm_movelh_ps(pair(0), pair(1));
    const __m128 pairs23 = _mm_movelh_ps(pair(2), pair(3));
    // Sorts the pairs into four low and four high entries, in sample order.
    const __m128 low = _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 high = _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_ps(low, _mm_mul_ps(_mm_sub_ps(high, low), fraction));
}

#endif

// Phase Mod x PM Depth x 2^32 in single precision, as a phase offset: whole cycles wrap away
// (10 V of Phase Mod at 10 V of depth is one cycle, the same as none); not a number gives 0.
inline int32_t offset_from_phase_mod(float phase_mod, float pm_depth) {
    // With 10 V stored as 1.0, 5 V at 5 V of depth gives 0.25 x 2^32 = 0x40000000, a quarter
    // cycle.
    const float product = phase_mod * pm_depth * kCycle;
    if (std::fabs(product) < kInt64Safe) {
        // The way through 64 bits makes negative values wrap: minus a quarter cycle becomes
        // 0xC0000000, three quarters. Converting a negative float straight to unsigned would be
        // undefined.
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(product)));
    }
    if (!std::isfinite(product)) {
        return 0;
    }
    // fmod takes out the whole cycles and leaves a magnitude under 2^32, which the 64-bit
    // conversion can hold.
    const double wrapped = std::fmod(static_cast<double>(product), 4294967296.0);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(wrapped)));
}

// The phase distance of the two saw reads that make a pulse; 0 V gives equal halves.
inline uint32_t pulse_offset_of(float width) {
    // clamp lets not a number through, and converting that to an integer is undefined.
    if (std::isnan(width)) {
        width = 0.0f;
    }
    width = std::clamp(width, -kPulseWidthLimit, kPulseWidthLimit);
    // Width 0 gives 2^31, half a cycle; 0.99 gives 0.5% of a cycle and -0.99 gives 99.5%. The
    // limit keeps the pulse from vanishing and the result below 2^32.
    return static_cast<uint32_t>((1.0f - width) * kHalfCycle);
}

// The pitch scale is settled at compile time, so the sample loop has no branch on it.
template <Osc_PitchRead P>
inline uint32_t stream_increment(const int32_t* pitch_table, double sample_rate_hz, float pitch) {
    if constexpr (P == Osc_PitchRead::khz_stream) {
        return khz_pitch_to_increment(pitch, sample_rate_hz);
    } else {
        return octave_pitch_to_increment(pitch_table, pitch);
    }
}

// Depends on the tones being numbered without a gap from kSine to kPulse, with the noises outside
// that range.
inline bool is_tone(int16_t waveform) {
    return waveform >= ug_oscillator2::kSine && waveform <= ug_oscillator2::kPulse;
}

using Osc = ug_oscillator2;
using Routine = ug_base::process_routine;

// The cast to the base class's routine type lets one array hold all these loops. Calling such a
// pointer is valid because the object it runs on is an ug_oscillator2.
template <Osc::Shape S, Osc::PitchRead P, bool M>
constexpr Routine tone() {
    return static_cast<Routine>(&Osc::sub_process_tone<S, P, M>);
}

template <Osc::Shape S>
constexpr std::array<std::array<Routine, 2>, 3> tones_of_shape() {
    using P = Osc::PitchRead;
    // Rows stand for the PitchRead values and columns for Phase Mod settled or streaming.
    // plain_tone_routine indexes by the enum's numbers, so a new value needs its row at the
    // matching place.
    return {{{tone<S, P::fixed, false>(), tone<S, P::fixed, true>()},
             {tone<S, P::octave_stream, false>(), tone<S, P::octave_stream, true>()},
             {tone<S, P::khz_stream, false>(), tone<S, P::khz_stream, true>()}}};
}

// [shape][pitch read][Phase Mod streams]
const std::array<std::array<std::array<Routine, 2>, 3>, 4> kToneRoutines = {
    tones_of_shape<Osc::Shape::table>(), tones_of_shape<Osc::Shape::negated_table>(),
    tones_of_shape<Osc::Shape::pulse_fixed>(), tones_of_shape<Osc::Shape::pulse_streaming>()};

}  // namespace

ug_oscillator2::ug_oscillator2() = default;

std::unique_ptr<ug_base> ug_oscillator2::create_instance() const {
    return std::make_unique<ug_oscillator2>();
}

void ug_oscillator2::describe_plugs(std::vector<InterfaceObject>& pins) {
    // Signal pins bind buffer pointers such as pitch_, which the loops index from start_offset.
    // Settings bind plain variables such as waveform_, which are looked at when a table or routine
    // is chosen.
    pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0", IO_AUDIO_INPUT_MARK,
                      "1 Volt per Octave, 5V = Middle A", &pitch_);
    pins.emplace_back(nullptr, "Pulse Width", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Width of rectangular pulse. -10 to 10 Volts = 0 to 100%", &pulse_width_);
    pins.emplace_back(&waveform_, "Waveform", DR_IN, DT_ENUM, "1",
                      "Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise",
                      IO_AUDIO_INPUT_MARK, "Selects different wave shapes");
    pins.emplace_back(nullptr, "Audio Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    pins.emplace_back(nullptr, "Sync", DR_IN, DT_AUDIO, "0", "100, 0, 5, -5", IO_AUDIO_INPUT_MARK,
                      "Syncs this Oscillator to an external signal, usually another oscillator "
                      "to produce a gnarly sound.",
                      &sync_);
    pins.emplace_back(nullptr, "Phase Mod", DR_IN, DT_AUDIO, "0", "100, 0, 10, 0",
                      IO_AUDIO_INPUT_MARK,
                      "Varies the phase (-5 to +5 Volts), used for yamaha style frequency "
                      "modulation.  Don't work on Pulse waveform.",
                      &phase_mod_);
    pins.emplace_back(&freq_scale_, "Freq Scale", DR_PARAMETER, DT_ENUM, "0",
                      "1 Volt/Octave, 1 Volt/kHz ", 0u,
                      "Switches between 1 Volt per Octave or 1 Volt per kHz response.");
    pins.emplace_back(nullptr, "PM Depth", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0",
                      IO_AUDIO_INPUT_MARK, "Varies the phase modulation depth (0 to 10 Volts)",
                      &pm_depth_);
    pins.emplace_back(&smooth_peaks_, "Smooth Peaks (Gibbs Effect)", DR_PARAMETER, DT_BOOL, "1", "",
                      0u,
                      "Improves the Wave Appearance by rolling off upper harmonics, reduces "
                      "wave 'brightness' though.");
    pins.emplace_back(&sync_crossfade_, "Sync X-Fade (Anti Alias)", DR_PARAMETER, DT_BOOL, "1", "",
                      0u,
                      "Reduces Alias noise when Syncing at Audio rates. Can be disabled to "
                      "provide precise note-on phase sync (usefull for phase modulation patches)");
}

void ug_oscillator2::open() {
    pitch_table_.bind(*this);
    ULookup_Integer* noise = nullptr;
    // Units that get the same lookup table draw their noise from one running sequence. Without it
    // this unit uses a word of its own.
    if (get_lookup_table_int(kNoiseStateName, noise, kNoRateKey)) {
        // A table that is filled and of size 1 is already in use, so its running state is left
        // alone; otherwise the sequence starts from 0.
        if (!noise->is_filled() || noise->size() != 1) {
            noise->SetSize(1);
            noise->SetValue(0, 0);
            noise->set_filled(true);
        }
        noise_state_ = noise->data();
    } else {
        noise_state_ = &own_noise_state_;
    }
    const double rate = sample_rate();
    // Increments for the kHz scale depend on the rate, so a missing one is replaced by a usable
    // value.
    sample_rate_hz_ = rate > 0.0 ? rate : 44100.0;
    build_reachable_wave_sets();

    ug_base::open();
    // Nothing has sounded yet: the first pitch to arrive (its source may not have written a
    // sample by now) takes its own table at once.
    jump_tables_until_ = clock() + std::max(block_size(), kTableJumpWindow);
    select_wave_set();
    // Noise waveforms choose no table, so they need their routine here.
    select_routine();
    if (UPlug* out = get_plug(kAudioOutPlug)) {
        out->TransmitState(clock(), ST_RUN);
    }
    // Queued instead of called, as the inputs that start_up reads may not have their first value
    // yet.
    queue_function_call(clock(), &ug_oscillator2::start_up);
}

void ug_oscillator2::start_up() {
    const int32_t offset =
        offset_from_phase_mod(current_value(kPhaseModPlug), current_value(kPmDepthPlug));
    tone_.pm_offset = offset;
    // tone_.phase holds the free-running phase minus pm_offset. Starting at minus the offset
    // therefore starts the free-running phase at 0, and later changes of Phase Mod add the old
    // offset minus the new one.
    tone_.phase = 0u - static_cast<uint32_t>(offset);
    // 0 means that Sync is above 0 V, 1 that it is not. Taking the level here keeps a Sync that
    // starts high from counting as a rising edge.
    sync_level_ = current_value(kSyncPlug) > 0.0f ? 0 : 1;
}

void ug_oscillator2::on_plug_state_change(sample_time, connector* wire, state_type state) {
    const UPlug* plug = wire ? wire->to : nullptr;
    if (!plug) {
        return;
    }
    const bool settled = state != ST_RUN;
    if (settled && plug == get_plug(kPhaseModPlug)) {
        const int32_t offset =
            offset_from_phase_mod(current_value(kPhaseModPlug), current_value(kPmDepthPlug));
        // The loops for a settled Phase Mod do not read it, so its value is applied here in one
        // step. Going from offset 0x10000000 to 0x30000000 moves the phase back by an eighth of a
        // cycle.
        tone_.phase += static_cast<uint32_t>(tone_.pm_offset) - static_cast<uint32_t>(offset);
        tone_.pm_offset = offset;
    }
    // sub_process_sync finds the edges of a streaming Sync; a jump from one settled value to
    // another is found here. A fall just updates sync_level_, while a rise also resets the phase.
    if (settled && plug == get_plug(kSyncPlug)) {
        const uint8_t low = current_value(kSyncPlug) > 0.0f ? 0 : 1;
        if (low != sync_level_) {
            sync_level_ = low;
            if (!low) {
                sync_reset(current_value(kPhaseModPlug), current_value(kPmDepthPlug));
            }
        }
    }
    if (settled && (plug == get_plug(kPitchPlug) || plug == get_plug(kFreqScalePlug)) &&
        is_tone(waveform_)) {
        tone_.increment = pitch_to_increment(current_value(kPitchPlug));
        select_wavetable(tone_.increment);
    }
    if (plug == get_plug(kWaveformPlug) || plug == get_plug(kSmoothPeaksPlug)) {
        select_wave_set();
    }
    // A plug that starts or stops streaming can change which loop fits. The choice comes last
    // because it depends on the table fade and sync fade that the steps above may have started.
    select_routine();
}

void ug_oscillator2::suspend() {
    const bool was_running = !is_suspended();
    ug_base::suspend();
    // The time is taken on the change to suspended, so a second suspend cannot shorten the gap
    // that resume makes up for.
    if (was_running && is_suspended()) {
        suspended_at_ = clock();
    }
}

void ug_oscillator2::resume() {
    const bool was_suspended = is_suspended();
    ug_base::resume();
    if (!was_suspended || suspended_at_ < 0) {
        return;
    }
    // Modulo 2^32, exactly as the samples would have advanced it one by one.
    const auto skipped = static_cast<uint32_t>(clock() - suspended_at_);
    // With an increment of 0x40000000 and 6 skipped samples the product wraps to 0x80000000: one
    // and a half cycles, of which the half counts.
    tone_.phase += tone_.increment * skipped;
    suspended_at_ = -1;
    // Within the first engine block, and never shorter than a few of the usual ones, so that
    // the window does not depend on the block size either.
    jump_tables_until_ = clock() + std::max(block_size(), kTableJumpWindow);
}

uint32_t ug_oscillator2::pitch_to_increment(float pitch) const {
    if (freq_scale_ == kVoltPerKhz) {
        return khz_pitch_to_increment(pitch, sample_rate_hz_);
    }
    const int32_t* table = pitch_table_.data();
    // Without an octave table the increment is 0 and the phase stands still.
    return table ? octave_pitch_to_increment(table, pitch) : 0u;
}

void ug_oscillator2::set_current_table(const Uwavetable* table) {
    tone_.current = table;
    tone_.data = table ? table->data() : nullptr;
}

// Ramp and pulse have no set of their own: a ramp is the saw negated, and a pulse is the
// difference of two saw reads. Null stands for the noises and for unknown values, so the result
// has to be tested before use.
const WaveSet* ug_oscillator2::wave_set_of(int waveform, bool smooth_peaks) {
    switch (waveform) {
        case kSine:
            return &oscillator_wave_set(OscillatorWaveSet::sine);
        case kSaw:
        case kRamp:
        case kPulse:
            return &oscillator_wave_set(smooth_peaks ? OscillatorWaveSet::smoothed_saw
                                                     : OscillatorWaveSet::plain_saw);
        case kTriangle:
            return &oscillator_wave_set(OscillatorWaveSet::triangle);
        default:
            return nullptr;
    }
}

void ug_oscillator2::build_reachable_wave_sets() const {
    // Sets are built here, off the audio thread: the sine (the table of the noise waveforms)
    // and the silence always, the set of the waveform this unit plays, and every set when a
    // wire can switch the waveform while the engine runs.
    oscillator_silence();
    const UPlug* waveform = get_plug(kWaveformPlug);
    const UPlug* smooth_peaks = get_plug(kSmoothPeaksPlug);
    if ((waveform && waveform->IsConnected()) || (smooth_peaks && smooth_peaks->IsConnected())) {
        for (int set = 0; set < 4; ++set) {
            oscillator_wave_set(static_cast<OscillatorWaveSet>(set));
        }
    } else {
        // Called for the building alone; the returned set is not needed here.
        wave_set_of(waveform_, smooth_peaks_);
    }
}

void ug_oscillator2::select_wave_set() {
    set_ = wave_set_of(waveform_, smooth_peaks_);
    // Bounds and fade belong to the old set, so both are dropped before a table of the new one is
    // chosen.
    tone_.lower_bound = kNoBound;
    tone_.upper_bound = kNoBound;
    tone_.table_crossfade_count = 0;
    if (set_) {
        tone_.increment = pitch_to_increment(current_value(kPitchPlug));
        // A new set starts on the table of the note's own pitch: nothing of this set has
        // sounded yet, so there is nothing to fade from (fading from the set's first, richest
        // table would play its aliasing at the start of every note).
        const Uwavetable* own = wavetable_for(tone_.increment);
        set_current_table(own);
        tone_.target = own;
        if (own != nullptr && !set_->empty()) {
            tone_.lower_bound = lower_bound_of(*own);
            tone_.upper_bound = upper_bound_of(*own);
        }
    } else {
        // The noises read no table, but tone_ still gets a valid one, and an increment of 0 so
        // that resume adds nothing to the phase.
        set_current_table(oscillator_wave_set(OscillatorWaveSet::sine).front().get());
        tone_.target = tone_.current;
        tone_.increment = 0;
        select_wavetable(tone_.increment);
    }
}

const Uwavetable* ug_oscillator2::wavetable_for(uint32_t increment) const {
    if (!set_ || set_->empty()) {
        return tone_.current;
    }
    const WaveSet& set = *set_;
    // Silence is a table like the others, so a pitch that climbs out of the last table's range
    // fades out through the ordinary crossfade.
    if (increment > upper_bound_of(*set.back())) {
        return &oscillator_silence();
    }
    size_t index = set.size() - 1;
    // Walks from the last table towards the first while the increment lies under the limit. With
    // limits 100, 200 and 300 at indexes 1, 2 and 3, an increment of 150 stops at index 1, and one
    // of exactly 200 stays at index 2.
    while (index > 0 && increment < next_richer_limit_of(*set[index])) {
        --index;
    }
    return set[index].get();
}

void ug_oscillator2::select_wavetable(uint32_t increment) {
    if (clock() < jump_tables_until_ && set_ && !set_->empty()) {
        // The first choice inside the window uses it up, so later pitch changes fade.
        jump_tables_until_ = -1;
        const Uwavetable* own = wavetable_for(increment);
        set_current_table(own);
        tone_.target = own;
        tone_.table_crossfade_count = 0;
        tone_.lower_bound = lower_bound_of(*own);
        tone_.upper_bound = upper_bound_of(*own);
        // Needed because a crossfade routine may still be set although its count is now 0.
        select_routine();
        return;
    }
    // A running fade is left to finish. sub_process_table_crossfade calls here again at its end,
    // so a pitch change made meanwhile is caught up then.
    if (tone_.table_crossfade_count > 0 ||
        (tone_.lower_bound <= increment && increment <= tone_.upper_bound)) {
        return;
    }
    if (!set_ || set_->empty()) {
        tone_.data = tone_.current ? tone_.current->data() : nullptr;
        return;
    }
    const Uwavetable* target = wavetable_for(increment);
    tone_.target = target;
    // The count has to be set before select_routine, which reads it to put the crossfade in.
    // tone_.current stays on the old table until the fade is done, while the bounds already
    // describe the target.
    tone_.table_crossfade_count = kTableCrossfadeSamples;
    select_routine();
    tone_.lower_bound = lower_bound_of(*target);
    tone_.upper_bound = upper_bound_of(*target);
}

// Sine, saw and triangle share one loop, since the table data alone tells them apart. The three
// choices of shape, pitch and Phase Mod are the indexes into kToneRoutines.
ug_base::process_routine ug_oscillator2::plain_tone_routine() const {
    int shape = static_cast<int>(Shape::table);
    if (waveform_ == kRamp) {
        shape = static_cast<int>(Shape::negated_table);
    } else if (waveform_ == kPulse) {
        shape = static_cast<int>(streams(kPulseWidthPlug) ? Shape::pulse_streaming
                                                          : Shape::pulse_fixed);
    }
    PitchRead pitch = PitchRead::fixed;
    if (streams(kPitchPlug)) {
        pitch = freq_scale_ == kVoltPerKhz ? PitchRead::khz_stream : PitchRead::octave_stream;
    }
    const int phase_mod = streams(kPhaseModPlug) ? 1 : 0;
    return kToneRoutines[static_cast<size_t>(shape)][static_cast<size_t>(pitch)]
                        [static_cast<size_t>(phase_mod)];
}

void ug_oscillator2::select_routine() {
    if (waveform_ == kWhiteNoise) {
        set_process_routine(&ug_oscillator2::sub_process_white_noise);
        return;
    }
    if (waveform_ == kPinkNoise) {
        set_process_routine(&ug_oscillator2::sub_process_pink_noise);
        return;
    }
    if (!is_tone(waveform_)) {
        set_process_routine(&ug_oscillator2::sub_process_silence);
        return;
    }
    if (waveform_ == kPulse && !streams(kPulseWidthPlug)) {
        // The loop for a settled width reads pulse_offset_ and not the plug, so the offset has to
        // be worked out before that loop runs.
        pulse_offset_ = pulse_offset_of(current_value(kPulseWidthPlug));
    }
    tone_.plain = plain_tone_routine();
    tone_.inner = tone_.plain;
    set_process_routine(tone_.plain);
    const bool crossfading_tables = tone_.table_crossfade_count > 0;
    // An unfinished sync fade keeps the sync routine in place even when Sync has settled; without
    // that the fade would break off with a jump in the output.
    if (!streams(kSyncPlug) && sync_crossfade_count_ == 0) {
        if (crossfading_tables) {
            set_process_routine(&ug_oscillator2::sub_process_table_crossfade);
        }
        return;
    }
    set_process_routine(&ug_oscillator2::sub_process_sync);
    if (crossfading_tables) {
        tone_.inner = static_cast<process_routine>(&ug_oscillator2::sub_process_table_crossfade);
    }
}

bool ug_oscillator2::streams(int plug) const {
    const UPlug* p = get_plug(plug);
    return p && p->state() == ST_RUN;
}

float ug_oscillator2::current_value(int plug) const {
    const UPlug* p = get_plug(plug);
    return p ? p->CurrentValue() : 0.0f;
}

// The routine is saved along with tone_, because rendering can reach select_routine through
// select_wavetable and change both.
ug_oscillator2::ToneState ug_oscillator2::save_tone_state() const {
    ToneState saved = tone_;
    saved.routine = current_process_routine();
    return saved;
}

void ug_oscillator2::restore_tone_state(const ToneState& saved) {
    tone_ = saved;
    set_process_routine(saved.routine);
}

void ug_oscillator2::sync_reset(float phase_mod, float pm_depth) {
    const int32_t offset = offset_from_phase_mod(phase_mod, pm_depth);
    const uint32_t reset_phase = 0u - static_cast<uint32_t>(offset);
    // The unreset and the reset wave advance by the same steps, so this one difference, added to
    // the phase at a later sample of the fade, still gives the place the old wave would have
    // reached.
    sync_phase_difference_ = tone_.phase - reset_phase;
    tone_.phase = reset_phase;
    tone_.pm_offset = offset;
    if (sync_crossfade_) {
        sync_crossfade_count_ = kSyncCrossfadeSamples;
    }
}

// --- process routines ---

template <ug_oscillator2::Shape S, ug_oscillator2::PitchRead P, bool PmStreams>
void ug_oscillator2::sub_process_tone(int start_offset, int sample_count) {
    const float* pitch = pitch_ + start_offset;
    const int32_t* pitch_table = pitch_table_.data();
    if constexpr (P != PitchRead::fixed) {
        if (sample_count > 0) {
            // Comes before tone_.data is read, as a jump can replace the table. The first pitch
            // decides for the whole call; if it starts a fade, this call still reads the old table
            // and the fade begins with a later one.
            select_wavetable(stream_increment<P>(pitch_table, sample_rate_hz_, pitch[0]));
        }
    }
    const float* table = tone_.data;
    const float* pulse_width = pulse_width_ + start_offset;
    const float* phase_mod = phase_mod_ + start_offset;
    const float* pm_depth = pm_depth_ + start_offset;
    float* out = out_ + start_offset;
    uint32_t phase = tone_.phase;
    uint32_t increment = tone_.increment;
    int32_t pm_offset = tone_.pm_offset;
    const uint32_t pulse_offset = pulse_offset_;

    int i = 0;
#if defined(__SSE2__)
    // A streaming width needs a new offset per sample, and with a streaming pitch or Phase Mod a
    // phase cannot be foreseen from the increment, so those cases stay in the loop below.
    if constexpr (P == PitchRead::fixed && !PmStreams && S != Shape::pulse_streaming) {
        // A fixed increment: four samples at a time, their phases side by side (the same wrapping
        // sums as one at a time).
        const __m128i step = _mm_set1_epi32(static_cast<int>(4u * increment));
        __m128i phases = _mm_setr_epi32(
            static_cast<int>(phase), static_cast<int>(phase + increment),
            static_cast<int>(phase + 2u * increment), static_cast<int>(phase + 3u * increment));
        // Flipping the sign bit gives the same result as the unary minus in the loop below.
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128i distance = _mm_set1_epi32(static_cast<int>(pulse_offset));
        for (; i + 4 <= sample_count; i += 4) {
            __m128 wave;
            if constexpr (S == Shape::table) {
                wave = read_table4(table, phases);
            } else if constexpr (S == Shape::negated_table) {
                wave = _mm_xor_ps(read_table4(table, phases), sign);
            } else {
                wave = _mm_sub_ps(read_table4(table, _mm_sub_epi32(phases, distance)),
                                  read_table4(table, phases));
            }
            _mm_storeu_ps(out + i, wave);
            phases = _mm_add_epi32(phases, step);
        }
        // Of 10 samples the vector loop does 8, so the phase moves on by 8 increments and the loop
        // below does the last 2.
        phase += static_cast<uint32_t>(i) * increment;
        (void)sign;
        (void)distance;
    }
#endif
    for (; i < sample_count; ++i) {
        if constexpr (S == Shape::table) {
            out[i] = read_table(table, phase);
        } else if constexpr (S == Shape::negated_table) {
            out[i] = -read_table(table, phase);
        } else if constexpr (S == Shape::pulse_fixed) {
            // The slopes of the two saw reads cancel and leave two levels; the offset sets how
            // long each lasts.
            out[i] = read_table(table, phase - pulse_offset) - read_table(table, phase);
        } else {
            out[i] = read_table(table, phase - pulse_offset_of(pulse_width[i])) -
                     read_table(table, phase);
        }
        // The sample is written before the phase moves, so pitch[i] and phase_mod[i] take effect
        // from sample i + 1 on.
        if constexpr (P != PitchRead::fixed) {
            increment = stream_increment<P>(pitch_table, sample_rate_hz_, pitch[i]);
        }
        if constexpr (PmStreams) {
            const int32_t next = offset_from_phase_mod(phase_mod[i], pm_depth[i]);
            phase += increment + (static_cast<uint32_t>(pm_offset) - static_cast<uint32_t>(next));
            pm_offset = next;
        } else {
            phase += increment;
        }
    }
    tone_.phase = phase;
    tone_.pm_offset = pm_offset;
    (void)pitch_table;
    (void)pulse_width;
    (void)phase_mod;
    (void)pm_depth;
}

void ug_oscillator2::sub_process_white_noise(int start_offset, int sample_count) {
    float* out = out_ + start_offset;
    // Works on a local copy that is written back at the end, so the next call, or another unit
    // sharing the word, carries on from there.
    uint32_t state = static_cast<uint32_t>(*noise_state_);
    for (int i = 0; i < sample_count; ++i) {
        state = state * 1664525u + 1013904223u;
        // The low 23 bits make a float from 1 up to 2, and taking off 1.5 gives -0.5 up to 0.5.
        // From state 0 the first sample is about 0.367.
        out[i] = std::bit_cast<float>(kFloatOne | (state & kPhaseFractionMask)) - 1.5f;
    }
    *noise_state_ = static_cast<int32_t>(state);
}

void ug_oscillator2::sub_process_pink_noise(int start_offset, int sample_count) {
    float* out = out_ + start_offset;
    uint32_t state = static_cast<uint32_t>(*noise_state_);
    float b1 = pink_[0], b2 = pink_[1], b3 = pink_[2], b4 = pink_[3], b5 = pink_[4], b6 = pink_[5];
    for (int i = 0; i < sample_count; ++i) {
        state = state * 1664525u + 1013904223u;
        const float white = std::bit_cast<float>(kFloatOne | (state & kPhaseFractionMask)) - 1.5f;
        // Six one-pole low-pass filters run on the same white noise, from slow (0.997) to quick
        // (0.25). Their sum is strong at low frequencies and falls off towards high ones.
        b1 = 0.997f * b1 + 0.029591f * white;
        b2 = 0.985f * b2 + 0.032534f * white;
        b3 = 0.95f * b3 + 0.048056f * white;
        b4 = 0.85f * b4 + 0.090579f * white;
        b5 = 0.62f * b5 + 0.10899f * white;
        b6 = 0.25f * b6 + 0.255784f * white;
        out[i] = b1 + (b2 + (b3 + (b4 + (b5 + b6))));
    }
    // The filters keep their values between calls; starting them from 0 each time would make the
    // sound depend on the block size.
    pink_[0] = b1;
    pink_[1] = b2;
    pink_[2] = b3;
    pink_[3] = b4;
    pink_[4] = b5;
    pink_[5] = b6;
    *noise_state_ = static_cast<int32_t>(state);
}

void ug_oscillator2::sub_process_silence(int start_offset, int sample_count) {
    std::fill_n(out_ + start_offset, sample_count, 0.0f);
}

void ug_oscillator2::sub_process_table_crossfade(int start_offset, int sample_count) {
    if (sample_count <= 0) {
        return;
    }
    // With 20 samples left, a call of 32 fades 20 and plays 12 plainly, while a call of 8 fades 8
    // and leaves 12 for later.
    const int fade = std::clamp(tone_.table_crossfade_count, 0, sample_count);
    const Uwavetable* old_table = tone_.current;
    float* out = out_ + start_offset;
    if (fade > 0) {
        const uint32_t phase = tone_.phase;
        const int32_t pm_offset = tone_.pm_offset;
        (this->*tone_.plain)(start_offset, fade);
        std::copy_n(out, fade, faded_);
        // Both renders start from the same phase, so they differ in the table alone and the phase
        // moves on once.
        tone_.phase = phase;
        tone_.pm_offset = pm_offset;
    }
    set_current_table(tone_.target);
    if (fade > 0) {
        (this->*tone_.plain)(start_offset, fade);
        float x = static_cast<float>(tone_.table_crossfade_count) * kTableFadeStart;
        for (int i = 0; i < fade; ++i) {
            x -= kTableFadeStep;
            out[i] = (1.0f - x) * out[i] + x * faded_[i];
        }
    }
    tone_.table_crossfade_count -= fade;
    // Taken before the rest is rendered, because that render can start the next fade and raise the
    // count again.
    const bool finished = tone_.table_crossfade_count <= 0;
    if (sample_count > fade) {
        (this->*tone_.plain)(start_offset + fade, sample_count - fade);
    }
    if (!finished) {
        set_current_table(old_table);  // the next call goes on fading from it
        return;
    }
    // The rest of the call may have started the next fade (a streaming pitch); it goes on.
    select_wavetable(pitch_to_increment(pitch_[start_offset + sample_count - 1]));
    // If no new fade has begun, this takes the crossfade out of the chain; the sync routine, if
    // needed, stays around the plain loop.
    select_routine();
}

void ug_oscillator2::sub_process_sync(int start_offset, int sample_count) {
    const int end = start_offset + sample_count;
    int stretch = start_offset;
    // For 64 samples with a rise at 20, samples 0 to 19 continue the old phase and 20 to 63 start
    // from the reset one. A fall also ends a stretch, but resets nothing.
    for (int s = start_offset; s < end; ++s) {
        const bool above = sync_[s] > 0.0f;
        if (above == (sync_level_ == 0)) {
            continue;
        }
        render_sync_stretch(stretch, s - stretch);
        stretch = s;
        if (above) {
            sync_level_ = 0;
            sync_reset(phase_mod_[s], pm_depth_[s]);
        } else {
            sync_level_ = 1;
        }
    }
    render_sync_stretch(stretch, end - stretch);
    const UPlug* sync = get_plug(kSyncPlug);
    // select_routine keeps the sync routine while its fade runs, so it has to be asked again here
    // once Sync has stopped and the fade is over.
    if (sync_crossfade_count_ == 0 && (!sync || sync->state() == ST_STOP)) {
        select_routine();
    }
}

void ug_oscillator2::render_sync_stretch(int start_offset, int sample_count) {
    // An edge on the first sample of a call leaves an empty stretch in front of it.
    if (sample_count <= 0) {
        return;
    }
    if (sync_crossfade_count_ > 0) {
        render_sync_crossfade(start_offset, sample_count);
    } else {
        (this->*tone_.inner)(start_offset, sample_count);
    }
}

void ug_oscillator2::render_sync_crossfade(int start_offset, int sample_count) {
    // The count starts at kSyncCrossfadeSamples and goes down from there, so the faded part fits
    // the local buffer below.
    const int fade = std::min(sample_count, sync_crossfade_count_);
    float* out = out_ + start_offset;
    // The wave as it would have gone on without the reset. Everything that render changes is
    // put back, so the reset wave below runs as if it were the only one.
    const ToneState saved = save_tone_state();
    tone_.phase += sync_phase_difference_;
    (this->*tone_.inner)(start_offset, fade);
    // A buffer of its own and not faded_, which tone_.inner fills itself when it is the table
    // crossfade.
    float unreset[kSyncCrossfadeSamples];
    std::copy_n(out, fade, unreset);
    // This also puts back the count of a table fade, which would otherwise run down twice for the
    // same samples.
    restore_tone_state(saved);
    (this->*tone_.inner)(start_offset, fade);
    float x = static_cast<float>(sync_crossfade_count_) * kSyncFadeStart;
    for (int i = 0; i < fade; ++i) {
        // With 4 samples left x starts at 1, so the first sample keeps 0.8 of the unreset wave and
        // the next 0.6.
        x -= kSyncFadeStep;
        out[i] = (1.0f - x) * out[i] + x * unreset[i];
    }
    sync_crossfade_count_ -= fade;
    if (sample_count > fade) {
        (this->*tone_.inner)(start_offset + fade, sample_count - fade);
    }
}
