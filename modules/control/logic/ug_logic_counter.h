// "Step Counter": one-hot counter with one step per wired "Out". A rising "Clock" while "Reset"
// is low moves the high output to the next step, wrapping after the last; a rising "Reset" goes
// back to the first. The first output is high from the start.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/control/logic/ug_logic_complex.h"

class ug_logic_counter : public ug_logic_complex {
public:
    static constexpr int kClockPlug = 0;
    static constexpr int kResetPlug = 1;
    static constexpr int kFirstOutputPlug = 2;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // The base open, then the number of steps from the outputs and the first one raised.
    void open() override;
    void evaluate() override;
    std::string_view unit_class_name() const override { return "ug_logic_counter"; }

    int step() const { return step_; }
    int step_count() const { return step_count_; }

private:
    int step_count_ = 0;
    int step_ = 0;
    uint8_t reset_level_ = 0;
    uint8_t clock_level_ = 0;
};
