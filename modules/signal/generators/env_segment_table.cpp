#include "modules/signal/generators/env_segment_table.h"

namespace {

// The record that closes a table when the editor's records lack one.
constexpr env_segment_record kClosingRecord = {0.0f, 10.0f, env_segment_record::kLast};
// The newest tables are kept even when no unit holds them: a unit may be about to attach.
constexpr size_t kNewestKept = 2;

}  // namespace

ug_env_seg_pointer* env_segment_handoff::publish(std::span<const env_segment_record> records) {
    auto made = std::make_unique<table>();
    made->records.assign(records.begin(), records.end());
    bool closed = false;
    for (const env_segment_record& record : made->records) {
        if (record.type == env_segment_record::kLast) {
            closed = true;
            break;
        }
    }
    if (!closed) {
        made->records.push_back(kClosingRecord);
    }
    made->pointer.records = made->records.data();
    made->pointer.record_count = static_cast<int32_t>(made->records.size());
    tables_.push_back(std::move(made));
    current_.store(&tables_.back()->pointer, std::memory_order_release);

    // Free replaced tables that no unit holds any more.
    for (size_t i = 0; i + kNewestKept < tables_.size();) {
        if (tables_[i]->pointer.reference_count.load(std::memory_order_acquire) <= 0) {
            tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return current_.load(std::memory_order_acquire);
}
