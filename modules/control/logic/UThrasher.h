// "Thrasher": keeps its plugs so that projects holding it load and wire up. It computes nothing
// and its outputs stay at 0 V. It draws its step time from a generator of its own seeded with
// the start time, so that it leaves the process-wide random sequence (the host's too) alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "platform/random15.h"

class UThrasher : public ug_base {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    std::string_view unit_class_name() const override { return "UThrasher"; }

    uint32_t next_step() const { return next_step_; }
    double test_points() const { return test_points_; }

private:
    std::string label_;
    uint32_t next_step_ = 0;
    double test_points_ = 0.0;
    vl::Random15 random_;
};
