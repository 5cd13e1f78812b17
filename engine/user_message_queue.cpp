/*
 * Joins up to three text parts straight inside a slot of the ring, and hands the result back as
 * one string.
 */
#include "engine/user_message_queue.h"

#include <algorithm>
#include <cstring>

bool UserMessageQueue::post(std::string_view first, std::string_view second,
                            std::string_view third) {
    return ring_.post([&](char* text, size_t capacity) {
        size_t length = 0;
        for (std::string_view part : {first, second, third}) {
            const size_t n = std::min(part.size(), capacity - length);
            // An empty part may carry a null data pointer, which memcpy must not be given.
            if (n > 0)
                std::memcpy(text + length, part.data(), n);
            length += n;
        }
        return length;
    });
}

bool UserMessageQueue::take(std::string& text) {
    return ring_.take(text);
}
