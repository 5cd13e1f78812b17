// MIDI between units: every MIDI output plug owns a ring of time-stamped short messages
// (midi_output); every MIDI input plug reads it through a cursor of its own (midi_input).
// The writer never waits for readers. Positions are 64-bit message counts, so a reader that
// the writer has lapped is noticed: it skips to the oldest message still in the ring and
// counts what it lost, instead of seeing an empty ring. Audio thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ug_event.h"

// One short MIDI message; system-exclusive data never travels. All zero: no message.
struct midi_msg {
    sample_time time = 0;   // absolute engine clock at which it is due
    uint32_t reserved = 0;  // 0
    uint32_t message = 0;   // status bits 0-7, data 1 bits 8-15, data 2 bits 16-23

    bool is_zero() const { return time == 0 && reserved == 0 && message == 0; }
    uint8_t status() const { return static_cast<uint8_t>(message & 0xFF); }
    uint8_t data1() const { return static_cast<uint8_t>((message >> 8) & 0xFF); }
    uint8_t data2() const { return static_cast<uint8_t>((message >> 16) & 0xFF); }
};

// Packs status and two data bytes the way midi_msg::message holds them.
inline uint32_t pack_midi(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
    return uint32_t{status} | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
}

class midi_output {
public:
    static constexpr int kDefaultCapacity = 400;

    explicit midi_output(int capacity = kDefaultCapacity);
    midi_output(const midi_output&) = delete;
    midi_output& operator=(const midi_output&) = delete;

    // Build time: a new, empty ring of n (at least 1) zeroed messages.
    void set_capacity(int capacity);
    int capacity() const { return capacity_; }

    void push(const midi_msg& message);
    void push(sample_time time, uint32_t message) { push(midi_msg{time, 0, message}); }
    void append(const midi_msg& message) { push(message); }

    // Messages pushed since the ring was made.
    int64_t write_count() const { return write_count_; }
    // The position of the oldest message still in the ring.
    int64_t oldest_position() const;
    // The message at a reader position without moving it; zero when nothing waits there.
    // A lapped position reads the oldest message still present.
    midi_msg peek_at(int64_t position) const;
    // The message at a reader position, which then advances; zero when nothing waits.
    // A lapped position first skips to the oldest message still present.
    midi_msg next_at(int64_t& position);
    // The position the last reader advanced to (informational).
    int64_t last_read_position() const { return last_read_position_; }

    // The engine's ring that nobody writes: holder for plugs that must carry no MIDI.
    // Pushing to it does nothing.
    static midi_output& shared_empty();
    bool is_read_only() const { return read_only_; }

private:
    struct read_only_tag {};
    explicit midi_output(read_only_tag);
    // The position clamped into what the ring still holds.
    int64_t clamp_position(int64_t position) const;

    std::unique_ptr<midi_msg[]> messages_;
    int capacity_ = 0;
    int64_t write_count_ = 0;
    int64_t last_read_position_ = 0;
    bool read_only_ = false;
};

class midi_input {
public:
    midi_input() = default;
    explicit midi_input(midi_output* source) : source_(source) {}

    // Wiring: reads this ring from now on, starting with the next message pushed.
    void set_source(midi_output* source);
    midi_output* source() const { return source_; }

    bool is_empty() const;
    // The waiting message, or the zero message when none waits.
    midi_msg peek() const;
    // The waiting message, then advances; the zero message when none waits.
    midi_msg next();

    // The read position can be saved and put back (readers that look ahead).
    int64_t position() const { return position_; }
    void set_position(int64_t position) { position_ = position; }
    // Messages this reader missed because the writer lapped it.
    int64_t lost_count() const { return lost_; }

private:
    midi_output* source_ = nullptr;
    int64_t position_ = 0;
    int64_t lost_ = 0;
};
