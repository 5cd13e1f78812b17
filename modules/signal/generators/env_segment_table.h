// The segment tables that the "Multistage Env" module's editor hands to its engine units: the
// editor draws the envelope, turns it into records and makes a new table current after each
// edit; every unit built from the module holds one reference on the table it plays, and a
// replaced table lives on while any unit still holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One segment: ramp to `level` at `rate`.
struct env_segment_record {
    static constexpr int32_t kOrdinary = 0;
    static constexpr int32_t kSustain = 1;  // holds while the gate is high
    static constexpr int32_t kLast = 2;     // the end of the table (itself a segment)

    float level;  // target level in sample units, 1.0 = 10 V, before the overall level
    float rate;   // level change per second while moving towards it
    int32_t type;
};
static_assert(sizeof(env_segment_record) == 12);

// One table shared by the editor and the units. The units count themselves in (audio thread or
// building thread); the editor reads the count (GUI thread) before it frees a replaced table.
struct ug_env_seg_pointer {
    std::atomic<int32_t> reference_count{0};
    const env_segment_record* records = nullptr;
    // How many records the array holds, so a table without a record of type kLast is never
    // read past its end.
    int32_t record_count = 0;
};

// What an envelope unit asks of its document module (or of whatever the test gives it).
class env_segment_table_source {
public:
    virtual ~env_segment_table_source() = default;
    // Audio thread or building thread: the current table; none when there is none yet. Must
    // neither lock nor allocate.
    virtual ug_env_seg_pointer* current_segment_table() = 0;
};

// A ready-made hand-off list for the editor side: publish makes a new table current (GUI
// thread); replaced tables are freed once no unit holds them, always keeping the two newest.
class env_segment_handoff : public env_segment_table_source {
public:
    env_segment_handoff() = default;
    env_segment_handoff(const env_segment_handoff&) = delete;
    env_segment_handoff& operator=(const env_segment_handoff&) = delete;

    // GUI thread. A table that lacks its closing record gets one ({0, 10, kLast}); then tell
    // the units with notification code 7.
    ug_env_seg_pointer* publish(std::span<const env_segment_record> records);
    ug_env_seg_pointer* current_segment_table() override {
        return current_.load(std::memory_order_acquire);
    }
    // Tables still kept (tests).
    size_t kept_tables() const { return tables_.size(); }

private:
    struct table {
        ug_env_seg_pointer pointer;
        std::vector<env_segment_record> records;
    };
    std::vector<std::unique_ptr<table>> tables_;  // oldest first
    std::atomic<ug_env_seg_pointer*> current_{nullptr};
};
