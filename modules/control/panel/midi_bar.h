// One bar of sequencer events, through which a sequencer document hands a pattern to its unit:
// events in play order, each timed in ticks since the event before it (24 ticks per quarter
// note), the bar's length in ticks and the pattern it was built from. The storage is made once
// (reserve) and never grows afterwards, so building a bar on the audio thread allocates nothing;
// events beyond the capacity are dropped.
#pragma once

#include <cstdint>
#include <memory>

struct MidiEvent {
    int32_t delta = 0;     // ticks since the previous event (the first: since the bar start)
    int32_t spare = 0;     // 0
    uint32_t message = 0;  // packed short message, channel nibble 0; 0 sends nothing
};
static_assert(sizeof(MidiEvent) == 12);

class MidiBar {
public:
    // Pattern number of a bar that nothing was built into yet.
    static constexpr int32_t kNoPattern = -99;
    // Events a bar holds once reserved: 32 steps of 16 drums with their note-offs and more.
    static constexpr int kDefaultCapacity = 2048;

    MidiBar() = default;
    MidiBar(const MidiBar&) = delete;
    MidiBar& operator=(const MidiBar&) = delete;

    // Building thread: makes room for `capacity` events (nothing when already there).
    void reserve(int capacity = kDefaultCapacity) {
        if (capacity > capacity_) {
            auto grown = std::make_unique<MidiEvent[]>(static_cast<size_t>(capacity));
            for (int i = 0; i < size_; ++i) {
                grown[static_cast<size_t>(i)] = events_[static_cast<size_t>(i)];
            }
            events_ = std::move(grown);
            capacity_ = capacity;
        }
    }
    // Empties the bar (length and pattern stay as they are).
    void clear() { size_ = 0; }
    // Appends an event; false (and nothing stored) when the bar is full.
    bool append(int32_t delta, uint32_t message) {
        if (size_ >= capacity_) {
            return false;
        }
        events_[static_cast<size_t>(size_)] = MidiEvent{delta, 0, message};
        ++size_;
        return true;
    }
    int size() const { return size_; }
    int capacity() const { return capacity_; }
    const MidiEvent& at(int index) const { return events_[static_cast<size_t>(index)]; }

    int32_t length = 0;            // ticks; 6 per step as the documents build it
    int32_t pattern = kNoPattern;  // the pattern it was built from

private:
    std::unique_ptr<MidiEvent[]> events_;
    int size_ = 0;
    int capacity_ = 0;
};
