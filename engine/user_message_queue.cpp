#include "engine/user_message_queue.h"

#include <algorithm>
#include <cstring>

// A bounded multi-producer multi-consumer queue: each slot's sequence number tells whether it
// is free for the enqueue position (== position) or holds a message for the dequeue position
// (== position + 1).

UserMessageQueue::UserMessageQueue() : slots_(std::make_unique<slot[]>(kSlots)) {
    for (size_t i = 0; i < kSlots; ++i) {
        slots_[i].sequence.store(i, std::memory_order_relaxed);
    }
}

bool UserMessageQueue::post(std::string_view first, std::string_view second,
                            std::string_view third) {
    uint64_t position = enqueue_.load(std::memory_order_relaxed);
    slot* cell = nullptr;
    for (;;) {
        cell = &slots_[position % kSlots];
        const uint64_t sequence = cell->sequence.load(std::memory_order_acquire);
        const int64_t difference = static_cast<int64_t>(sequence - position);
        if (difference == 0) {
            if (enqueue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                break;
            }
        } else if (difference < 0) {
            lost_.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            position = enqueue_.load(std::memory_order_relaxed);
        }
    }
    size_t length = 0;
    for (std::string_view part : {first, second, third}) {
        const size_t n = std::min(part.size(), kTextBytes - length);
        if (n > 0) {
            std::memcpy(cell->text.data() + length, part.data(), n);
        }
        length += n;
    }
    cell->length = static_cast<uint32_t>(length);
    cell->sequence.store(position + 1, std::memory_order_release);
    return true;
}

bool UserMessageQueue::take(std::string& text) {
    uint64_t position = dequeue_.load(std::memory_order_relaxed);
    slot* cell = nullptr;
    for (;;) {
        cell = &slots_[position % kSlots];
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
    text.assign(cell->text.data(), cell->length);
    cell->sequence.store(position + kSlots, std::memory_order_release);
    return true;
}
