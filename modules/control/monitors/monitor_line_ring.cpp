#include "modules/control/monitors/monitor_line_ring.h"

#include <algorithm>

// Each slot's sequence number says whether it is free for the append position (== position) or
// holds a line for the take position (== position + 1), so producers and consumers never wait
// on each other and a slot is reused only after its line was taken.

monitor_line_ring::monitor_line_ring(size_t slots)
    : slot_count_(std::max<size_t>(slots, 1)), slots_(std::make_unique<slot[]>(slot_count_)) {
    for (size_t i = 0; i < slot_count_; ++i) {
        slots_[i].sequence.store(i, std::memory_order_relaxed);
    }
}

void monitor_line_ring::append_line(std::string_view line) {
    uint64_t position = enqueue_.load(std::memory_order_relaxed);
    slot* cell = nullptr;
    for (;;) {
        cell = &slots_[position % slot_count_];
        const uint64_t sequence = cell->sequence.load(std::memory_order_acquire);
        const int64_t difference = static_cast<int64_t>(sequence - position);
        if (difference == 0) {
            if (enqueue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                break;
            }
        } else if (difference < 0) {
            lost_.fetch_add(1, std::memory_order_relaxed);
            return;
        } else {
            position = enqueue_.load(std::memory_order_relaxed);
        }
    }
    size_t length = 0;
    for (const char c : line) {
        if (c == '\n') {
            continue;
        }
        if (length == kLineBytes) {
            break;
        }
        cell->text[length++] = c;
    }
    cell->length = static_cast<uint32_t>(length);
    cell->sequence.store(position + 1, std::memory_order_release);
}

bool monitor_line_ring::take(std::string& line) {
    uint64_t position = dequeue_.load(std::memory_order_relaxed);
    slot* cell = nullptr;
    for (;;) {
        cell = &slots_[position % slot_count_];
        const uint64_t sequence = cell->sequence.load(std::memory_order_acquire);
        const int64_t difference = static_cast<int64_t>(sequence - (position + 1));
        if (difference == 0) {
            if (dequeue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                break;
            }
        } else if (difference < 0) {
            return false;
        } else {
            position = dequeue_.load(std::memory_order_relaxed);
        }
    }
    line.assign(cell->text.data(), cell->length);
    cell->sequence.store(position + slot_count_, std::memory_order_release);
    return true;
}
