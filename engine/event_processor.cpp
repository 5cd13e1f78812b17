/*
 * Holds pending events in a doubly linked list sorted by time stamp, earliest at queue_head_.
 * new_event only fills a record; InsertEvent queues it, and from then on the queue owns it until
 * pop_front_event hands it to a caller. The clean-up methods unlink an event before freeing it,
 * and the destructor frees whatever is left.
 */
#include "engine/event_processor.h"

#include "engine/event_pool.h"
#include "engine/vl_audio_master.h"

EventProcessor::EventProcessor(VlAudioMaster* master) {
    if (master) {
        EventProcessor::set_audio_master(master);
        clock_ = master->Clock();
    }
}

EventProcessor::~EventProcessor() {
    DeleteAllEvents();
}

void EventProcessor::on_ui_notify(int, int) {}

void EventProcessor::handle_event(ug_event*) {}

void EventProcessor::set_audio_master(VlAudioMaster* master) {
    audio_master_ = master;
    // A null master leaves the present pool in place, so events still queued can be given back to
    // it.
    if (master) {
        pool_ = master->shared_event_pool();
    }
}

// With 10, 20, 20 queued, a new 20 goes behind both and a 15 lands right after the 10. The event
// must not be in a queue already, as its links are overwritten.
void EventProcessor::InsertEvent(ug_event* event) {
    // Walk from the back: most new events are the latest, and stopping at the first event
    // that is not later keeps equal stamps in arrival order.
    ug_event* after = queue_tail_;
    while (after && after->time_stamp > event->time_stamp) {
        after = after->prev;
    }
    event->prev = after;
    if (after) {
        event->next = after->next;
        after->next = event;
    } else {
        // No event is earlier or equal, or the queue is empty: the new event becomes the head.
        event->next = queue_head_;
        queue_head_ = event;
    }
    if (event->next) {
        event->next->prev = event;
    } else {
        queue_tail_ = event;
    }
}

void EventProcessor::unlink_event(ug_event* event) {
    if (event->prev) {
        event->prev->next = event->next;
    } else {
        queue_head_ = event->next;
    }
    if (event->next) {
        event->next->prev = event->prev;
    } else {
        queue_tail_ = event->prev;
    }
    event->prev = event->next = nullptr;
}

ug_event* EventProcessor::pop_front_event() {
    ug_event* event = queue_head_;
    if (event) {
        unlink_event(event);
    }
    return event;
}

size_t EventProcessor::pending_event_count() const {
    size_t count = 0;
    for (const ug_event* e = queue_head_; e; e = e->next) {
        ++count;
    }
    return count;
}

ug_event* EventProcessor::new_event(sample_time time, int32_t type, intptr_t parm1, intptr_t parm2,
                                    intptr_t parm3) {
    ug_event* event = allocate_event(pool_.get());
    event->time_stamp = time;
    event->event_type = type;
    event->parm1 = parm1;
    event->parm2 = parm2;
    event->parm3 = parm3;
    return event;
}

void EventProcessor::SyncToMasterClock() {
    if (!audio_master_) {
        return;
    }
    const sample_time now = audio_master_->Clock();
    // The queue is sorted, so the walk can stop at the first event that is not earlier. Raising
    // all earlier ones to the same stamp keeps the order: at clock 10, stamps 5, 8, 12 become 10,
    // 10, 12.
    for (ug_event* e = queue_head_; e && e->time_stamp < now; e = e->next) {
        e->time_stamp = now;
    }
    clock_ = now;
}

// The first pass finds the last stale event, the second frees the other stale ones. With the block
// starting at 100 and changes for this wire at 60, 80 and 100, the 60 is freed, the 80 is kept as
// the latest state, and the 100 is not stale.
void EventProcessor::DiscardStaleEvents(const connector* wire) {
    const sample_time block_start = CurrentBlockStart();
    auto is_stale = [&](const ug_event* e) {
        return e->event_type == UET_STAT_CHANGE && e->time_stamp < block_start &&
               reinterpret_cast<const connector*>(e->parm3) == wire;
    };
    ug_event* latest = nullptr;
    for (ug_event* e = queue_head_; e; e = e->next) {
        if (is_stale(e)) {
            latest = e;
        }
    }
    for (ug_event* e = queue_head_; e;) {
        ug_event* next = e->next;
        if (e != latest && is_stale(e)) {
            unlink_event(e);
            free_event(e);
        }
        e = next;
    }
}

// Stamps do not matter here: parm3 holds the wire's address, which must not outlive the wire in
// the queue.
void EventProcessor::DeleteEventsOfConnector(const connector* wire) {
    for (ug_event* e = queue_head_; e;) {
        // Read first, since unlinking clears the link and the event may be freed.
        ug_event* next = e->next;
        if (e->event_type == UET_STAT_CHANGE &&
            reinterpret_cast<const connector*>(e->parm3) == wire) {
            unlink_event(e);
            free_event(e);
        }
        e = next;
    }
}

void EventProcessor::DeleteAllEvents() {
    while (ug_event* e = pop_front_event()) {
        // Call records live inside their events, so freeing the event frees the record.
        free_event(e);
    }
}

sample_time EventProcessor::CurrentBlockStart() const {
    return audio_master_ ? audio_master_->BlockStartClock() : 0;
}
