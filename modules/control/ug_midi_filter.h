// "MIDI Filter": passes the messages whose channel, note and velocity lie in set ranges and
// drops the rest. System messages always pass; controllers and other channel messages are
// tested on their channel only. A note is never left hanging: the note-off that ends a note
// (a 0x8n, or a 0x9n with velocity 0) passes wherever that note's note-on passed, even when
// the ranges changed while the note sounded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_midi_filter : public ug_base {
public:
    static constexpr int kMidiInPlug = 0;
    static constexpr int kMidiOutPlug = 1;
    static constexpr int kChannelLoPlug = 2;
    static constexpr int kChannelHiPlug = 3;
    static constexpr int kNoteLoPlug = 4;
    static constexpr int kNoteHiPlug = 5;
    static constexpr int kVelocityLoPlug = 6;
    static constexpr int kVelocityHiPlug = 7;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // The filter pass over the messages due before the block's end, then the base.
    void run_block(int sample_count) override;
    std::string_view unit_class_name() const override { return "ug_midi_filter"; }

    // Whether one channel message passes the ranges as they stand (no note bookkeeping).
    bool in_ranges(uint32_t message) const;
    // Notes of a channel whose note-on passed and whose note-off has not come yet.
    int sounding_count(int channel, int note) const;

private:
    // Decides for one message and keeps the note bookkeeping.
    bool passes(uint32_t message);
    bool channel_in_range(int channel) const;
    bool note_in_range(int note) const;
    static size_t note_slot(int channel, int note);

    midi_input reader_;
    midi_output output_;
    // Channel bounds as the user sees them (1-16); note and velocity bounds 0-127.
    int16_t channel_hi_ = 16;
    int16_t channel_lo_ = 1;
    int16_t velocity_hi_ = 127;
    int16_t velocity_lo_ = 0;
    int16_t note_hi_ = 127;
    int16_t note_lo_ = 0;
    // Per channel and note: note-ons passed and not yet ended (saturating).
    std::array<uint8_t, 16 * 128> sounding_{};
};
