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
    // The 8-tap kernel at a position and fraction; 0 outside the data.
    float interpolate(int64_t position, uint32_t fraction) const;

    bool has_zone() const { return has_zone_; }
    const Jzone& zone() const { return zone_; }
    const sf_sample_header* sample_header() const { return sample_; }
    const sf_sample_header* partner_header() const { return partner_; }
    SoundfontBank* bank() const { return bank_; }
    int32_t rom_flag() const { return rom_flag_; }
    void set_rom_flag(int32_t flag) { rom_flag_ = flag; }
    uint8_t loop_mode() const { return loop_mode_; }
    int64_t position() const { return position_; }
    int64_t loop_start() const { return loop_start_; }
    int64_t loop_end() const { return loop_end_; }
    int64_t end() const { return end_; }
    uint32_t increment() const { return increment_; }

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
    void clear_zone() { has_zone_ = false; }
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
    // Sets the fraction so that the first advance lands on the start sample itself.
    void start_at_first_sample() { fraction_ = 0u - increment_; }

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
    int32_t rom_flag_ = 0;

private:
    bool pass_loop(bool held);
};
