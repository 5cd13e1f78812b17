// "VCA": scales "Signal" by "Volume" through a decibel ("db Curve"), a truncated-exponential
// ("UVCA Trunc Exp Curve") or a linear response. A static volume costs one multiplication per
// sample; a static 0 V signal, or a static volume at (curved responses: or below) 0 V, is
// silence, and the unit sleeps one engine block after nothing streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "modules/signal/math/level_curve_tables.h"

namespace lane_kernels {
struct vca_lanes;
}

class ug_vca : public ug_base {
public:
    static constexpr int kSignalPlug = 0;
    static constexpr int kVolumePlug = 1;
    static constexpr int kOutputPlug = 2;
    static constexpr int kResponseCurvePlug = 3;

    enum ResponseCurve : int16_t { kDecibel = 0, kExponential = 1, kLinear = 2 };

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: binds (and fills when unfilled) both curves, picks the response's table,
    // then opens.
    void open() override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    // Per voice when both signal and volume come from a note source.
    bool wants_polyphony() const override;
    std::string_view unit_class_name() const override { return "ug_vca"; }

    // The gain of a volume value by the response curve (computed, not read from a table).
    float response_gain(float volume) const;
    float fixed_gain() const { return fixed_gain_; }

    void sub_process_linear(int start_offset, int sample_count);
    void sub_process_table(int start_offset, int sample_count);
    void sub_process_fixed_gain(int start_offset, int sample_count);
    void sub_process_static(int start_offset, int sample_count);

private:
    void select_table();
    bool streams(int plug) const;
    float current_value(int plug) const;
    bool volume_silences(float volume) const;

    // Side by side (engine/voice_lanes.h): the table routine, while every volume of the span
    // reads the table (at most 10 V).
    static const lane_routine kTableLanes;
    static bool can_read_table_side_by_side(const ug_base& unit, int start_offset,
                                            int sample_count);
    static void run_table_side_by_side(ug_base* const* units, int lanes, int width,
                                       int start_offset, int sample_count);

    float fixed_gain_ = 0.0f;
    int16_t response_curve_ = kExponential;
    SharedCurveTable trunc_exp_curve_;
    SharedCurveTable db_curve_;
    const SharedCurveTable* current_table_ = &db_curve_;
    float* signal_ = nullptr;
    float* volume_ = nullptr;
    float* output_ = nullptr;
};
