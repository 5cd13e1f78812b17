// The road of host parameter values into a running engine: one slot per host parameter, holding
// the latest host value and the panel-control unit it feeds (attached when the engine is built).
// The host's thread writes a slot; the audio thread hands changed slots to their units at the
// start of the next block. Neither side touches a document object through it. The table is made
// once for the plug-in's life, so a host thread that writes a slot while suspend runs writes
// into memory that stays.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ug_control;

class HostParameterSlots {
public:
    // Start-up: one slot per host parameter.
    explicit HostParameterSlots(size_t count);

    // Resume thread, with no block in progress: the unit each slot feeds (none: the value
    // reaches no unit). Values written before are forgotten: the new units start from the
    // document, which has taken them.
    void Attach(const std::vector<ug_control*>& units);
    // Suspend thread, with no block in progress, before the units go.
    void Detach();

    // Host's thread: the value waits for the next block. Answers false for an index out of
    // range.
    bool Write(int32_t index, float value);
    // Audio thread: every slot changed since the last call, from the last to the first, is
    // queued on its unit at that unit's clock.
    void Deliver();

    size_t size() const { return count_; }

private:
    struct Slot {
        std::atomic<float> value{0.0f};
        std::atomic<bool> changed{false};
        ug_control* unit = nullptr;
    };

    std::unique_ptr<Slot[]> slots_;
    size_t count_;
};
