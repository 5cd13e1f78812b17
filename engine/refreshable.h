// Interface of an object that the application refreshes on the GUI thread after the audio side
// asked for it through the GuiUpdateQueue.
#pragma once

#include <atomic>

class GuiUpdateQueue;

class Refreshable {
public:
    Refreshable() = default;
    // A copy is a new object: it is not in any queue.
    Refreshable(const Refreshable&) : Refreshable() {}
    Refreshable& operator=(const Refreshable&) { return *this; }
    virtual ~Refreshable() = default;

    // GUI thread, from GuiUpdateQueue::Drain, after the queued mark was cleared. Empty by default.
    virtual void Refresh() {}

    // True from the push until the drain that refreshes the object takes it; units that hand
    // whole traces to their document read it to know the last one has not been drawn yet.
    bool is_queued() const { return queued_.load(std::memory_order_acquire); }

private:
    friend class GuiUpdateQueue;
    // Only the queue sets and clears the mark: it also guards the link below, which the object
    // carries so that a push from the audio thread never allocates.
    std::atomic<bool> queued_{false};
    Refreshable* queue_next_ = nullptr;
};
