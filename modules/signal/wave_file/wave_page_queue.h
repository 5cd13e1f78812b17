// Fixed pages of encoded samples on their way from the audio thread to the file worker: one
// producer, one consumer, no lock, nothing allocated after construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

class wave_page_queue {
public:
    static constexpr size_t kPageBytes = 2048;

    // Non-audio thread.
    explicit wave_page_queue(size_t page_count)
        : count_(page_count),
          bytes_(std::make_unique<uint8_t[]>(page_count * kPageBytes)),
          sizes_(std::make_unique<size_t[]>(page_count)) {}

    // Producer: copies up to one page; false when every page is taken.
    bool push(std::span<const uint8_t> data) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t next = (tail + 1) % count_;
        if (next == head_.load(std::memory_order_acquire))
            return false;
        const size_t n = data.size() < kPageBytes ? data.size() : kPageBytes;
        std::memcpy(&bytes_[tail * kPageBytes], data.data(), n);
        sizes_[tail] = n;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest page, empty when none waits; pop() releases it.
    std::span<const uint8_t> front() const {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire))
            return {};
        return {&bytes_[head * kPageBytes], sizes_[head]};
    }
    void pop() {
        const size_t head = head_.load(std::memory_order_relaxed);
        head_.store((head + 1) % count_, std::memory_order_release);
    }

private:
    const size_t count_;
    std::unique_ptr<uint8_t[]> bytes_;
    std::unique_ptr<size_t[]> sizes_;
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};
