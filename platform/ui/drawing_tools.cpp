/*
 * Tells whether a device pixel lies on a hatch line by reducing both coordinates to their place in
 * an 8 x 8 cell.
 */
#include "platform/ui/drawing_tools.h"

namespace vl::ui {

bool hatch_covers(HatchStyle hatch, int device_x, int device_y) {
    // Masking keeps the pattern continuous below zero: -1 becomes 7, where % would give -1.
    const int x = device_x & 7;
    const int y = device_y & 7;
    const bool horizontal = y == 0;
    const bool vertical = x == 0;
    const bool forward = ((x - y) & 7) == 0;
    // Holds where x + y is 7, from (7, 0) down to (0, 7).
    const bool backward = ((x + y) & 7) == 7;
    switch (hatch) {
        case HatchStyle::horizontal:
            return horizontal;
        case HatchStyle::vertical:
            return vertical;
        case HatchStyle::forward_diagonal:
            return forward;
        case HatchStyle::backward_diagonal:
            return backward;
        case HatchStyle::cross:
            return horizontal || vertical;
        case HatchStyle::diagonal_cross:
            return forward || backward;
    }
    return false;
}

}  // namespace vl::ui
