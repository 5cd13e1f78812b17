/*
 * Computes the shared gain curves and binds units to them. Each fill function sizes the table,
 * writes every entry and only then marks it filled, the flag SharedCurveTable::bind checks before
 * it decides to fill. The two gain functions evaluate the same laws in single precision without a
 * table.
 */
#include "modules/signal/math/level_curve_tables.h"

#include <cmath>

#include "engine/ug_base.h"

namespace {

constexpr double kStep = 1.0 / 512.0;
constexpr double kDbPerEntry = 0.09765625;  // 50 / 512
constexpr double kDbRange = 50.0;
// Below this the decibel scale is stretched three times so that 0 V lands at -70.
constexpr double kDbKnee = -40.0;
// The same knee as kDbKnee, since the table's exponent is db * 0.1.
constexpr float kLogKnee = -4.0f;  // the knee as a power of ten
constexpr float kKneeStretch = 3.0f;

}  // namespace

void fill_equal_power_curve(ULookup& table) {
    table.SetSize(kCurveTableSize);
    for (int32_t i = 0; i < kCurveTableSize; ++i) {
        table.SetValue(i, static_cast<float>(std::sqrt(i * kStep)));
    }
    table.set_filled(true);
}

void fill_sin_equal_power_curve(ULookup& table) {
    const double pi = static_cast<double>(3.1415927f);
    table.SetSize(kCurveTableSize);
    for (int32_t i = 0; i < kCurveTableSize; ++i) {
        // The factor is 1/1024, half of kStep, so entry 512 lies at pi / 2, the top of the sine.
        table.SetValue(i, static_cast<float>(std::sin(i * pi * 0.0009765625)));
    }
    table.set_filled(true);
}

void build_equal_power_curves(ULookup& equal_power, ULookup& sin_equal_power) {
    fill_equal_power_curve(equal_power);
    fill_sin_equal_power_curve(sin_equal_power);
}

void build_db_curve(ULookup& table) {
    table.SetSize(kCurveTableSize);
    for (int32_t i = 0; i < kCurveTableSize; ++i) {
        double db = i * kDbPerEntry - kDbRange;
        if (db < kDbKnee) {
            // Entry 0 starts at -50: (-50 + 40) * 3 - 40 = -70, a stored value of 1e-7. At the
            // knee both branches agree, so the curve has no jump.
            db = (db - kDbKnee) * kKneeStretch + kDbKnee;
        }
        table.SetValue(i, static_cast<float>(std::pow(10.0, db * 0.1)));
    }
    table.set_filled(true);
}

void fill_trunc_exp_curve(ULookup& table) {
    const double k = static_cast<double>(1.0f / (1.0f - std::exp(-3.0f)));
    table.SetSize(kCurveTableSize);
    for (int32_t i = 0; i < kCurveTableSize; ++i) {
        // Entry 0 comes to about 0 and entry 512 to exactly 1; the guard entry 513 lies slightly
        // above 1.
        const double entry = 1.0 - (1.0 - std::exp(-3.0 * (1.0 - i * kStep))) * k;
        table.SetValue(i, static_cast<float>(entry));
    }
    table.set_filled(true);
}

float decibel_law_gain(float volume) {
    float y = 5.0f * volume - 5.0f;
    if (y < kLogKnee) {
        // A volume of 0 gives y = -5, stretched to -7; a volume of 0.2 gives -4, the knee itself.
        y = (y - kLogKnee) * kKneeStretch + kLogKnee;
    }
    return std::pow(10.0f, y);
}

float truncated_exp_gain(float volume) {
    return 1.0f - (1.0f - std::exp(-3.0f * (1.0f - volume))) / (1.0f - std::exp(-3.0f));
}

void SharedCurveTable::bind(ug_base& unit, std::string_view name, void (*fill)(ULookup&)) {
    ULookup* table = nullptr;
    if (!unit.get_lookup_table(name, table, kNoRateKey)) {
        if (!own_) {
            // Made once and kept, so binding again reuses the same table.
            own_ = std::make_unique<ULookup>();
        }
        table = own_.get();
    }
    // A table of another size under this name would be read past its end.
    if (!table->is_filled() || table->size() != kCurveTableSize) {
        fill(*table);
    }
    table_ = table;
}

const ULookup& SharedCurveTable::empty_table() {
    // Made on the first call and shared by every unbound instance, so table_ is never null.
    static const ULookup empty;
    return empty;
}
