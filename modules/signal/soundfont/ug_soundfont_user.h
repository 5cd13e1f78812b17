// What both SoundFont units share: the bank they hold, the zone found at the last note start,
// the sample positions (a sample index plus a 24-bit fraction), the loop pass and the 8-tap
// interpolation kernel. A full-scale 16-bit sample plays at 0.25 (2.5 V).
//
// Positions are indices into the bank's sample data; every address a zone computes is cut back
// into the data and into its sample, and a loop that ends up empty plays as a one-shot, so a
// damaged header can neither read outside the data nor divide by a zero loop length.
// Audio thread, except take_bank at open.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/lookup_table.h"

#include "modules/signal/soundfont/jzone.h"
#include "modules/signal/soundfont/soundfont_bank.h"

class ug_base;

class ug_soundfont_user {
public:
    enum class ZoneFound { none, rom_sample, playable };
    // Sample modes (generator 54 & 3).
    static constexpr uint8_t kNoLoop = 0;
    static constexpr uint8_t kLoopContinuously = 1;
    static constexpr uint8_t kLoopWhileHeld = 3;
    // The kernel's blend of its two tap sets: the low 19 bits of the fraction weigh them.
    static constexpr uint32_t kWeightBits = 19;
    static constexpr uint32_t kWeightMask = (1u << kWeightBits) - 1u;
    static constexpr double kWeightOne = static_cast<double>(1u << kWeightBits);
    static constexpr double kKernelScale = 1.0 / 68719476736.0;  // 2^-36
    // The largest step: 255 samples per output sample keeps the fraction from overflowing.
    static constexpr uint32_t kMaxIncrement = 0xFF000000u;

    ug_soundfont_user() = default;
    virtual ~ug_soundfont_user();
    ug_soundfont_user(const ug_soundfont_user&) = delete;
    ug_soundfont_user& operator=(const ug_soundfont_user&) = delete;

    // Finds the zone for (channel, key, velocity) and prepares its sample's positions.
    ZoneFound select_zone(int channel, int key, int velocity);
    // The other side of a stereo sample, only when its link holds up; none plays it mono.
    const sf_sample_header* stereo_partner(const sf_sample_header& sample) const;
    // The 8-tap kernel at a position and fraction; 0 outside the data. Inline: the players
    // run it for every output sample.
    float interpolate(int64_t position, uint32_t fraction) const {
        if (!bank_ || position < 0 || position > bank_->sample_count()) {
            return 0.0f;
        }
        // The padding around the data makes the taps from 3 before to 4 after safe here.
        const int16_t* s = bank_->sample_data() + position - 3;
        const float* set_a = kernel_ + kSincTaps * ((fraction >> kWeightBits) & (kSincPhases - 1));
        const float* set_b = set_a + kSincTaps;
        const double w = static_cast<double>(fraction & kWeightMask);
#if defined(__SSE2__)
        // The eight taps of both sets multiplied four at a time; the sums stay the same
        // sequence of single-precision adds, tap 0 to tap 7, with the two sets side by side
        // in the low lanes, so every result is the scalar loop's to the bit.
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128 low =
            _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16));
        const __m128 high =
            _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(samples, samples), 16));
        const __m128 a_low = _mm_mul_ps(low, _mm_loadu_ps(set_a));
        const __m128 a_high = _mm_mul_ps(high, _mm_loadu_ps(set_a + 4));
        const __m128 b_low = _mm_mul_ps(low, _mm_loadu_ps(set_b));
        const __m128 b_high = _mm_mul_ps(high, _mm_loadu_ps(set_b + 4));
        // Lanes 0 and 1: (a, b) of taps 0 and 1, then 2 and 3 (and 4 to 7 likewise).
        const __m128 taps01 = _mm_unpacklo_ps(a_low, b_low);
        const __m128 taps23 = _mm_unpackhi_ps(a_low, b_low);
        const __m128 taps45 = _mm_unpacklo_ps(a_high, b_high);
        const __m128 taps67 = _mm_unpackhi_ps(a_high, b_high);
        __m128 sum = _mm_add_ps(_mm_setzero_ps(), taps01);
        sum = _mm_add_ps(sum, _mm_movehl_ps(taps01, taps01));
        sum = _mm_add_ps(sum, taps23);
        sum = _mm_add_ps(sum, _mm_movehl_ps(taps23, taps23));
        sum = _mm_add_ps(sum, taps45);
        sum = _mm_add_ps(sum, _mm_movehl_ps(taps45, taps45));
        sum = _mm_add_ps(sum, taps67);
        sum = _mm_add_ps(sum, _mm_movehl_ps(taps67, taps67));
        const float a = _mm_cvtss_f32(sum);
        const float b = _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, 1));
#else
        float a = 0.0f;
        float b = 0.0f;
        for (int k = 0; k < kSincTaps; ++k) {
            a += static_cast<float>(s[k]) * set_a[k];
            b += static_cast<float>(s[k]) * set_b[k];
        }
#endif
        return static_cast<float>((a * (kWeightOne - w) + b * w) * kKernelScale);
    }

    bool has_zone() const {
        return has_zone_;
    }
    const Jzone& zone() const {
        return zone_;
    }
    const sf_sample_header* sample_header() const {
        return sample_;
    }
    const sf_sample_header* partner_header() const {
        return partner_;
    }
    SoundfontBank* bank() const {
        return bank_;
    }
    int32_t rom_flag() const {
        return rom_flag_;
    }
    void set_rom_flag(int32_t flag) {
        rom_flag_ = flag;
    }
    uint8_t loop_mode() const {
        return loop_mode_;
    }
    int64_t position() const {
        return position_;
    }
    int64_t loop_start() const {
        return loop_start_;
    }
    int64_t loop_end() const {
        return loop_end_;
    }
    int64_t end() const {
        return end_;
    }
    uint32_t increment() const {
        return increment_;
    }

    // A step of ratio samples per output sample in 8.24, truncated and kept within range.
    static uint32_t increment_of(double ratio);

protected:
    // Releases the bank held (the last release deletes it) and holds this one; channel 10
    // plays bank 128 (percussion).
    void take_bank(SoundfontBank* bank);
    void release_bank();
    // The shared "Sine-C Interpolation" sets through the unit's engine, or a table of this
    // library when the engine has none.
    void fetch_kernel(ug_base& unit);
    // The 33 sets of 8 taps the kernel reads.
    void use_kernel(const float* kernel);
    void clear_zone() {
        has_zone_ = false;
    }
    // Moves to the next output sample. False when a sample without a (held) loop has ended.
    bool advance(bool held) {
        fraction_ += increment_;
        if (fraction_ > 0xFFFFFFu) {
            position_ += fraction_ >> 24;
            fraction_ &= 0xFFFFFFu;
            if (position_ >= end_limit_ && !pass_loop(held)) {
                return false;
            }
            partner_position_ = position_ + partner_offset_;
        }
        return true;
    }
    // Advances through up to count output samples as advance does, writing the kernel's value
    // at each into out (and the partner's into partner_out, when there is a partner and it is
    // given). Returns the samples written: fewer than count where a sample without a (held)
    // loop ended, at the first sample it could not play. The same values as advance and
    // interpolate sample by sample, to the bit; most of them four at a time.
    int render_kernel(float* out, float* partner_out, int count, bool held);
    // Sets the fraction so that the first advance lands on the start sample itself.
    void start_at_first_sample() {
        fraction_ = 0u - increment_;
    }

    Jzone zone_;
    bool has_zone_ = false;
    const sf_sample_header* sample_ = nullptr;
    const sf_sample_header* partner_ = nullptr;
    uint8_t loop_mode_ = kNoLoop;
    uint32_t increment_ = 0;
    uint32_t fraction_ = 0;
    int64_t position_ = 0;
    int64_t partner_position_ = 0;
    int64_t loop_start_ = 0;
    int64_t loop_end_ = 0;
    int64_t end_ = 0;
    int64_t end_limit_ = 0;
    int64_t partner_offset_ = 0;
    SoundfontBank* bank_ = nullptr;
    const float* kernel_ = nullptr;
    const float* paired_kernel_ = nullptr;  // the kernel's sets paired for AVX2, or none
    int32_t rom_flag_ = 0;

private:
    bool pass_loop(bool held);
    // One output sample through advance and interpolate; false where the sample ended.
    bool render_one(float* out, float* partner_out, bool held) {
        if (!advance(held)) {
            return false;
        }
        *out = interpolate(position_, fraction_);
        if (partner_out) {
            *partner_out = interpolate(partner_position_, fraction_);
        }
        return true;
    }
};
