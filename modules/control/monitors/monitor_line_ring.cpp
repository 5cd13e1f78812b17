/*
 * Passes console lines through a TextSlotRing, copying each into its slot by way of a callback
 * that returns the length used.
 */
#include "modules/control/monitors/monitor_line_ring.h"

monitor_line_ring::monitor_line_ring(size_t slots) : ring_(slots) {}

void monitor_line_ring::append_line(std::string_view line) {
    ring_.post([line](char* text, size_t capacity) {
        size_t length = 0;
        for (const char c : line) {
            // Skipped before the capacity test, so newlines use no room.
            if (c == '\n')
                continue;
            if (length == capacity)
                break;
            text[length++] = c;
        }
        return length;
    });
}

bool monitor_line_ring::take(std::string& line) {
    return ring_.take(line);
}
