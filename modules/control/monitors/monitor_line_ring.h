// A console's pending lines: a bounded lock-free queue of fixed-size line slots between the
// units that print (audio thread) and the console that shows them (GUI thread). Appending never
// allocates, locks or waits: newline characters are left out, a line longer than a slot is cut,
// and a line that finds every slot taken is counted as lost. Any number of threads may append
// and take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text_slot_ring.h"
#include "modules/control/monitors/monitor_line_sink.h"

class monitor_line_ring : public monitor_line_sink {
public:
    static constexpr size_t kDefaultSlots = 256;
    static constexpr size_t kLineBytes = 128;  // longer lines are cut

    // Made on the GUI side (the console); slots is rounded up to at least 1.
    explicit monitor_line_ring(size_t slots = kDefaultSlots);

    void append_line(std::string_view line) override;
    // GUI side: the oldest line, or false when none waits.
    bool take(std::string& line);

    size_t capacity() const { return ring_.capacity(); }
    // Lines dropped because every slot was taken.
    uint64_t lost_count() const { return ring_.lost_count(); }

private:
    TextSlotRing<kLineBytes> ring_;
};
