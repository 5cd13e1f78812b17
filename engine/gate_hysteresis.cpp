/*
 * Tests only the threshold that would leave the present state, so ripple between the two switches
 * nothing.
 */
#include "engine/gate_hysteresis.h"

bool gate_hysteresis(float value, uint8_t& state) {
    if (state) {
        if (value < kGateLowThreshold) {
            state = 0;
            return true;
        }
    } else if (value > kGateHighThreshold) {
        state = 1;
        return true;
    }
    return false;
}
