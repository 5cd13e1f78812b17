// The unit of modules whose type comes from a plug-in module library of our own format. A unit
// bound to a library instance takes its pins from it; an unbound unit (the generic "Plugin"
// type, or a type whose library is missing) has 20 placeholder pins that pass anything, so that
// the module keeps its wires until its library is back.
//
// Loading such libraries is not part of this program yet: the unit only describes the
// placeholder pins and the registry does not run it.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_plugin : public ug_base {
public:
    static constexpr int kModuleId = 113;
    static constexpr const char* kTypeName = "Plugin";
    static constexpr int kPlaceholderPins = 20;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_plugin"; }
};
