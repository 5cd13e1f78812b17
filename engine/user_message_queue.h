// Messages from units to the user, posted on the audio thread (or while the engine is built)
// and shown on the GUI thread. A bounded lock-free queue of fixed-size text slots: posting never
// allocates, locks or waits; when the queue is full the message is counted as lost.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class UserMessageQueue {
public:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kTextBytes = 512;  // longer messages are cut

    UserMessageQueue();

    // Any thread: the concatenation of the parts as one message; false when the queue is full.
    bool post(std::string_view first, std::string_view second = {}, std::string_view third = {});
    // Any thread: the oldest message, or false when none waits.
    bool take(std::string& text);
    // Messages lost because the queue was full.
    uint64_t lost_count() const { return lost_.load(std::memory_order_relaxed); }

private:
    struct slot {
        std::atomic<uint64_t> sequence{0};
        uint32_t length = 0;
        std::array<char, kTextBytes> text{};
    };

    std::unique_ptr<slot[]> slots_;
    std::atomic<uint64_t> enqueue_{0};
    std::atomic<uint64_t> dequeue_{0};
    std::atomic<uint64_t> lost_{0};
};
