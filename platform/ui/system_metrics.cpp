/*
 * Looks each metric up in a fixed switch without asking the desktop, the two directions of a pair
 * sharing one value.
 */
#include "platform/ui/system_metrics.h"

namespace vl::ui {

int system_metric(SystemMetric metric) {
    // With no default label, compilers can warn about an enumerator left out here; a number cast
    // from outside the enum falls through to the 0 below.
    switch (metric) {
        case SystemMetric::vertical_scroll_width:
        case SystemMetric::horizontal_scroll_height:
            return 17;
        case SystemMetric::border_width:
        case SystemMetric::border_height:
            return 1;
        case SystemMetric::icon_width:
        case SystemMetric::icon_height:
            return 32;
        case SystemMetric::edge_width:
        case SystemMetric::edge_height:
            return 2;
        case SystemMetric::small_icon_width:
        case SystemMetric::small_icon_height:
            return 16;
    }
    return 0;
}

}  // namespace vl::ui
