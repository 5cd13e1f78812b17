// "Freq Response Test": keeps its plugs so that projects holding the frequency-response plot
// load and wire up. It never joins the running units, so its outputs stay at 0 V.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class UFreqResp : public ug_base {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Deliberately empty: the unit is never entered in the active list.
    void open() override;
    std::string_view unit_class_name() const override { return "UFreqResp"; }

    double test_points() const { return test_points_; }

private:
    std::string label_;
    double test_points_ = 0.0;
};
