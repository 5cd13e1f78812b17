/*
 * Decodes and encodes MIDI file bytes in buffers the caller owns, keeping no state between calls.
 * A reader calls read_header, starts next_chunk at the first_chunk it reports, then hands one
 * track's bytes to read_event, taking the delta time before each event with read_vlq. Position and
 * running status belong to the caller and are updated through references, so tracks read side by
 * side need their own pair. A failed read can leave the position part way through an item.
 */
#include "platform/smf_format.h"

namespace vl::smf {

namespace {

constexpr uint8_t kStatusBit = 0x80;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;

}  // namespace

// Needs four readable bytes. The upper bytes are widened to unsigned first: a plain uint8_t
// promotes to int, where 0x80 or more shifted by 24 would reach the sign bit.
uint32_t read_be32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           bytes[3];
}

uint16_t read_be16(const uint8_t* bytes) {
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

void write_be32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

void write_be16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

// Each byte adds seven bits below those already read: 0x81 0x48 gives (1 << 7) | 0x48 = 200. On
// false, pos stays after the bytes consumed and value holds a partial result.
bool read_vlq(const uint8_t* data, size_t size, size_t& pos, uint32_t& value) {
    value = 0;
    for (int i = 0; i < kMaxVlqBytes; ++i) {
        if (pos >= size) {
            return false;
        }
        const uint8_t b = data[pos++];
        value = (value << 7) | (b & 0x7F);
        if ((b & kStatusBit) == 0) {
            return true;
        }
    }
    return false;
}

int write_vlq(uint32_t value, uint8_t out[kMaxVlqBytes]) {
    if (value > kMaxVlqValue) {
        value = kMaxVlqValue;
    }
    // Starts at 1 because zero still takes one byte. For 200 the rest is 1, so two bytes follow:
    // 0x81, then 0x48 without the continuation bit.
    int count = 1;
    for (uint32_t rest = value >> 7; rest != 0; rest >>= 7) {
        ++count;
    }
    for (int i = 0; i < count; ++i) {
        const int shift = 7 * (count - 1 - i);
        const auto group = static_cast<uint8_t>((value >> shift) & 0x7F);
        out[i] = i + 1 < count ? static_cast<uint8_t>(group | kStatusBit) : group;
    }
    return count;
}

header_result read_header(const uint8_t* data, size_t size, header& out) {
    if (size < kChunkHeaderBytes || data[0] != 'M' || data[1] != 'T' || data[2] != 'h' ||
        data[3] != 'd') {
        return header_result::not_smf;
    }
    const uint32_t length = read_be32(data + 4);
    // The first test proved size is at least 8, so the subtraction cannot wrap. Lengths above 6
    // are accepted and the extra bytes skipped through first_chunk.
    if (length < kHeaderDataBytes || length > size - kChunkHeaderBytes) {
        return header_result::bad_length;
    }
    out.format = read_be16(data + 8);
    out.tracks = read_be16(data + 10);
    out.division = read_be16(data + 12);
    out.first_chunk = kChunkHeaderBytes + length;
    return header_result::ok;
}

bool next_chunk(const uint8_t* data, size_t size, size_t& pos, chunk& out) {
    // Testing pos > size first keeps size - pos from wrapping to a huge value.
    if (pos > size || size - pos < kChunkHeaderBytes) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        out.id[i] = static_cast<char>(data[pos + static_cast<size_t>(i)]);
    }
    out.length = read_be32(data + pos + 4);
    out.data = pos + kChunkHeaderBytes;
    // Compared by subtraction, since out.data + out.length could overflow where size_t has 32
    // bits. A chunk that does not fit still returns true, so callers must check fits before
    // reading length bytes.
    out.fits = out.length <= size - out.data;
    pos = out.fits ? out.data + out.length : size;
    return true;
}

event_result read_event(const uint8_t* data, size_t size, size_t& pos, uint8_t& running,
                        event& out) {
    if (pos >= size) {
        return event_result::cut_off;
    }
    out = event{};
    uint8_t status = data[pos];
    if (status & kStatusBit) {
        ++pos;
    } else {
        // pos stays put here, so the data loop below reads this same byte as data1.
        status = running;  // the byte is the first data byte
    }
    if (status == kMetaEvent) {
        if (pos >= size) {
            return event_result::cut_off;
        }
        out.kind = event::meta;
        out.meta_type = data[pos++];
        uint32_t length = 0;
        // read_vlq never moves pos beyond size, so size - pos cannot wrap.
        if (!read_vlq(data, size, pos, length) || length > size - pos) {
            return event_result::cut_off;
        }
        out.payload = pos;
        out.payload_length = length;
        pos += length;
        running = 0;
        return event_result::ok;
    }
    if (status == kSysex || status == kSysexEscape) {
        out.kind = event::sysex;
        uint32_t length = 0;
        if (!read_vlq(data, size, pos, length) || length > size - pos) {
            return event_result::cut_off;
        }
        out.payload = pos;
        out.payload_length = length;
        pos += length;
        running = 0;
        return event_result::ok;
    }
    // 0xF0, 0xF7 and 0xFF have been handled above, which leaves 0xF1-0xF6 and 0xF8-0xFE.
    if (status > kSysex) {
        return event_result::system_status;
    }
    const uint8_t kind = status & 0xF0;
    out.kind = event::channel;
    out.status = status;
    // The low four bits were masked off, so 0xC5 counts as 0xC0 and takes one byte.
    out.data_count = (kind == kProgramChange || kind == kChannelPressure) ? 1 : 2;
    if (static_cast<size_t>(out.data_count) > size - pos) {
        return event_result::cut_off;
    }
    uint8_t bytes[2] = {0, 0};
    for (int i = 0; i < out.data_count; ++i) {
        bytes[i] = data[pos++];
        if (bytes[i] & kStatusBit) {
            return event_result::status_as_data;
        }
    }
    out.data1 = bytes[0];
    out.data2 = bytes[1];
    if (status != 0) {
        running = status;
    }
    return event_result::ok;
}

// Only the kind and length are tested, so the caller compares meta_type with kMetaTempo.
// track_data must be the pointer given to read_event, as payload is an offset from it. Bytes 07 A1
// 20 give 500000, or 120 quarter notes a minute.
uint32_t tempo_micros(const uint8_t* track_data, const event& tempo_event) {
    if (tempo_event.kind != event::meta || tempo_event.payload_length != 3) {
        return 0;
    }
    const uint8_t* p = track_data + tempo_event.payload;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

}  // namespace vl::smf
