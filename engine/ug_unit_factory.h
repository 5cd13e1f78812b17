// Creates engine units by module type name. The module registry implements it; the engine
// asks it for the units it inserts itself.
#pragma once

#include <memory>
#include <string_view>

class ug_base;

// Type names of the units the engine inserts.
inline constexpr std::string_view kFloatAdderType = "Float Adder";
inline constexpr std::string_view kMidiAdderType = "MIDI Adder2";
inline constexpr std::string_view kVoiceMonitorType = "VoiceMonitor";

class ug_unit_factory {
public:
    virtual ~ug_unit_factory() = default;
    // A new, unwired unit of the named type (its plugs not yet made); none for unknown names.
    virtual std::unique_ptr<ug_base> create_unit(std::string_view type_name) = 0;
};
