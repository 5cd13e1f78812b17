/*
 * Hands out event records from a free list threaded through their next pointers. The records sit
 * in slabs that live as long as the pool, so releasing one only relinks it. acquire marks each
 * record with its pool, which free_event reads to choose between release and delete.
 */
#include "engine/event_pool.h"

#include <algorithm>

namespace {
constexpr size_t kMinimumSlab = 256;
constexpr size_t kReservedSlabs = 64;
}  // namespace

EventPool::EventPool(size_t initial_events) : slab_size_(std::max(initial_events, kMinimumSlab)) {
    // The vector of slab pointers itself need not reallocate until a 65th slab.
    slabs_.reserve(kReservedSlabs);
    add_slab(slab_size_);
}

EventPool::~EventPool() = default;

void EventPool::add_slab(size_t events) {
    auto slab = std::make_unique<ug_event[]>(events);
    for (size_t i = 0; i < events; ++i) {
        slab[i].next = free_list_;
        free_list_ = &slab[i];
    }
    capacity_ += events;
    slabs_.push_back(std::move(slab));
}

ug_event* EventPool::acquire() {
    if (!free_list_) {
        ++growths_;
        add_slab(slab_size_);
    }
    ug_event* event = free_list_;
    // The link must be read before the record is cleared below.
    free_list_ = event->next;
    *event = ug_event{};
    event->pool = this;
    ++in_use_;
    return event;
}

void EventPool::release(ug_event* event) {
    event->prev = nullptr;
    event->next = free_list_;
    free_list_ = event;
    --in_use_;
}

ug_event* allocate_event(EventPool* pool) {
    if (pool) {
        return pool->acquire();
    }
    return new ug_event{};
}

void free_event(ug_event* event) {
    if (!event) {
        return;
    }
    if (event->pool) {
        event->pool->release(event);
    } else {
        delete event;
    }
}
