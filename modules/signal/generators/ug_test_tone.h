// "1 KHz Tone": a fixed 1 kHz sine of 5 V peak at every sample rate, for checking levels and
// routing. The output streams from open on; the unit never sleeps.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_test_tone : public ug_base {
public:
    static constexpr int kSignalOutPlug = 0;
    // 2 pi x 1000 with 2 pi in single precision, and the angle the tone wraps at.
    static constexpr float kStepTimesRate = 6283.1855f;
    static constexpr float kTwoPi = 6.2831855f;

    ug_test_tone();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: opens, announces a streaming output and starts at angle 0.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_test_tone"; }

    void sub_process(int start_offset, int sample_count);

    float angle() const { return angle_; }
    float angle_step() const { return angle_step_; }

private:
    float* out_ = nullptr;
    float angle_ = 0.0f;       // radians
    float angle_step_ = 0.0f;  // radians per sample
};
