/*
 * Renders a cosine read at a bent phase, one sample at a time, from a 32-bit phase whose overflow
 * marks a new cycle. Opening and wave changes flatten the chosen shapes into one breakpoint list,
 * which the render loop walks with a cursor kept between calls. Pitch becomes a phase increment
 * either when the pin settles or per sample while it streams, and an increment above the table's
 * limit flips a silence flag. That flag and the pitch pin's state together pick one of four
 * routines, so whatever changes either must lead to choose_routine().
 */
#include "modules/signal/generators/ug_oscillator_pd.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/connector.h"
#include "engine/uplug.h"

namespace {

// The top 9 bits of a phase pick one of 512 table entries and the low 23 weight it against the
// next. Entry 511 reads entry 512, so the table needs a guard point after its last entry.
constexpr int kPhaseFractionBits = 23;
constexpr uint32_t kPhaseFractionMask = (1u << kPhaseFractionBits) - 1u;
constexpr uint32_t kFloatOne = 0x3F800000u;  // 1.0f: a mantissa put under it gives 1 .. 2
constexpr double kCycle = 4294967296.0;      // 2^32: one cycle of the phase
// Where the DC tracker's corner lies.
constexpr float kDcCornerHz = 7.0f;
constexpr float kPi = 3.14159265f;
// The resonant shapes play (10 x depth + 1) cycles of the cosine under their window.
constexpr float kResonanceCyclesPerDepth = 10.0f;

// The cosine at a phase: entry phase >> 23 and the next, weighted by the 23 bits below.
inline float read_table(const float* table, uint32_t phase) {
    const uint32_t index = phase >> kPhaseFractionBits;
    const float fraction = std::bit_cast<float>(kFloatOne | (phase & kPhaseFractionMask)) - 1.0f;
    const float low = table[index];
    return low + (table[index + 1] - low) * fraction;
}

// A position in cycles (any sign or size) as a phase: whole cycles wrap away.
inline uint32_t phase_of_cycles(float cycles) {
    // Works in double because a float has too few bits for a 32-bit phase. The narrowing to 32
    // bits drops whole cycles: 1.25 cycles gives 0x40000000, a quarter cycle, and -0.25 gives
    // 0xC0000000.
    const double scaled = static_cast<double>(cycles) * kCycle;
    // Far beyond any position a shape produces; keeps the integer conversion defined.
    constexpr double kSafe = 9.0e18;
    // Written as a negated "less than" so that NaN, which fails every comparison, also returns 0.
    if (!(std::fabs(scaled) < kSafe)) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<int64_t>(scaled));
}

// The top 23 bits of the phase as a fraction 0 <= t < 1.
inline float phase_fraction(uint32_t phase) {
    return std::bit_cast<float>(kFloatOne | (phase >> 9)) - 1.0f;
}

// Negative depth and NaN both fail the comparison and become 0; the upper clamp keeps neighbouring
// breakpoints in order.
inline float depth_of(float sample) {
    return sample > 0.0f ? std::min(sample, ug_oscillator_pd::kMaxDepth) : 0.0f;
}

// The set is static, so the raw data pointer that open() keeps stays valid across calls. The comma
// expression only gives the build a value, so that it can run as a static's initialiser.
const WaveSet& cosine_set() {
    // Lives as long as the library: freed when a host unloads it.
    static WaveSet set;
    // Built once, by the first caller; the others wait for it.
    [[maybe_unused]] static const bool built =
        (build_band_limited_wavetables(set, WaveKind::cosine, true), true);
    return set;
}

}  // namespace

const Uwavetable& ug_oscillator_pd::cosine_table() {
    return *cosine_set().front();
}

uint32_t ug_oscillator_pd::increment_limit() {
    return upper_bound_of(cosine_table());
}

ug_oscillator_pd::ug_oscillator_pd() {
    set_process_routine(&ug_oscillator_pd::sub_process_render<false>);
}

std::unique_ptr<ug_base> ug_oscillator_pd::create_instance() const {
    return std::make_unique<ug_oscillator_pd>();
}

// The order of the pins must match the k...Plug indexes, and the order of the enum texts must
// match Shape: "None=-1" makes the entry after it, Saw, 0 in both lists.
void ug_oscillator_pd::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0", IO_AUDIO_INPUT_MARK,
                      "1 Volt per Octave, 5V = Middle A", &pitch_);
    pins.emplace_back(nullptr, "Modulation Depth", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Controls Waveshape distortion. 0 to 10 Volts = 0 to 100%", &depth_);
    pins.emplace_back(nullptr, "Audio Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    pins.emplace_back(&wave1_, "Wave1", DR_IN, DT_ENUM, "0",
                      "Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3", IO_AUDIO_INPUT_MARK,
                      "Selects different wave shapes");
    pins.emplace_back(&wave2_, "Wave2", DR_IN, DT_ENUM, "0",
                      "None=-1,Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3",
                      IO_AUDIO_INPUT_MARK, "Selects different wave shapes");
    pins.emplace_back(&freq_scale_, "Freq Scale", DR_PARAMETER, DT_ENUM, "0",
                      "1 Volt/Octave, 1 Volt/kHz ", 0u,
                      "Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

void ug_oscillator_pd::open() {
    pitch_table_.bind(*this);
    const double rate = sample_rate();
    sample_rate_hz_ = rate > 0.0 ? rate : 44100.0;
    ug_base::open();
    increment_ = 0;
    silence_ = false;
    cosine_ = cosine_table().data();
    build_breakpoints();
    // Coefficient of the one-pole DC tracker, 2 sin(pi x 7 / rate): about 0.000997 at 44100 Hz. It
    // depends on the sample rate, so that must be settled first.
    dc_coefficient_ = 2.0f * std::sin(kDcCornerHz * kPi / static_cast<float>(sample_rate_hz_));
    choose_routine();
    if (UPlug* out = get_plug(kAudioOutPlug)) {
        out->TransmitState(clock(), ST_RUN);
    }
}

void ug_oscillator_pd::on_plug_state_change(sample_time, connector* wire, state_type state) {
    const UPlug* input = wire ? wire->to : nullptr;
    if (!input) {
        return;
    }
    // While the pitch streams, the render loop computes the increment for each sample, so only a
    // settled value is converted here.
    const bool settled = state != ST_RUN;
    if (settled && (input == get_plug(kPitchPlug) || input == get_plug(kFreqScalePlug))) {
        increment_ = pitch_to_increment(current_value(kPitchPlug));
    }
    if (input == get_plug(kWave1Plug) || input == get_plug(kWave2Plug)) {
        build_breakpoints();
    }
    // Needed even when the increment is unchanged: a pitch that starts or stops streaming calls
    // for another routine, and set_silence() only chooses again when the flag flips.
    choose_routine();
}

// Also updates the silence flag, and through it perhaps the routine. An increment equal to the
// limit still plays. Without a pitch table the octave setting yields 0, which holds the phase
// still.
uint32_t ug_oscillator_pd::pitch_to_increment(float pitch) {
    uint32_t increment = 0;
    if (freq_scale_ == kVoltPerKhz) {
        increment = khz_pitch_to_increment(pitch, sample_rate_hz_);
    } else if (const int32_t* table = pitch_table_.data()) {
        increment = octave_pitch_to_increment(table, pitch);
    }
    set_silence(increment_limit() < increment);
    return increment;
}

void ug_oscillator_pd::set_silence(bool silent) {
    if (silent != silence_) {
        silence_ = silent;
        choose_routine();
    }
}

// A silent unit with a streaming pitch needs its own routine that keeps reading the pin, or it
// would not notice the pitch coming back into range. With a settled pitch, a state change brings
// the new value.
void ug_oscillator_pd::choose_routine() {
    if (streams(kPitchPlug)) {
        if (silence_) {
            set_process_routine(&ug_oscillator_pd::sub_process_streaming_silence);
        } else {
            set_process_routine(&ug_oscillator_pd::sub_process_render<true>);
        }
    } else if (silence_) {
        set_process_routine(&ug_oscillator_pd::sub_process_static_silence);
    } else {
        set_process_routine(&ug_oscillator_pd::sub_process_render<false>);
    }
}

// For the bent shapes a point sits at a + depth x c and maps to cosine phase b. The saw's middle
// point moves from 0.5 to 0.015 at depth 0.97, so half the cosine passes in 1.5% of the cycle.
// Points sharing a b hold the cosine still between them, which makes the square's plateaus. The
// double sine moves like the saw, but its b runs to 2, giving two cosines per cycle. In the
// resonant shapes c is the window height instead.
bool ug_oscillator_pd::append_shape(int16_t shape) {
    // {a, c} per point; b = a except for the double sine.
    struct point {
        float a;
        float c;
    };
    static constexpr point kSawPoints[] = {{0.0f, 0.0f}, {0.5f, -0.5f}, {1.0f, 0.0f}};
    static constexpr point kSquarePoints[] = {{0.0f, 0.0f},  {0.0f, 0.25f},  {0.5f, -0.25f},
                                              {0.5f, 0.25f}, {1.0f, -0.25f}, {1.0f, 0.0f}};
    static constexpr point kPulsePoints[] = {
        {0.0f, 0.0f}, {0.0f, 0.5f}, {1.0f, -0.5f}, {1.0f, 0.0f}};
    static constexpr point kSawPulsePoints[] = {
        {0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, -0.5f}, {1.0f, 0.0f}};
    static constexpr point kReso1Points[] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    static constexpr point kReso2Points[] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    static constexpr point kReso3Points[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    static constexpr float kDoubleSineB[] = {0.0f, 1.0f, 2.0f};

    const point* points = nullptr;
    int count = 0;
    switch (shape) {
        case kSaw:
        case kDoubleSine:
            points = kSawPoints;
            count = 3;
            break;
        case kSquare:
            points = kSquarePoints;
            count = 6;
            break;
        case kPulse:
            points = kPulsePoints;
            count = 4;
            break;
        case kSawPulse:
            points = kSawPulsePoints;
            count = 4;
            break;
        case kReso1:
            points = kReso1Points;
            count = 2;
            break;
        case kReso2:
            points = kReso2Points;
            count = 3;
            break;
        case kReso3:
            points = kReso3Points;
            count = 3;
            break;
        default:
            return false;
    }
    for (int i = 0; i < count && point_count_ < kMaxBreakpoints; ++i) {
        const float b = shape == kDoubleSine ? kDoubleSineB[i] : points[i].a;
        breakpoints_[point_count_++] = {points[i].a, b, points[i].c};
    }
    return true;
}

// Saw then square gives 9 points and starts of {0, 3, 0}. A zero start beyond the first means "no
// such wave", and the third entry stays 0 so that the cycle step returns to the first wave. The
// cursor goes back to the start because the old index may not fit the new list; the phase runs on.
void ug_oscillator_pd::build_breakpoints() {
    point_count_ = 0;
    wave_starts_[0] = wave_starts_[1] = wave_starts_[2] = 0;
    resonant_[0] = resonant_[1] = false;
    const auto is_resonant = [](int16_t shape) { return shape >= kReso1 && shape <= kReso3; };
    // A value outside the lists adds no points; the wave that has points plays every cycle.
    int wave = 0;
    for (const int16_t shape : {wave1_, wave2_}) {
        const int32_t before = point_count_;
        // An invalid shape does not use up a slot: if only the second setting is valid, its points
        // become wave 0.
        if (!append_shape(shape)) {
            continue;
        }
        if (wave == 1) {
            wave_starts_[1] = before;
        }
        resonant_[wave] = is_resonant(shape);
        ++wave;
    }
    current_wave_ = 0;
    current_breakpoint_ = 0;
}

// One past the wave's last point. The first wave ends where the second starts, or at the end of
// the list when it is alone.
int ug_oscillator_pd::wave_end(int wave) const {
    if (wave == 0 && wave_starts_[1] != 0) {
        return wave_starts_[1];
    }
    return point_count_;
}

bool ug_oscillator_pd::streams(int plug) const {
    const UPlug* p = get_plug(plug);
    return p && p->state() == ST_RUN;
}

float ug_oscillator_pd::current_value(int plug) const {
    const UPlug* p = get_plug(plug);
    return p ? p->CurrentValue() : 0.0f;
}

// Works on local copies of the running state and stores them at the end, so the next call
// continues mid-cycle. The pitch is read after the sample is written, so it moves the phase of the
// following sample.
template <bool PitchStreams>
void ug_oscillator_pd::sub_process_render(int start_offset, int sample_count) {
    const float* pitch = pitch_ + start_offset;
    const float* depth = depth_ + start_offset;
    float* out = out_ + start_offset;
    const float* cosine = cosine_;
    const breakpoint* points = breakpoints_;
    const float h = dc_coefficient_;
    const uint32_t limit = increment_limit();
    const int32_t* pitch_table = pitch_table_.data();
    const bool khz = freq_scale_ == kVoltPerKhz;

    uint32_t phase = phase_;
    uint32_t increment = increment_;
    float dc = dc_;
    int32_t wave = current_wave_;
    int32_t j = current_breakpoint_;
    int32_t first = wave_starts_[wave];
    int32_t last = wave_end(wave) - 1;
    bool resonant = resonant_[wave];

    for (int i = 0; i < sample_count; ++i) {
        const float u = depth_of(depth[i]);
        const float t = phase_fraction(phase);
        float value = 0.0f;
        // With no points, last is -1 and the value stays 0, while the DC tracker still decays.
        if (last > first) {
            j = std::clamp(j, first, last - 1);
            // Resonant breakpoints stay put: their c holds the window, not a displacement.
            const float du = resonant ? 0.0f : u;
            const auto x = [&](int32_t k) { return points[k].a + du * points[k].c; };
            // The search starts from the previous sample's segment, as the phase usually advances
            // little. It also has to step back, because a change of depth can move a breakpoint
            // past the current position.
            while (j + 1 < last && t >= x(j + 1)) {
                ++j;
            }
            while (j > first && t < x(j)) {
                --j;
            }
            const float x0 = x(j);
            const float width = x(j + 1) - x0;
            const breakpoint& p0 = points[j];
            const breakpoint& p1 = points[j + 1];
            if (!resonant) {
                // Saw at depth 0.5: the middle point lies at 0.25, so t = 0.125 gives e = 0.25 and
                // t = 0.625 gives 0.75. A segment of zero width takes its start value rather than
                // dividing by zero.
                const float e = width > 0.0f ? p0.b + (p1.b - p0.b) / width * (t - x0) : p0.b;
                value = read_table(cosine, phase_of_cycles(e));
            } else {
                const float m = width > 0.0f ? p0.c + (p1.c - p0.c) / width * (t - x0) : p0.c;
                // At depth 0.5 this runs 6 cosine cycles per cycle of the phase.
                const float read =
                    read_table(cosine, phase_of_cycles((kResonanceCyclesPerDepth * u + 1.0f) * t));
                // The table spans -0.5 to 0.5, so the value lies between 0.5 - m and 0.5. The
                // window reaches 0 at the end of the cycle, which brings the value to 0.5, where
                // the next cycle also starts; a fractional number of cosine cycles therefore makes
                // no jump.
                value = 0.5f - 0.5f * m + m * read;
            }
        }
        // Subtracts the running mean from before this sample, then moves the mean a fraction h
        // towards the new value.
        out[i] = value - dc;
        dc = dc - h * (dc - value);

        if constexpr (PitchStreams) {
            increment = khz ? khz_pitch_to_increment(pitch[i], sample_rate_hz_)
                            : (pitch_table ? octave_pitch_to_increment(pitch_table, pitch[i]) : 0u);
            if (increment > limit) {
                // Silent from the next sample on; the phase stays where it is.
                std::fill(out + i + 1, out + sample_count, 0.0f);
                break;
            }
        }
        const uint32_t before = phase;
        phase += increment;
        // The unsigned sum wraps at 2^32, so a smaller result means a cycle has ended: 0xF0000000
        // + 0x20000000 gives 0x10000000. The remainder is kept, which holds the pitch exact across
        // cycles.
        if (phase < before) {
            // A new cycle: the next wave, or back to the first.
            const int32_t next = wave + 1;
            if (next < 3 && wave_starts_[next] != 0) {
                wave = next;
            } else {
                wave = 0;
            }
            j = wave_starts_[wave];
            first = wave_starts_[wave];
            last = wave_end(wave) - 1;
            resonant = resonant_[wave];
        }
    }
    phase_ = phase;
    increment_ = increment;
    dc_ = dc;
    current_wave_ = wave;
    current_breakpoint_ = j;
    if constexpr (PitchStreams) {
        // The loop may have stopped on an increment above the limit; the flag then selects the
        // silent routine.
        set_silence(increment > limit);
    }
}

void ug_oscillator_pd::sub_process_static_silence(int start_offset, int sample_count) {
    std::fill_n(out_ + start_offset, sample_count, 0.0f);
}

// Checks only the first pitch value of the stretch. Even if that ends the silence, this call still
// writes zeros, and the wave later resumes from the phase at which it stopped.
void ug_oscillator_pd::sub_process_streaming_silence(int start_offset, int sample_count) {
    if (sample_count > 0) {
        increment_ = pitch_to_increment(pitch_[start_offset]);
    }
    std::fill_n(out_ + start_offset, sample_count, 0.0f);
}
