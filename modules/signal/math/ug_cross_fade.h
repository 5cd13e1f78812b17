// "X-Mix": fades between "Input A" (+5 V of mix) and "Input B" (-5 V) with the pan's three fade
// laws. Built on the pan: its input is input A, its pan the mix and its left output the single
// output; the pan's left gain is the gain of B and its right gain the gain of A.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/math/ug_pan.h"

class ug_cross_fade : public ug_pan {
public:
    static constexpr int kInputAPlug = 0;
    static constexpr int kInputBPlug = 1;
    static constexpr int kMixPlug = 2;
    static constexpr int kSignalOutPlug = 3;
    static constexpr int kFadeLawPlug = 4;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_cross_fade"; }

    float gain_of_a() const { return right_gain_; }
    float gain_of_b() const { return left_gain_; }

    void sub_process_mix_curved(int start_offset, int sample_count);
    void sub_process_mix_equal_intensity(int start_offset, int sample_count);
    void sub_process_mix_fixed_gain(int start_offset, int sample_count);
    void sub_process_mix_fixed_gain_counting(int start_offset, int sample_count);

private:
    float* input_b_ = nullptr;
};
