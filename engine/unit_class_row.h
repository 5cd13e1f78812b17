// How a library of engine unit classes names its classes to the module registry: one entry per
// module-table row a class serves, with the creator that makes a unit of it. The libraries hand
// their lists to the registry at start-up (see document/module_class_table.h).
#pragma once

#include <memory>
#include <string_view>

class ug_base;

using DspCreator = std::unique_ptr<ug_base> (*)();

// A DSP creator for a unit class that can be default-constructed.
template <class Unit>
std::unique_ptr<ug_base> make_unit() {
    return std::make_unique<Unit>();
}

// One row of the module table served by a unit class.
struct BuiltUnitClass {
    std::string_view type_name;   // the row's type id
    int row;                      // its numeric id
    std::string_view unit_class;  // the row's engine unit class
    DspCreator create;
    // False while the class only describes its pins: modules of the row get every plug, but the
    // registry refuses to make a unit of it for an engine.
    bool runs = true;
};
