// The four named curve tables that pan, cross-fade and VCA share (entry i stands for the input
// value i / 512, so entry 512 is 10 V and 513 a guard point), the gain laws they describe,
// computed directly for values beyond the tables, and a unit's binding to one of the tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/lookup_table.h"

class ug_base;

inline constexpr std::string_view kEqualPowerCurveName = "Equal Power Curve";
inline constexpr std::string_view kSinEqualPowerCurveName = "Sin Equal Power Curve";
inline constexpr std::string_view kDbCurveName = "db Curve";
inline constexpr std::string_view kTruncExpCurveName = "UVCA Trunc Exp Curve";
inline constexpr int32_t kCurveTableSize = 514;

// sqrt(x)
void fill_equal_power_curve(ULookup& table);
// sin(x pi / 2), with pi rounded to single precision
void fill_sin_equal_power_curve(ULookup& table);
// Both fade-law curves of the pan and the cross-fade.
void build_equal_power_curves(ULookup& equal_power, ULookup& sin_equal_power);
// 10^(d / 10) over d = -50 .. 0 (0 V .. 10 V), the part below -40 (2 V) stretched to reach
// -70 at 0 V: a power ratio, so 2 V is a gain of 0.0001.
void build_db_curve(ULookup& table);
// 1 - (1 - e^(-3 (1 - x))) / (1 - e^-3): 0 at 0 V, 1 at 10 V.
void fill_trunc_exp_curve(ULookup& table);

// The "db Curve" law at any value: 10^(5v - 5), below 2 V 10^(15v - 7).
float decibel_law_gain(float volume);
// The "UVCA Trunc Exp Curve" law at any value.
float truncated_exp_gain(float volume);

// A unit's view of one shared curve: the application's table of that name, filled by the first
// unit that finds it unfilled, or, for a unit whose engine has no table registry, a table of its
// own. Bound while the unit opens; read on the audio thread. Before it is bound it reads 0.
class SharedCurveTable {
public:
    void bind(ug_base& unit, std::string_view name, void (*fill)(ULookup&));
    const ULookup& table() const { return *table_; }
    // NaN-safe: ULookup::Interpolate reads a negative or NaN value at entry 0 and never past
    // the end.
    float read(float x) const { return table_->Interpolate(x); }

private:
    const ULookup* table_ = &empty_table();
    std::unique_ptr<ULookup> own_;

    static const ULookup& empty_table();
};
