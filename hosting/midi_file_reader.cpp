#include "hosting/midi_file_reader.h"

#include <algorithm>

#include "platform/file_bytes.h"

namespace vl {

namespace {

constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kSysex = 0xF0;
constexpr uint8_t kSysexEscape = 0xF7;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kHeaderDataBytes = 6;
constexpr int kMaxVlqBytes = 4;
// Larger files are not what this reader is for, and would only be a way to exhaust memory.
constexpr size_t kMaxFileBytes = 64u << 20;

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Reads one track's events into events; answers false with a reason on malformed data.
class TrackParser {
public:
    TrackParser(const uint8_t* data, size_t size, int32_t track)
        : data_(data), size_(size), track_(track) {}

    bool Parse(std::vector<MidiFileEvent>& events, std::vector<TempoMap::Change>& tempos,
               int64_t& last_tick, std::string& error) {
        int64_t tick = 0;
        uint8_t running = 0;
        while (pos_ < size_) {
            uint32_t delta = 0;
            if (!ReadVlq(delta))
                return Bad(error, "bad delta time");
            tick += delta;
            last_tick = std::max(last_tick, tick);
            if (pos_ >= size_)
                return Bad(error, "event cut off");
            uint8_t status = data_[pos_];
            if (status & 0x80) {
                ++pos_;
            } else {
                if (running == 0)
                    return Bad(error, "data byte without a status");
                status = running;
            }
            if (status == kMetaEvent) {
                if (pos_ >= size_)
                    return Bad(error, "meta event cut off");
                const uint8_t type = data_[pos_++];
                uint32_t length = 0;
                if (!ReadVlq(length) || length > size_ - pos_)
                    return Bad(error, "meta event cut off");
                if (type == kMetaTempo && length == 3) {
                    const int32_t micros =
                        (data_[pos_] << 16) | (data_[pos_ + 1] << 8) | data_[pos_ + 2];
                    if (micros > 0)
                        tempos.push_back({tick, micros});
                }
                pos_ += length;
                running = 0;
                if (type == kMetaEndOfTrack)
                    return true;
                continue;
            }
            if (status == kSysex || status == kSysexEscape) {
                uint32_t length = 0;
                if (!ReadVlq(length) || length > size_ - pos_)
                    return Bad(error, "sysex cut off");
                pos_ += length;
                running = 0;
                continue;
            }
            if (status > kSysex)
                return Bad(error, "system message inside a track");
            const uint8_t kind = status & 0xF0;
            const size_t data_bytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (data_bytes > size_ - pos_)
                return Bad(error, "message cut off");
            uint8_t d[2] = {0, 0};
            for (size_t i = 0; i < data_bytes; ++i) {
                d[i] = data_[pos_++];
                if (d[i] & 0x80)
                    return Bad(error, "status byte where data was due");
            }
            running = status;
            events.push_back({tick, 0.0, track_, status, d[0], d[1]});
        }
        return true;  // a track without an end-of-track event ends with its chunk
    }

private:
    bool ReadVlq(uint32_t& value) {
        value = 0;
        for (int i = 0; i < kMaxVlqBytes; ++i) {
            if (pos_ >= size_)
                return false;
            const uint8_t b = data_[pos_++];
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool Bad(std::string& error, const char* what) const {
        error =
            "track " + std::to_string(track_) + ": " + what + " at byte " + std::to_string(pos_);
        return false;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    int32_t track_;
};

}  // namespace

bool parse_midi_file(const uint8_t* data, size_t size, MidiFile& out, std::string& error) {
    if (size < kChunkHeaderBytes + kHeaderDataBytes || std::string(data, data + 4) != "MThd") {
        error = "not a Standard MIDI File";
        return false;
    }
    const uint32_t header_length = be32(data + 4);
    if (header_length < kHeaderDataBytes || header_length > size - kChunkHeaderBytes) {
        error = "bad header length";
        return false;
    }
    MidiFile file;
    file.format = be16(data + 8);
    file.tracks_declared = be16(data + 10);
    file.division = be16(data + 12);
    if (file.format > 1) {
        error = "format " + std::to_string(file.format) + " is not supported";
        return false;
    }
    double ticks_per_second = 0;
    int32_t ticks_per_quarter = 0;
    if (file.division & 0x8000) {
        const int frames_per_second = -static_cast<int8_t>(file.division >> 8);
        const int ticks_per_frame = file.division & 0xFF;
        const double fps = frames_per_second == 29 ? 29.97 : frames_per_second;
        ticks_per_second = fps * ticks_per_frame;
        if (ticks_per_second <= 0) {
            error = "bad time-code division";
            return false;
        }
    } else {
        ticks_per_quarter = file.division;
        if (ticks_per_quarter == 0) {
            error = "division of 0 ticks per quarter";
            return false;
        }
    }

    std::vector<TempoMap::Change> tempos;
    size_t pos = kChunkHeaderBytes + header_length;
    int32_t track = 0;
    while (size - pos >= kChunkHeaderBytes) {
        const std::string id(data + pos, data + pos + 4);
        const uint32_t length = be32(data + pos + 4);
        pos += kChunkHeaderBytes;
        if (length > size - pos) {
            error = "chunk \"" + id + "\" runs past the end of the file";
            return false;
        }
        if (id == "MTrk") {
            TrackParser parser(data + pos, length, track);
            if (!parser.Parse(file.events, tempos, file.last_tick, error))
                return false;
            ++track;
        }
        pos += length;
    }
    file.tracks_read = track;
    if (ticks_per_second > 0)
        file.tempo = TempoMap::FromTicksPerSecond(ticks_per_second);
    else
        file.tempo = TempoMap(ticks_per_quarter, std::move(tempos));
    // Tracks were read one after another; merge them by time, tracks in file order.
    std::stable_sort(
        file.events.begin(), file.events.end(),
        [](const MidiFileEvent& a, const MidiFileEvent& b) { return a.tick < b.tick; });
    for (MidiFileEvent& event : file.events)
        event.seconds = file.tempo.SecondsAtTick(event.tick);
    out = std::move(file);
    return true;
}

bool read_midi_file(const std::string& path, MidiFile& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(path, kMaxFileBytes, bytes, error))
        return false;
    return parse_midi_file(bytes.data(), bytes.size(), out, error);
}

}  // namespace vl
