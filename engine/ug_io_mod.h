// The engine unit of a container's IO module ("IO Mod"): the inside face of the container's
// plugs. Each plug wired on a container is paired with one of its plugs, and the pairs are
// dissolved when the engine is built; it also owns the parameter plugs that feed values typed
// into unwired inputs. It only exists to own plugs, so it sleeps.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_io_mod : public ug_base {
public:
    ug_io_mod();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    std::string_view unit_class_name() const override { return "ug_io_mod"; }
};
