// A small Standard MIDI File reader for the command-line host: formats 0 and 1, running status,
// tempo changes, musical and time-code divisions. Keeps the channel messages of every track in
// time order; system-exclusive and meta events other than tempo are skipped. Every length in
// the file is checked against the file before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hosting/tempo_map.h"

namespace vl {

struct MidiFileEvent {
    int64_t tick;  // absolute, in the file's ticks
    double seconds;
    int32_t track;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;  // 0 for messages with one data byte
};

struct MidiFile {
    int32_t format = 0;
    int32_t tracks_declared = 0;  // as the header says
    int32_t tracks_read = 0;
    int32_t division = 0;  // the header's raw division word
    TempoMap tempo;
    std::vector<MidiFileEvent> events;  // ordered by tick, then track, then file order
    int64_t last_tick = 0;              // of the last event of any kind, end of track included

    double LengthSeconds() const { return tempo.SecondsAtTick(last_tick); }
};

// Reads a file; on failure answers false with a reason and leaves out as it was.
bool read_midi_file(const std::string& path, MidiFile& out, std::string& error);
bool parse_midi_file(const uint8_t* data, size_t size, MidiFile& out, std::string& error);

}  // namespace vl
