// A bounded lock-free queue of fixed-size text slots between threads that post texts (the audio
// thread among them) and threads that take them: posting never allocates, locks or waits; a text
// that finds every slot taken is counted as lost, a text longer than a slot is cut. Any number of
// threads may post and take.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

template <size_t TextBytes>
class TextSlotRing {
public:
    static constexpr size_t kTextBytes = TextBytes;

    // slots is taken as at least 1.
    explicit TextSlotRing(size_t slots)
        : slot_count_(std::max<size_t>(slots, 1)), slots_(std::make_unique<slot[]>(slot_count_)) {
        for (size_t i = 0; i < slot_count_; ++i)
            slots_[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Any thread: fill(char* text, size_t capacity) writes the text into the slot and answers its
    // length (at most capacity). False, with the text counted as lost, when no slot is free.
    template <class Fill>
    bool post(Fill&& fill) {
        uint64_t position = enqueue_.load(std::memory_order_relaxed);
        slot* cell = nullptr;
        // Each slot's sequence says whether it is free for the post position (== position) or
        // holds a text for the take position (== position + 1): a slot is reused only after its
        // text was taken, and neither side waits on the other.
        for (;;) {
            cell = &slots_[position % slot_count_];
            const uint64_t sequence = cell->sequence.load(std::memory_order_acquire);
            const int64_t difference = static_cast<int64_t>(sequence - position);
            if (difference == 0) {
                if (enqueue_.compare_exchange_weak(position, position + 1,
                                                   std::memory_order_relaxed))
                    break;
            } else if (difference < 0) {
                lost_.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                position = enqueue_.load(std::memory_order_relaxed);
            }
        }
        cell->length =
            static_cast<uint32_t>(std::min(fill(cell->text.data(), kTextBytes), kTextBytes));
        cell->sequence.store(position + 1, std::memory_order_release);
        return true;
    }

    // Any thread: the oldest text, or false when none waits.
    bool take(std::string& text) {
        uint64_t position = dequeue_.load(std::memory_order_relaxed);
        slot* cell = nullptr;
        for (;;) {
            cell = &slots_[position % slot_count_];
            const uint64_t sequence = cell->sequence.load(std::memory_order_acquire);
            const int64_t difference = static_cast<int64_t>(sequence - (position + 1));
            if (difference == 0) {
                if (dequeue_.compare_exchange_weak(position, position + 1,
                                                   std::memory_order_relaxed))
                    break;
            } else if (difference < 0) {
                return false;
            } else {
                position = dequeue_.load(std::memory_order_relaxed);
            }
        }
        text.assign(cell->text.data(), cell->length);
        cell->sequence.store(position + slot_count_, std::memory_order_release);
        return true;
    }

    size_t capacity() const { return slot_count_; }
    uint64_t lost_count() const { return lost_.load(std::memory_order_relaxed); }

private:
    struct slot {
        std::atomic<uint64_t> sequence{0};
        uint32_t length = 0;
        std::array<char, TextBytes> text{};
    };

    size_t slot_count_;
    std::unique_ptr<slot[]> slots_;
    std::atomic<uint64_t> enqueue_{0};
    std::atomic<uint64_t> dequeue_{0};
    std::atomic<uint64_t> lost_{0};
};
