#include "plugin/host_parameter_slots.h"

#include <bit>

#include "engine/ug_control.h"
#include "engine/ug_event.h"

HostParameterSlots::HostParameterSlots(size_t count)
    : slots_(std::make_unique<Slot[]>(count)), count_(count) {}

void HostParameterSlots::Attach(const std::vector<ug_control*>& units) {
    for (size_t i = 0; i < count_; ++i) {
        slots_[i].changed.store(false, std::memory_order_relaxed);
        slots_[i].unit = i < units.size() ? units[i] : nullptr;
    }
}

void HostParameterSlots::Detach() {
    for (size_t i = 0; i < count_; ++i)
        slots_[i].unit = nullptr;
}

bool HostParameterSlots::Write(int32_t index, float value) {
    if (index < 0 || static_cast<size_t>(index) >= count_)
        return false;
    Slot& slot = slots_[static_cast<size_t>(index)];
    slot.value.store(value, std::memory_order_relaxed);
    // Released after the value, so the audio thread that sees the flag sees the value.
    slot.changed.store(true, std::memory_order_release);
    return true;
}

void HostParameterSlots::Deliver() {
    for (size_t i = count_; i-- > 0;) {
        Slot& slot = slots_[i];
        // The flag is cleared before the value is read: a value written meanwhile raises it
        // again and is delivered with the next block.
        if (!slot.changed.exchange(false, std::memory_order_acq_rel) || slot.unit == nullptr)
            continue;
        const float value = slot.value.load(std::memory_order_relaxed);
        // Queued behind what the unit was told before (a new unit's start-up recall of the
        // document's value among them), so that the host's newer value is the one that stays.
        const auto bits = static_cast<intptr_t>(std::bit_cast<uint32_t>(value));
        slot.unit->queue_event(slot.unit->clock(), UET_MIDI_CONTROLLER, -1, bits);
    }
}
