#include "modules/signal/soundfont/ug_soundfont_user.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"
#include "modules/signal/soundfont/kernel_quads.h"

namespace {

constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;
constexpr int64_t kCoarseOffsetSamples = 32768;
constexpr double kFixedOne = 16777216.0;  // 2^24

const float* library_kernel() {
    static ULookup table;
    static const bool filled = (fill_sinc_table(table), true);
    return filled ? table.data() : nullptr;
}

// The paired tap sets of the library's kernel: every unit's kernel holds its values (the shared
// table is always filled by the same computation), so one copy serves them all.
const float* library_paired_kernel() {
    struct paired_table {
        alignas(32) std::array<float, kSincPhases * soundfont_quads::kPairedTaps> taps;
    };
    static const paired_table table = [] {
        paired_table t{};
        soundfont_quads::pair_kernel(library_kernel(), t.taps.data());
        return t;
    }();
    return table.taps.data();
}

}  // namespace

ug_soundfont_user::~ug_soundfont_user() {
    release_bank();
}

void ug_soundfont_user::release_bank() {
    if (bank_) {
        SoundfontBank* held = bank_;
        bank_ = nullptr;
        has_zone_ = false;
        sample_ = nullptr;
        partner_ = nullptr;
        held->Release();
    }
}

void ug_soundfont_user::take_bank(SoundfontBank* bank) {
    if (bank) {
        bank->Acquire();  // first, in case it is the bank already held
    }
    release_bank();
    bank_ = bank;
    if (bank_) {
        bank_->SetChannelBank(kDrumChannel, kDrumBank);
    }
}

void ug_soundfont_user::fetch_kernel(ug_base& unit) {
    ULookup* table = nullptr;
    if (unit.get_lookup_table(kSincTableName, table, kNoRateKey) && table) {
        if (!table->is_filled() || table->size() != kSincTableSize) {
            fill_sinc_table(*table);
        }
        use_kernel(table->data());
    } else {
        use_kernel(library_kernel());
    }
}

void ug_soundfont_user::use_kernel(const float* kernel) {
    kernel_ = kernel;
    // A kernel of other values runs its groups without the paired sets.
    constexpr size_t kUsedBytes = sizeof(float) * kSincTaps * (kSincPhases + 1);
    paired_kernel_ = kernel && std::memcmp(kernel, library_kernel(), kUsedBytes) == 0
                         ? library_paired_kernel()
                         : nullptr;
}

uint32_t ug_soundfont_user::increment_of(double ratio) {
    const double step = ratio * kFixedOne;
    if (!(step > 0.0)) {
        return 0;  // also not a number
    }
    if (step >= static_cast<double>(kMaxIncrement)) {
        return kMaxIncrement;
    }
    return static_cast<uint32_t>(step);
}

const sf_sample_header* ug_soundfont_user::stereo_partner(const sf_sample_header& sample) const {
    // Many banks leave the link of every stereo sample at 0 and pan two mono zones instead:
    // a link is believed only when it names a sample of the other side that is not in ROM.
    constexpr uint16_t kSides = sf_sample_header::kLeft | sf_sample_header::kRight;
    constexpr uint16_t kLayout = kSides | sf_sample_header::kMono;
    const uint16_t side = sample.sample_type & kLayout;
    if (side != sf_sample_header::kLeft && side != sf_sample_header::kRight) {
        return nullptr;
    }
    const sf_sample_header* partner = bank_->GetSampleHeader(sample.sample_link);
    if (!partner || partner == &sample || partner->is_rom() ||
        (partner->sample_type & kLayout) != (kSides ^ side)) {
        return nullptr;
    }
    return partner;
}

ug_soundfont_user::ZoneFound ug_soundfont_user::select_zone(int channel, int key, int velocity) {
    has_zone_ = false;
    sample_ = nullptr;
    partner_ = nullptr;
    if (!bank_) {
        return ZoneFound::none;
    }
    const Jzone* found = bank_->FindZone(channel, key, velocity);
    if (!found) {
        return ZoneFound::none;
    }
    const sf_sample_header* sample =
        bank_->GetSampleHeader(static_cast<uint16_t>(found->GetGenerator(Jzone::kSampleId)));
    if (!sample) {
        return ZoneFound::none;
    }
    zone_ = *found;  // a copy: a later selection may rebuild the bank's zone list
    has_zone_ = true;
    if (sample->is_rom()) {
        sample_ = sample;
        return ZoneFound::rom_sample;
    }
    const sf_sample_header* partner = stereo_partner(*sample);
    if (partner && (sample->sample_type & sf_sample_header::kLeft)) {
        std::swap(sample, partner);  // the rate and loops come from the right sample
    }
    sample_ = sample;
    partner_ = partner;

    const auto gen = [this](int g) { return static_cast<int64_t>(zone_.GetGenerator(g)); };
    const int64_t count = bank_->sample_count();
    end_ = std::clamp<int64_t>(
        sample->end + gen(Jzone::kEndOffset) + gen(Jzone::kEndCoarseOffset) * kCoarseOffsetSamples,
        0, count);
    position_ = std::clamp<int64_t>(sample->start + gen(Jzone::kStartOffset) +
                                        gen(Jzone::kStartCoarseOffset) * kCoarseOffsetSamples,
                                    0, end_);
    loop_start_ = std::clamp<int64_t>(sample->loop_start + gen(Jzone::kLoopStartOffset) +
                                          gen(Jzone::kLoopStartCoarseOffset) * kCoarseOffsetSamples,
                                      position_, end_);
    loop_end_ = std::clamp<int64_t>(sample->loop_end + gen(Jzone::kLoopEndOffset) +
                                        gen(Jzone::kLoopEndCoarseOffset) * kCoarseOffsetSamples,
                                    loop_start_, end_);
    partner_offset_ =
        partner ? static_cast<int64_t>(partner->start) - static_cast<int64_t>(sample->start) : 0;
    partner_position_ = position_ + partner_offset_;

    loop_mode_ = static_cast<uint8_t>(zone_.GetGenerator(Jzone::kSampleModes) & 3);
    // A loop outside its sample has been cut to nothing: play the sample once.
    if (!(loop_mode_ & 1) || loop_end_ <= loop_start_) {
        if (loop_mode_ & 1) {
            loop_mode_ = kNoLoop;
        }
        loop_end_ = end_;
    }
    end_limit_ = std::min(loop_end_, end_);
    return ZoneFound::playable;
}

bool ug_soundfont_user::pass_loop(bool held) {
    const bool loops = loop_mode_ == kLoopContinuously || (loop_mode_ == kLoopWhileHeld && held);
    if (!loops) {
        end_limit_ = end_;
        return position_ < end_;
    }
    const int64_t length = loop_end_ - loop_start_;  // at least 1 (see select_zone)
    position_ = loop_start_ + (position_ - loop_end_) % length;
    return true;
}

int ug_soundfont_user::render_kernel(float* out, float* partner_out, int count, bool held) {
    if (!partner_) {
        partner_out = nullptr;
    }
    const auto at = [](float* buffer, int i) { return buffer ? buffer + i : nullptr; };
    int i = 0;
    // Right after a note start the fraction holds minus the increment and the first step wraps
    // it: that sample goes alone, and from then on the fraction stays below one sample.
    while (i < count && fraction_ > soundfont_quads::kFractionMask) {
        if (!render_one(out + i, at(partner_out, i), held)) {
            return i;
        }
        ++i;
    }
    if (!bank_ || !kernel_) {
        for (; i < count; ++i) {
            if (!render_one(out + i, at(partner_out, i), held)) {
                return i;
            }
        }
        return i;
    }
    soundfont_quads::kernel_span span;
    span.data = bank_->sample_data();
    span.last_position = bank_->sample_count();
    span.kernel = kernel_;
    span.paired = paired_kernel_;
    span.end_limit = end_limit_;
    span.partner_offset = partner_offset_;
    while (i < count) {
        // Groups of four while they stay inside the pass; then the next sample by the
        // per-sample rules (a loop jump, the end, taps outside the data), and on.
        span.position = position_;
        span.fraction = fraction_;
        span.increment = increment_;
        span.out = out + i;
        span.partner_out = at(partner_out, i);
        const int grouped = soundfont_quads::render(span, count - i);
        position_ = span.position;
        fraction_ = span.fraction;
        partner_position_ = position_ + partner_offset_;
        i += grouped;
        if (i < count) {
            if (!render_one(out + i, at(partner_out, i), held)) {
                return i;
            }
            ++i;
            span.end_limit = end_limit_;  // a pass to the end may follow the loop
        }
    }
    return i;
}
