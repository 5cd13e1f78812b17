// Base of every engine unit and of the audio master: a time-ordered queue of events, a
// local sample clock, a flags word and the link to the audio master.
// Audio thread only (or the building thread before the engine runs); nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/ug_event.h"

class VlAudioMaster;
class EventPool;
struct connector;

class EventProcessor {
public:
    // With a master, the local clock starts at the master's clock.
    explicit EventProcessor(VlAudioMaster* master = nullptr);
    virtual ~EventProcessor();
    EventProcessor(const EventProcessor&) = delete;
    EventProcessor& operator=(const EventProcessor&) = delete;

    // Audio thread: a notification from the GUI side, delivered as UET_UI_NOTIFY.
    virtual void on_ui_notify(int code, int value);
    // Audio thread: one due event; the caller frees it afterwards.
    virtual void handle_event(ug_event* event);

    // Enters the event in time order; equal stamps keep their arrival order.
    void InsertEvent(ug_event* event);
    // Local clock := master clock; pending events stamped earlier move up to it.
    void SyncToMasterClock();
    // Of the pending state changes for this connector stamped before the current engine
    // block, keeps only the latest.
    void DiscardStaleEvents(const connector* wire);
    // Deletes every pending state change that refers to this connector (the wire is going).
    void DeleteEventsOfConnector(const connector* wire);
    void DeleteAllEvents();
    // The clock of index 0 of every plug buffer.
    sample_time CurrentBlockStart() const;

    bool events_pending() const { return queue_head_ != nullptr; }
    const ug_event* front_event() const { return queue_head_; }
    size_t pending_event_count() const;
    // Removes and returns the front event (the caller frees it with free_event).
    ug_event* pop_front_event();

    // A cleared event from the engine's pool (heap when this processor has no master).
    ug_event* new_event(sample_time time, int32_t type, intptr_t parm1 = 0, intptr_t parm2 = 0,
                        intptr_t parm3 = 0);

    VlAudioMaster* audio_master() const { return audio_master_; }
    virtual void set_audio_master(VlAudioMaster* master);

    sample_time clock() const { return clock_; }
    void set_clock(sample_time clock) { clock_ = clock; }

    uint32_t flags() const { return flags_; }
    bool has_flag(uint32_t mask) const { return (flags_ & mask) != 0; }
    void set_flag(uint32_t mask, bool on) { flags_ = on ? (flags_ | mask) : (flags_ & ~mask); }

protected:
    void unlink_event(ug_event* event);
    EventPool* event_pool() const { return pool_.get(); }
    void set_event_pool(std::shared_ptr<EventPool> pool) { pool_ = std::move(pool); }

    uint32_t flags_ = 0;
    sample_time clock_ = 0;
    VlAudioMaster* audio_master_ = nullptr;

private:
    ug_event* queue_head_ = nullptr;
    ug_event* queue_tail_ = nullptr;
    // Keeps the pool alive for events still queued here, whatever the teardown order.
    std::shared_ptr<EventPool> pool_;
};
