#include "modules/signal/delays/delays_unit_classes.h"

#include "modules/signal/delays/ug_delay.h"
#include "modules/signal/delays/ug_delay2.h"
#include "modules/signal/delays/ug_feedback_delay.h"
#include "modules/signal/delays/ug_feedback_delay_out.h"

std::span<const BuiltUnitClass> delays_unit_classes() {
    static constexpr BuiltUnitClass kClasses[] = {
        {"Delay", 17, "ug_delay", &make_unit<ug_delay>},
        {"Delay2", 117, "ug_delay2", &make_unit<ug_delay2>},
        // Its document module builds the pair (attach_partner); a lone input side would copy
        // its audio nowhere.
        {"Feedback Delay", 124, "ug_feedback_delay", &make_unit<ug_feedback_delay>},
        {"Feedback Delay Output", 125, "ug_feedback_delay_out", &make_unit<ug_feedback_delay_out>},
    };
    return kClasses;
}
