/*
 * Entries pass through a ring indexed by two growing counters, with a deque behind it for what
 * does not fit; writers change tail_ and the deque under the mutex, and the reader alone changes
 * head_.
 */
#include "engine/notification_ring.h"

namespace {
// Masking replaces the remainder only for powers of two: 1000 becomes 1024, 0 and 1 become 2.
size_t round_up_power_of_two(size_t n) {
    size_t p = 2;
    while (p < n) {
        p <<= 1;
    }
    return p;
}
}  // namespace

NotificationRing::NotificationRing(size_t capacity)
    : slots_(std::make_unique<ui_notification[]>(round_up_power_of_two(capacity))),
      mask_(round_up_power_of_two(capacity) - 1) {}

bool NotificationRing::try_write_locked(const ui_notification& entry) {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    const uint64_t head = head_.load(std::memory_order_acquire);
    // With four slots mask_ is 3, so tail 4 and head 0 mean full. The acquire load of head_ pairs
    // with the release store in drain, so a slot is reused only after the reader has finished with
    // it.
    if (tail - head > mask_) {
        return false;
    }
    // Fill the slot before publishing it; the reader never sees a half-written entry.
    slots_[tail & mask_] = entry;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
}

bool NotificationRing::move_overflow_locked() {
    while (!overflow_.empty()) {
        if (!try_write_locked(overflow_.front())) {
            return false;
        }
        overflow_.pop_front();
    }
    return true;
}

void NotificationRing::push(const ui_notification& entry) {
    std::lock_guard<std::mutex> lock(writer_mutex_);
    // Older overflow entries go first, so the ring keeps the writers' order.
    if (!move_overflow_locked() || !try_write_locked(entry)) {
        overflow_.push_back(entry);
    }
}

// Without this call, overflow entries would wait for the next push.
void NotificationRing::flush_overflow() {
    std::lock_guard<std::mutex> lock(writer_mutex_);
    move_overflow_locked();
}

size_t NotificationRing::size() const {
    return static_cast<size_t>(tail_.load(std::memory_order_acquire) -
                               head_.load(std::memory_order_acquire));
}

size_t NotificationRing::overflow_size() const {
    std::lock_guard<std::mutex> lock(writer_mutex_);
    return overflow_.size();
}
