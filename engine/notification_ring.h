// GUI-to-audio notifications (unit, code, value, millisecond stamp). Any number of writer
// threads, serialised among themselves by a mutex that the audio thread never takes; one
// reader, the audio thread, lock-free. A writer that finds the ring full keeps its entry in an
// overflow list, moved into the ring at the next write or idle step, so nothing is dropped
// and the order of entries is kept.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class ug_base;

struct ui_notification {
    ug_base* unit = nullptr;
    int code = 0;
    int value = 0;
    uint32_t time_ms = 0;  // when it was written; not used for the event's stamp
};

class NotificationRing {
public:
    static constexpr size_t kDefaultCapacity = 1024;

    // Capacity rounded up to a power of two, at least 2.
    explicit NotificationRing(size_t capacity = kDefaultCapacity);

    // Any thread but the audio thread.
    void push(const ui_notification& entry);
    // Any thread but the audio thread: moves overflow entries into the ring while room lasts.
    void flush_overflow();
    // Audio thread: hands every entry in the ring to take(entry), oldest first.
    template <class Take>
    size_t drain(Take&& take) {
        const uint64_t tail = tail_.load(std::memory_order_acquire);
        uint64_t head = head_.load(std::memory_order_relaxed);
        const size_t taken = static_cast<size_t>(tail - head);
        while (head != tail) {
            take(slots_[head & mask_]);
            ++head;
        }
        head_.store(head, std::memory_order_release);
        return taken;
    }

    size_t capacity() const { return mask_ + 1; }
    // Entries written into the ring and not yet drained (any thread; a snapshot).
    size_t size() const;
    size_t overflow_size() const;

private:
    // Under writer_mutex_: moves overflow entries into free slots; true when none is left.
    bool move_overflow_locked();
    bool try_write_locked(const ui_notification& entry);

    std::unique_ptr<ui_notification[]> slots_;
    size_t mask_;
    std::atomic<uint64_t> head_{0};  // entries taken by the reader
    std::atomic<uint64_t> tail_{0};  // entries written
    mutable std::mutex writer_mutex_;
    std::deque<ui_notification> overflow_;
};
