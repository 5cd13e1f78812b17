/*
 * Turns a direction number into its constant's name for debugging; the returned literals need no
 * freeing.
 */
#include "engine/plug_types.h"

const char* direction_name(int direction) {
    switch (direction) {
        case DR_IN:
            return "DR_IN";
        case DR_OUT:
            return "DR_OUT";
        case DR_CONTAINER_IO:
            return "DR_CONTAINER_IO";
        case DR_PARAMETER:
            return "DR_PARAMETER";
        default:
            return "DR_?";
    }
}
