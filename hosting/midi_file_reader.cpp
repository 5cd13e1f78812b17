/*
 * Turns a Standard MIDI File into one list of events in time order, each with its tick and its
 * seconds. parse_midi_file checks the header, then gives each track chunk to a TrackParser, which
 * appends to event and tempo lists shared by all tracks. Seconds are filled in last, since a tempo
 * change in one track governs the others too. The result is built in a local and moved to the
 * caller only on success, so a failed parse leaves out unchanged.
 */
#include "hosting/midi_file_reader.h"

#include <algorithm>

#include "platform/file_bytes.h"
#include "platform/smf_format.h"

namespace vl {

namespace {

// Larger files are not what this reader is for, and would only be a way to exhaust memory.
constexpr size_t kMaxFileBytes = 64u << 20;

// Reads one track's events into events; answers false with a reason on malformed data.
class TrackParser {
public:
    TrackParser(const uint8_t* data, size_t size, int32_t track)
        : data_(data), size_(size), track_(track) {}

    bool Parse(std::vector<MidiFileEvent>& events, std::vector<TempoMap::Change>& tempos,
               int64_t& last_tick, std::string& error) {
        // Deltas add up from zero in every track: 0, 96, 96 give ticks 0, 96, 192. The running
        // status lives outside the loop because an event may rely on the status of one before it.
        int64_t tick = 0;
        uint8_t running = 0;
        while (pos_ < size_) {
            uint32_t delta = 0;
            if (!smf::read_vlq(data_, size_, pos_, delta))
                return Bad(error, "bad delta time");
            tick += delta;
            // Taken before the event is read, so the delta before an end-of-track event counts as
            // well, and the last tick can lie after the last listed event.
            last_tick = std::max(last_tick, tick);
            if (pos_ >= size_)
                return Bad(error, "event cut off");
            smf::event event;
            switch (smf::read_event(data_, size_, pos_, running, event)) {
                case smf::event_result::ok:
                    break;
                case smf::event_result::cut_off:
                    return Bad(error, "event cut off");
                case smf::event_result::system_status:
                    return Bad(error, "system message inside a track");
                case smf::event_result::status_as_data:
                    return Bad(error, "status byte where data was due");
            }
            if (event.kind == smf::event::meta) {
                if (event.meta_type == smf::kMetaTempo) {
                    // A tempo of zero is dropped, so the tempo before it stays in force.
                    const uint32_t micros = smf::tempo_micros(data_, event);
                    if (micros > 0)
                        tempos.push_back({tick, static_cast<int32_t>(micros)});
                }
                // Bytes left in the chunk after this event are ignored.
                if (event.meta_type == smf::kMetaEndOfTrack)
                    return true;
                continue;
            }
            if (event.kind == smf::event::sysex)
                continue;
            if (event.status == 0)
                return Bad(error, "data byte without a status");
            events.push_back({tick, 0.0, track_, event.status, event.data1, event.data2});
        }
        return true;  // a track without an end-of-track event ends with its chunk
    }

private:
    bool Bad(std::string& error, const char* what) const {
        // The position counts from the start of the track's data, not of the file.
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
    smf::header head;
    switch (smf::read_header(data, size, head)) {
        case smf::header_result::ok:
            break;
        case smf::header_result::not_smf:
            error = "not a Standard MIDI File";
            return false;
        case smf::header_result::bad_length:
            error = "bad header length";
            return false;
    }
    MidiFile file;
    file.format = head.format;
    file.tracks_declared = head.tracks;
    file.division = head.division;
    if (file.format > 1) {
        error = "format " + std::to_string(file.format) + " is not supported";
        return false;
    }
    double ticks_per_second = 0;
    int32_t ticks_per_quarter = 0;
    if (file.division & 0x8000) {
        // With bit 15 set, the high byte is a negative frame rate and the low byte the ticks per
        // frame. For 0xE728 that is -25 and 40, giving 25 * 40 = 1000 ticks per second.
        const int frames_per_second = -static_cast<int8_t>(file.division >> 8);
        const int ticks_per_frame = file.division & 0xFF;
        const double fps = frames_per_second == 29 ? 29.97 : frames_per_second;
        ticks_per_second = fps * ticks_per_frame;
        // The frame rate is at least 1 here, so only a low byte of zero ends in this error.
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
    size_t pos = head.first_chunk;
    int32_t track = 0;
    smf::chunk chunk;
    while (smf::next_chunk(data, size, pos, chunk)) {
        const std::string id(chunk.id, chunk.id + 4);
        // Must come before the parser is made, which trusts the chunk's length as its bound.
        if (!chunk.fits) {
            error = "chunk \"" + id + "\" runs past the end of the file";
            return false;
        }
        // Other chunks are passed over and take no track number.
        if (chunk.is("MTrk")) {
            TrackParser parser(data + chunk.data, chunk.length, track);
            if (!parser.Parse(file.events, tempos, file.last_tick, error))
                return false;
            ++track;
        }
    }
    file.tracks_read = track;
    // Time-code ticks have a fixed length, so the tempo changes collected from the tracks are not
    // used.
    if (ticks_per_second > 0)
        file.tempo = TempoMap::FromTicksPerSecond(ticks_per_second);
    else
        file.tempo = TempoMap(ticks_per_quarter, std::move(tempos));
    // Tracks were read one after another; merge them by time, tracks in file order.
    std::stable_sort(
        file.events.begin(), file.events.end(),
        [](const MidiFileEvent& a, const MidiFileEvent& b) { return a.tick < b.tick; });
    // At 480 ticks per quarter and 500000 microseconds per quarter from the start, tick 960
    // becomes 1.0 second.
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
