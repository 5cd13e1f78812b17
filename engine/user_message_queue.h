// Messages from units to the user, posted on the audio thread (or while the engine is built)
// and shown on the GUI thread. A bounded lock-free queue of fixed-size text slots: posting never
// allocates, locks or waits; when the queue is full the message is counted as lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text_slot_ring.h"

class UserMessageQueue {
public:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kTextBytes = 512;  // longer messages are cut

    // Any thread: the concatenation of the parts as one message; false when the queue is full.
    bool post(std::string_view first, std::string_view second = {}, std::string_view third = {});
    // Any thread: the oldest message, or false when none waits.
    bool take(std::string& text);
    // Messages lost because the queue was full.
    uint64_t lost_count() const { return ring_.lost_count(); }

private:
    TextSlotRing<kTextBytes> ring_{kSlots};
};
