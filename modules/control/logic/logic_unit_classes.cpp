/*
 * Holds the table through which the control and logic units can be found and built. Each row joins
 * a display name, a number, a unit class name and a function that makes the unit; the table is
 * handed out as a read-only span. No unit is constructed here, as the rows merely store function
 * addresses.
 */
#include "modules/control/logic/logic_unit_classes.h"

#include "modules/control/logic/UFreqResp.h"
#include "modules/control/logic/UThrasher.h"
#include "modules/control/logic/ug_fixed_values.h"
#include "modules/control/logic/ug_logic_AND.h"
#include "modules/control/logic/ug_logic_Bin_Count.h"
#include "modules/control/logic/ug_logic_NAND.h"
#include "modules/control/logic/ug_logic_NOR.h"
#include "modules/control/logic/ug_logic_OR.h"
#include "modules/control/logic/ug_logic_XOR.h"
#include "modules/control/logic/ug_logic_counter.h"
#include "modules/control/logic/ug_logic_decade.h"
#include "modules/control/logic/ug_logic_not.h"
#include "modules/control/logic/ug_logic_shift.h"
#include "modules/control/logic/ug_obs_UPushButton.h"
#include "modules/control/logic/ug_obs_USwitch2_v1.h"
#include "modules/control/logic/ug_obs_USwitch_v1.h"
#include "modules/control/logic/ug_switch.h"
#include "modules/control/logic/ug_switch2.h"
#include "modules/control/logic/ug_system_command.h"
#include "modules/control/logic/ug_voltage_to_enum.h"

namespace {

// Rows stand in rising order of their number. The class name is not a unique key: 34 and 38 both
// name ug_switch and build the same class. The name text and the template argument are written
// separately and nothing ties them together, so change both at once. A new row also needs its
// class's header included above.
constexpr BuiltUnitClass kClasses[] = {
    {"Thrasher", 22, "UThrasher", &make_unit<UThrasher>},
    {"Switch", 23, "ug_obs_USwitch_v1", &make_unit<ug_obs_USwitch_v1>},
    {"Switch2", 24, "ug_obs_USwitch2_v1", &make_unit<ug_obs_USwitch2_v1>},
    {"Button", 33, "ug_obs_UPushButton", &make_unit<ug_obs_UPushButton>},
    {"Z-Filter obsolete", 34, "ug_switch", &make_unit<ug_switch>},
    {"Switch (1->Many)", 38, "ug_switch", &make_unit<ug_switch>},
    {"Switch (Many->1)", 39, "ug_switch2", &make_unit<ug_switch2>},
    {"AND Gate", 52, "ug_logic_AND", &make_unit<ug_logic_AND>},
    {"OR Gate", 53, "ug_logic_OR", &make_unit<ug_logic_OR>},
    {"XOR Gate", 54, "ug_logic_XOR", &make_unit<ug_logic_XOR>},
    {"NAND Gate", 55, "ug_logic_NAND", &make_unit<ug_logic_NAND>},
    {"NOT Gate", 56, "ug_logic_not", &make_unit<ug_logic_not>},
    {"NOR Gate", 57, "ug_logic_NOR", &make_unit<ug_logic_NOR>},
    {"Freq Response Test", 59, "UFreqResp", &make_unit<UFreqResp>},
    {"Fixed Values", 62, "ug_fixed_values", &make_unit<ug_fixed_values>},
    {"Binary Counter", 82, "ug_logic_Bin_Count", &make_unit<ug_logic_Bin_Count>},
    {"Decade Counter", 83, "ug_logic_decade", &make_unit<ug_logic_decade>},
    {"Shift Register", 85, "ug_logic_shift", &make_unit<ug_logic_shift>},
    {"Step Counter", 93, "ug_logic_counter", &make_unit<ug_logic_counter>},
    {"Voltage To List", 99, "ug_voltage_to_enum", &make_unit<ug_voltage_to_enum>},
    {"OS Command", 110, "ug_system_command", &make_unit<ug_system_command>},
};

}  // namespace

// The table has static storage, so the span and pointers to its rows stay valid for the whole run.
std::span<const BuiltUnitClass> logic_unit_classes() {
    return kClasses;
}
