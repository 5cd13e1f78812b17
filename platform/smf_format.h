// The byte-level layout of Standard MIDI Files, shared by everything that reads or writes
// them: big-endian words, variable-length quantities, the header chunk, the chunk walk and the
// events of a track (channel messages with running status, meta events, system-exclusive
// blocks). Every read is bounded by the size it is given; nothing here allocates, so a track
// can be read event by event on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl::smf {

inline constexpr size_t kChunkHeaderBytes = 8;
inline constexpr size_t kHeaderDataBytes = 6;
// A variable-length quantity has at most four bytes (28 bits).
inline constexpr int kMaxVlqBytes = 4;
inline constexpr uint32_t kMaxVlqValue = 0x0FFFFFFF;

inline constexpr uint8_t kMetaEvent = 0xFF;
inline constexpr uint8_t kMetaTempo = 0x51;
inline constexpr uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr uint8_t kSysex = 0xF0;
inline constexpr uint8_t kSysexEscape = 0xF7;

uint32_t read_be32(const uint8_t* bytes);
uint16_t read_be16(const uint8_t* bytes);
void write_be32(uint8_t* bytes, uint32_t value);
void write_be16(uint8_t* bytes, uint16_t value);

// Reads a variable-length quantity at pos (moved past it). False when it runs past size or
// has more than four bytes.
bool read_vlq(const uint8_t* data, size_t size, size_t& pos, uint32_t& value);
// Writes value (limited to 28 bits) into out, most significant group first; answers the
// number of bytes (1 to 4).
int write_vlq(uint32_t value, uint8_t out[kMaxVlqBytes]);

// The "MThd" chunk.
struct header {
    uint16_t format = 0;
    uint16_t tracks = 0;     // as declared
    uint16_t division = 0;   // raw word: ticks per quarter, or time code when bit 15 is set
    size_t first_chunk = 0;  // offset of the chunk after the header (its length honoured)
};
enum class header_result {
    ok,
    not_smf,     // shorter than a chunk header, or not "MThd"
    bad_length,  // a header length below 6 or past the end of the file
};
header_result read_header(const uint8_t* data, size_t size, header& out);

// One chunk of the walk after the header.
struct chunk {
    char id[4] = {};
    size_t data = 0;      // offset of its first data byte
    uint32_t length = 0;  // as the file states it
    bool fits = false;    // false when the stated length runs past the end of the file
    bool is(const char* four) const {
        return id[0] == four[0] && id[1] == four[1] && id[2] == four[2] && id[3] == four[3];
    }
};
// The chunk at pos, pos moved past it (to the end of the file when it does not fit). False
// when fewer than eight bytes remain.
bool next_chunk(const uint8_t* data, size_t size, size_t& pos, chunk& out);

// One event of a track, without its delta time.
struct event {
    enum kind_type { channel, meta, sysex };
    kind_type kind = channel;
    // Channel messages: the status byte, which is 0 when a data byte came while the running
    // status was cleared (after a meta or system-exclusive event); the caller decides what
    // such a message means.
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;  // 0 for messages with one data byte
    int data_count = 0;
    // Meta events: the type; meta and system-exclusive events: where their bytes are.
    uint8_t meta_type = 0;
    size_t payload = 0;
    uint32_t payload_length = 0;
};
enum class event_result {
    ok,
    cut_off,         // the event runs past the end of the track
    system_status,   // a status 0xF1-0xFE, which a track cannot hold
    status_as_data,  // a byte with bit 7 set where a data byte was due
};
// The event at pos of a track's bytes [0, size), pos moved past it. The running status is
// the track's: a channel message sets it, a meta or system-exclusive event clears it to 0.
// 0xCn and 0xDn carry one data byte, every other status (0 included) two.
event_result read_event(const uint8_t* data, size_t size, size_t& pos, uint8_t& running,
                        event& out);

// Microseconds per quarter note of a set-tempo meta event; 0 when it does not carry 3 bytes.
uint32_t tempo_micros(const uint8_t* track_data, const event& tempo_event);

}  // namespace vl::smf
