/*
 * Stores one value per program in the single vector that matches the data type, and produces new
 * values by random draws or by breeding two entries. randomise() hands the array to its owner,
 * which calls back into set_value with values drawn from this array's generator. apply_entry goes
 * the other way and writes one entry into the owner as text. Because the draws come from one
 * seeded sequence, their number and order are part of the result.
 */
#include "document/gp_array.h"

#include <algorithm>

#include "document/generic_parameter.h"
#include "engine/plug_types.h"
#include "platform/text_number.h"

namespace {

// One mutation in 4096 breedings: a draw whose low twelve bits are all zero.
constexpr int kMutationMask = 0xFFF;
constexpr double kDoubleBreedSpread = 0.005;

// Clamping to 32 bits comes first because converting an out-of-range double to an integer is
// undefined. The second cast keeps the low 16 bits and does not saturate: 70000 becomes 4464.
int16_t to_int16(double value) {
    const double clamped = std::clamp(value, -2147483648.0, 2147483647.0);
    return static_cast<int16_t>(static_cast<int32_t>(clamped));
}

// text_value returns a reference, so its fallback must outlive the call.
const std::string kNoText;

}  // namespace

// A negative count becomes 0, which makes every index invalid.
gp_array::gp_array(generic_parameter* owner, int count, int data_type)
    : owner_(owner), count_(std::max(count, 0)), data_type_(data_type) {
    const auto n = static_cast<size_t>(count_);
    switch (data_type_) {
        case DT_ENUM:
            enums_.assign(n, 0);
            break;
        case DT_TEXT:
            texts_.assign(n, std::string());
            break;
        case DT_DOUBLE:
            doubles_.assign(n, 0.0);
            break;
        case DT_BOOL:
            bools_.assign(n, 0);
            break;
        case DT_AUDIO:
            audio_.assign(n, 0.0f);
            break;
        default:
            break;
    }
}

void gp_array::randomise() {
    if (owner_ != nullptr)
        owner_->randomise(*this);
}

void gp_array::set_value(int index, double value) {
    if (!valid(index))
        return;
    if (data_type_ == DT_ENUM) {
        enums_[static_cast<size_t>(index)] = to_int16(value);
    } else if (data_type_ == DT_DOUBLE) {
        doubles_[static_cast<size_t>(index)] = value;
    }
}

int gp_array::random_enum_value(int lowest, int highest) {
    if (highest == lowest)
        return lowest;
    // For 1 to 3, a draw of 0.9 gives 0.9 * 2 + 1 + 0.5 = 3.3, so 3. The end values get half the
    // share of an inner one: 1 below 0.25, 3 from 0.75 up.
    return static_cast<int>(random_unit() * (static_cast<double>(highest) - lowest) + lowest + 0.5);
}

void gp_array::breed(int child, int parent_a, int parent_b) {
    if (!valid(child) || !valid(parent_a) || !valid(parent_b))
        return;
    if (data_type_ == DT_ENUM) {
        int value = random_unit() > 0.5 ? enums_[static_cast<size_t>(parent_a)]
                                        : enums_[static_cast<size_t>(parent_b)];
        // The mutation draw is made before the owner is tested, so an array without an owner uses
        // up the same draw.
        if ((random_.next() & kMutationMask) == 0 && owner_ != nullptr) {
            value = random_enum_value(owner_->minimum(), owner_->maximum());
        }
        enums_[static_cast<size_t>(child)] = to_int16(value);
    } else if (data_type_ == DT_DOUBLE) {
        const double chosen = random_unit() > 0.5 ? doubles_[static_cast<size_t>(parent_a)]
                                                  : doubles_[static_cast<size_t>(parent_b)];
        // The parent is read before this write, so the child may be one of its own parents. The
        // offset takes a second draw.
        doubles_[static_cast<size_t>(child)] = chosen + (random_unit() - 0.5) * kDoubleBreedSpread;
    }
}

void gp_array::apply_entry(int index) {
    if (!valid(index) || owner_ == nullptr)
        return;
    if (data_type_ == DT_ENUM) {
        owner_->set_text(vl::format_int(enums_[static_cast<size_t>(index)]));
    } else if (data_type_ == DT_DOUBLE) {
        // Six decimals are kept, so applying an entry rounds away finer differences left by
        // breeding.
        owner_->set_text(vl::format_fixed(doubles_[static_cast<size_t>(index)], 6));
    }
}

int16_t gp_array::enum_value(int index) const {
    // A valid index means the count is above 0, so an empty vector here shows that the array has
    // another data type; the other getters and typed setters use the same test.
    return valid(index) && !enums_.empty() ? enums_[static_cast<size_t>(index)] : int16_t{0};
}

double gp_array::double_value(int index) const {
    return valid(index) && !doubles_.empty() ? doubles_[static_cast<size_t>(index)] : 0.0;
}

bool gp_array::bool_value(int index) const {
    return valid(index) && !bools_.empty() && bools_[static_cast<size_t>(index)] != 0;
}

float gp_array::audio_value(int index) const {
    return valid(index) && !audio_.empty() ? audio_[static_cast<size_t>(index)] : 0.0f;
}

const std::string& gp_array::text_value(int index) const {
    return valid(index) && !texts_.empty() ? texts_[static_cast<size_t>(index)] : kNoText;
}

void gp_array::set_bool_value(int index, bool value) {
    if (valid(index) && !bools_.empty())
        bools_[static_cast<size_t>(index)] = value ? 1 : 0;
}

void gp_array::set_audio_value(int index, float value) {
    if (valid(index) && !audio_.empty())
        audio_[static_cast<size_t>(index)] = value;
}

void gp_array::set_text_value(int index, std::string_view text) {
    // The characters are copied, so the caller's text need not outlive the call.
    if (valid(index) && !texts_.empty())
        texts_[static_cast<size_t>(index)] = std::string(text);
}
