// Fixed stock of event records for one engine, so that queueing an event on the audio
// thread never allocates in steady state. Used by one thread at a time (the audio thread
// while the engine runs, the building thread before).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/ug_event.h"

class EventPool {
public:
    static constexpr size_t kDefaultEvents = 4096;

    explicit EventPool(size_t initial_events = kDefaultEvents);
    ~EventPool();
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;

    // A cleared event. When the stock is used up the pool grows by one more slab rather
    // than losing the event; growth_count() tells how often that happened.
    ug_event* acquire();
    void release(ug_event* event);

    size_t capacity() const { return capacity_; }
    size_t in_use() const { return in_use_; }
    size_t growth_count() const { return growths_; }

private:
    void add_slab(size_t events);

    std::vector<std::unique_ptr<ug_event[]>> slabs_;
    ug_event* free_list_ = nullptr;
    size_t capacity_ = 0;
    size_t in_use_ = 0;
    size_t growths_ = 0;
    size_t slab_size_;
};

// An event from the pool, or from the heap when there is no pool (units outside an engine).
ug_event* allocate_event(EventPool* pool);
// Gives an event back to wherever it came from.
void free_event(ug_event* event);
