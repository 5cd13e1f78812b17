#include "modules/control/monitors/monitors_unit_classes.h"

#include "modules/control/monitors/ug_genprog.h"
#include "modules/control/monitors/ug_genprog_trigger.h"
#include "modules/control/monitors/ug_midi_monitor.h"
#include "modules/control/monitors/ug_monitor.h"

namespace {

constexpr BuiltUnitClass kClasses[] = {
    {"Monitor", 20, "ug_monitor", &make_unit<ug_monitor>},
    {"MIDI Monitor", 77, "ug_midi_monitor", &make_unit<ug_midi_monitor>},
    // Its results live in its document's arrays (Ctl_GenProg) and its search advances only on
    // that document's notification.
    {"GenProg", 78, "ug_genprog", &make_unit<ug_genprog>},
    {"GenProg Trigger", 79, "ug_genprog_trigger", &make_unit<ug_genprog_trigger>},
};

}  // namespace

std::span<const BuiltUnitClass> monitors_unit_classes() {
    return kClasses;
}
