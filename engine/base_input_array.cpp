/*
 * Keeps one stream state per entry in states_, whose size is also the input count. SetState finds
 * its entries by comparing source keys with the holder of the wire's source plug.
 */
#include "engine/base_input_array.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/uplug.h"

void BaseInputArray::RemoveInputState(int index) {
    if (index >= 0 && index < InputCount()) {
        states_.erase(states_.begin() + index);
    }
}

void BaseInputArray::SetState(const connector* wire, state_type state) {
    const void* key = wire->from->holder();
    for (int i = InputCount() - 1; i >= 0; --i) {
        if (SourceKey(i) == key) {
            states_[static_cast<size_t>(i)] = state;
        }
    }
}

state_type BaseInputArray::CombinedState() const {
    state_type combined = ST_STOP;
    for (state_type s : states_) {
        combined = std::max(combined, s);
    }
    return combined;
}
