// The scheduler of a running engine (one per plug-in instance): keeps the active units in
// descending sort order, owns the sample clock, cuts host blocks on a fixed grid of engine
// blocks that continues across host calls, runs every active unit over each piece, carries
// notifications from the GUI side to the audio thread and messages the other way, and adjusts
// the host's time information to the engine block being run. It has no thread of its own: the
// host's audio thread calls Process once per host block.
//
// Lifecycle: construct -> SetHostBlockSize / SetSampleRate -> build and sort the units ->
// Start (opens them) -> SetRunning(true) -> Process per host block -> RequestStop or
// SetRunning(false) -> delete the units and the master (either order).
// Engine block size and sample rate belong to this master alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "engine/event_pool.h"
#include "engine/event_processor.h"
#include "engine/host_time_info.h"
#include "engine/notification_ring.h"
#include "engine/user_message_queue.h"

class ug_base;
class USampBlock;
class VlEngineHost;
class LookupTableSource;
class ug_unit_factory;

class VlAudioMaster : public EventProcessor {
public:
    enum class EngineState {
        building,  // units being built; notifications wait in the ring for the first block
        started,   // Start done, not yet running: notifications are delivered at once
        running,   // Process runs the units
        stopped,   // stopped or a stop was requested: notifications are dropped
    };

    // The host block size assumed when the host announces none (or 0).
    static constexpr int kDefaultHostBlockSize = 1024;

    // Sizes fixed when the engine is built.
    struct Config {
        size_t event_pool_events;      // events in stock before the pool has to grow
        size_t notification_capacity;  // GUI-to-audio ring entries (rounded up to a power of 2)
        Config()
            : event_pool_events(EventPool::kDefaultEvents),
              notification_capacity(NotificationRing::kDefaultCapacity) {}
    };

    explicit VlAudioMaster(VlEngineHost* host = nullptr, Config config = Config());
    // Clears running and unlinks every listed unit, so units may outlive the master.
    ~VlAudioMaster() override;

    // Handles UET_IO_FUNC (the record's unit takes the master clock, then the call).
    void handle_event(ug_event* event) override;

    // The engine block for a host block of n samples: n below 96, otherwise a divisor of n
    // near 96 (see the .cpp). n is taken as at least 1.
    static int EngineBlockSizeFor(int host_block_size);
    // Build time, before any buffer exists: sets the engine block size. A size of 0 or less
    // means the host announced none: kDefaultHostBlockSize is used. Refused (false) after Start.
    bool SetHostBlockSize(int host_block_size);
    int BlockSize() const { return block_size_; }
    void SetSampleRate(double sample_rate_hz) { sample_rate_hz_ = sample_rate_hz; }
    double SampleRate() const { return sample_rate_hz_; }

    // Opens the root container's unit (which opens every unit); the clock starts at 0.
    void Start(ug_base& root);
    // Without containers: opens the units in the order given (ascending sort order).
    void Start(std::span<ug_base* const> units);
    // Application: running on after Start, or off when it stops the engine.
    void SetRunning(bool running);
    bool IsRunning() const {
        return state_.load(std::memory_order_acquire) == EngineState::running;
    }
    EngineState State() const { return state_.load(std::memory_order_acquire); }

    // Host's audio thread: runs one host block of n samples. Returns false, running nothing,
    // when the engine does not run (then the caller outputs silence); a pending stop request
    // stops the engine here. n <= 0 does nothing and leaves the clock as it is.
    // Runs with flush-to-zero and denormals-are-zero set, restoring the caller's mode.
    bool Process(int sample_count);

    // Voices side by side (engine/voice_lanes.h): how many units one side-by-side call runs at
    // most. Starts at the processor's widest; 1 runs every unit alone. A width the processor does
    // not run falls back to the widest it does below it. Set it before the engine runs.
    void SetLaneWidth(int width);
    int LaneWidth() const { return lane_width_; }
    // Side-by-side calls made so far, and the units they ran (tests, benchmarks).
    uint64_t LaneGroupCount() const { return lane_groups_; }
    uint64_t LaneUnitCount() const { return lane_units_; }

    // Active list.
    void InsertUnit(ug_base* unit);
    void ActivateUnit(ug_base* unit);  // InsertUnit unless sleeping
    void WakeUnit(ug_base* unit);      // InsertUnit only when sleeping
    void RemoveUnit(ug_base* unit);
    ug_base* FirstActiveUnit() const { return first_unit_; }
    size_t ActiveUnitCount() const;

    // Any thread: a notification for a unit's on_ui_notify. Inside a block on the audio thread
    // it becomes an event at once; while the engine is built it waits for the first block;
    // between Start and running it is delivered on the calling thread (the application
    // serialises this with its engine build under its own engine lock); while running it goes
    // through the ring; after a stop it is dropped.
    void QueueNotification(ug_base* unit, int code, int value);
    // Audio thread, from Process.
    void DrainNotifications();
    // GUI thread, the application's idle step: moves waiting notifications into the ring
    // and shows the messages units posted.
    void Idle();
    // Any thread but the audio thread: shows the messages units posted, oldest first.
    void DeliverUserMessages();

    // What a stop request raised by a unit ends.
    enum class StopScope {
        engine,        // the whole engine stops at the start of the next block
        raising_unit,  // only the unit that raised it (ug_base::end_work); the patch plays on
    };
    // Build time. The editor stops the engine; a plug-in must never silence its host.
    void SetStopScope(StopScope scope) { stop_scope_ = scope; }
    StopScope GetStopScope() const { return stop_scope_; }

    // Any thread: the engine stops at the start of the next block.
    void RequestStop();
    // The unit's thread (audio or build): a unit found a problem that makes its own further
    // work useless; what that ends is the stop scope's choice.
    void RequestStop(ug_base* raising_unit);
    bool StopRequested() const { return stop_requested_.load(std::memory_order_acquire); }
    // Something waits for the audio thread (notifications, a stop request, host parameters).
    bool WorkPending() const { return work_pending_.load(std::memory_order_acquire); }
    // Host side: parameter values changed; handed to the units at the start of the next block.
    void SetHostParametersPending();

    // Clocks read by units.
    sample_time Clock() const { return clock_; }
    sample_time BlockStartClock() const { return block_start_; }
    sample_time SubBlockEnd() const { return piece_end_; }
    sample_time HostBlockStart() const { return host_block_start_; }
    ug_base* RunningUnit() const { return running_unit_; }

    // Audio thread: the host's time information moved to the current engine block (valid until
    // the next call); none when the host gives none.
    const VlTimeInfo* GetTimeInfo(int32_t flags);

    // Any thread, never blocks: a message for the user, shown at the next delivery (the host
    // hears of it at once).
    void PostUserMessage(std::string_view text);
    void PostUserMessage(std::string_view name, std::string_view separator, std::string_view text);
    uint64_t LostUserMessageCount() const { return messages_.lost_count(); }

    // Build time: the full path of a file named by a project.
    std::string ResolveFilePath(std::string_view file_name, std::string_view extension) const;
    // Build time: the folder that files a project writes must stay inside ("" when none).
    std::string DataFolder() const;

    // Wiring to the application.
    VlEngineHost* Host() const { return host_; }
    void SetLookupTables(LookupTableSource* tables) { lookup_tables_ = tables; }
    LookupTableSource* LookupTables() const { return lookup_tables_; }
    void SetUnitFactory(ug_unit_factory* factory) { unit_factory_ = factory; }
    ug_unit_factory* UnitFactory() const { return unit_factory_; }

    // The engine's event stock (shared so that units may outlive the master).
    std::shared_ptr<EventPool> shared_event_pool() const { return event_pool_; }
    EventPool& event_pool_ref() const { return *event_pool_; }
    // A block of zeros that unwired audio inputs read.
    const USampBlock& SilentBlock() const { return *silence_; }
    NotificationRing& Notifications() { return ring_; }

private:
    void reset_clocks();
    void run_piece(int piece);
    // Runs `unit` and the units of its order that can go with it side by side; false (nothing
    // run) when it runs alone.
    bool run_side_by_side(ug_base* unit, int piece);
    // Where the unit's first call of its routine in this piece would end: at its first event in
    // the piece, else at the piece end (the clock when an event is due now).
    sample_time lane_span_end(const ug_base& unit) const;
    bool can_join_lanes(const ug_base& unit, int offset, sample_time end) const;
    void run_own_events();
    bool on_audio_thread_in_block() const;

    VlEngineHost* host_;
    StopScope stop_scope_ = StopScope::engine;
    std::shared_ptr<EventPool> event_pool_;
    NotificationRing ring_;
    UserMessageQueue messages_;

    int block_size_ = 1;
    double sample_rate_hz_ = 44100.0;
    std::unique_ptr<USampBlock> silence_;

    sample_time block_start_ = 0;
    sample_time piece_end_ = 0;
    sample_time host_block_start_ = 0;

    std::atomic<EngineState> state_{EngineState::building};
    std::atomic<bool> work_pending_{false};
    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> host_parameters_pending_{false};
    std::atomic<bool> in_block_{false};
    std::atomic<std::thread::id> audio_thread_{};

    ug_base* first_unit_ = nullptr;
    ug_base* last_unit_ = nullptr;
    ug_base* running_unit_ = nullptr;
    // The unit the walk of the current piece runs next (see run_piece).
    ug_base* walk_next_ = nullptr;
    bool piece_running_ = false;
    int lane_width_;
    uint64_t lane_groups_ = 0;
    uint64_t lane_units_ = 0;

    LookupTableSource* lookup_tables_ = nullptr;
    ug_unit_factory* unit_factory_ = nullptr;
    VlTimeInfo time_info_;
};
