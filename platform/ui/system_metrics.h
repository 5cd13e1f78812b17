// The platform's system metrics the panel lays itself out by, fixed to the classic desktop's
// values (indices are the platform's own).
#pragma once

namespace vl::ui {

enum class SystemMetric : int {
    vertical_scroll_width = 2,
    horizontal_scroll_height = 3,
    border_width = 5,
    border_height = 6,
    icon_width = 11,
    icon_height = 12,
    edge_width = 45,
    edge_height = 46,
    small_icon_width = 49,
    small_icon_height = 50,
};

// 0 for a metric the table does not know.
int system_metric(SystemMetric metric);

}  // namespace vl::ui
