#include "modules/control/midi/ug_midi_player.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/connector.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "platform/file_bytes.h"
#include "platform/smf_format.h"

namespace {

constexpr int64_t kNoEvent = std::numeric_limits<int64_t>::max();
constexpr double kBpmPerSampleUnit = 100.0;   // 10 V = 100 bpm, 1.0 = 10 V
constexpr int kBpmPerSampleUnitDecimals = 2;  // 100 = 10^2
// Decimal digits that survive a trip through a float.
constexpr int kFloatDigits = std::numeric_limits<float>::digits10;
constexpr double kSecondsPerMinute = 60.0;
// Time-code divisions: the high byte is minus the frames per second, the low byte the ticks
// per frame; "29" is the 30-frame drop-frame code, 29.97 frames per second.
constexpr uint16_t kTimeCodeBit = 0x8000;
constexpr int kDropFrameCode = 29;
constexpr double kDropFrameRate = 30000.0 / 1001.0;
constexpr uint32_t kMicrosPerMinute = 60000000;
constexpr double kClockTolerance = 1e-6;  // ticks
// Initial values reach the unit in the first samples; only later changes are the user's.
constexpr sample_time kStartupSamples = 10;
constexpr double kStopDelaySeconds = 0.5;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;

}  // namespace

ug_midi_player::ug_midi_player() = default;

ug_midi_player::~ug_midi_player() = default;

std::unique_ptr<ug_base> ug_midi_player::create_instance() const {
    return std::make_unique<ug_midi_player>();
}

void ug_midi_player::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&file_name_, "File Name", DR_IN, DT_TEXT, "popcorn", "mid", IO_FILENAME,
                      "A MIDI filename(*.mid)");
    pins.emplace_back(nullptr, "Tempo", DR_IN, DT_AUDIO, "12", "16,5,16,5", IO_NOT_POLYPHONIC,
                      "10V = 100 bpm", &tempo_samples_);
    pins.emplace_back(&midi_out_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u, "");
    pins.emplace_back(&ignore_tempo_changes_, "Ignore MIDI tempo Changes", DR_PARAMETER, DT_BOOL,
                      "0", "", 0u,
                      "Tempo is usually set by the MIDI file, this setting overrides it.");
    pins.emplace_back(&loop_mode_, "Loop Mode", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Entire sequence loops from end, back to beginning");
}

void ug_midi_player::set_tempo(double bpm) {
    bpm_ = std::isfinite(bpm) ? std::clamp(bpm, kMinBpm, kMaxBpm) : kMinBpm;
    if (time_code()) {
        // The ticks are absolute time; the tempo places only the clocks, 24 per quarter note.
        samples_per_tick_ = sample_rate() / ticks_per_second_;
        const double ticks_per_quarter = ticks_per_second_ * kSecondsPerMinute / bpm_;
        clock_interval_ = std::max(ticks_per_quarter / kClocksPerQuarter, 1.0);
    } else {
        samples_per_tick_ = sample_rate() / (division_ * bpm_ / kSecondsPerMinute);
    }
}

double ug_midi_player::bpm_of_tempo_sample(float value) {
    const double plain = static_cast<double>(value) * kBpmPerSampleUnit;
    if (!std::isfinite(value)) {
        return plain;
    }
    // The sample as the decimal of six significant digits that a float holds for certain
    // (a voltage typed as "13" is stored a little off 1.3), moved two places: "1.30000e-01"
    // is read as "1.30000e1".
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                       std::chars_format::scientific, kFloatDigits - 1);
    char* exponent_mark = std::find(text, written.ptr, 'e');
    if (written.ec != std::errc() || exponent_mark == written.ptr) {
        return plain;
    }
    const char* exponent_text = exponent_mark + 1;
    if (*exponent_text == '+') {
        ++exponent_text;
    }
    int exponent = 0;
    if (std::from_chars(exponent_text, written.ptr, exponent).ec != std::errc()) {
        return plain;
    }
    const auto moved =
        std::to_chars(exponent_mark + 1, text + sizeof text, exponent + kBpmPerSampleUnitDecimals);
    double bpm = plain;
    if (moved.ec != std::errc() || std::from_chars(text, moved.ptr, bpm).ec != std::errc()) {
        return plain;
    }
    return bpm;
}

void ug_midi_player::open() {
    ug_base::open();
    finished_ = false;
    if (!load()) {
        return;
    }
    set_tempo(bpm_of_tempo_sample(get_plug(kTempoPlug)->CurrentValue()));
    on_tick();
    midi_out_.push(clock(), pack_midi(kStart));
    get_plug(kMidiOutPlug)->WakeDownstream();
}

bool ug_midi_player::load() {
    track_count_ = 0;
    division_ = 0;
    ticks_per_second_ = 0.0;
    file_.clear();
    VlAudioMaster* master = audio_master();
    const std::string path =
        master ? master->ResolveFilePath(file_name_, "mid") : std::string(file_name_);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!vl::read_file_bytes(path, kMaxFileBytes, bytes, error)) {
        post_message(std::string(kCannotLoadMessage) + file_name_);
        return false;
    }
    vl::smf::header head;
    switch (vl::smf::read_header(bytes.data(), bytes.size(), head)) {
        case vl::smf::header_result::ok:
            break;
        case vl::smf::header_result::not_smf:
            refuse_file(kNotMidiFileMessage);
            return false;
        case vl::smf::header_result::bad_length:
            refuse_file(kDamagedFileMessage);
            return false;
    }
    file_ = std::move(bytes);
    read_division(head.division);

    size_t pos = head.first_chunk;
    vl::smf::chunk chunk;
    bool sound = true;
    bool unknown_reported = false;  // once per file, however many there are
    while (sound && track_count_ < head.tracks && track_count_ < kMaxTracks &&
           vl::smf::next_chunk(file_.data(), file_.size(), pos, chunk)) {
        if (!chunk.fits) {
            sound = false;  // cut off: the file ends inside this chunk
        } else if (!chunk.is("MTrk")) {
            if (!unknown_reported) {
                post_message(kUnknownChunkMessage);
                unknown_reported = true;
            }
        } else {
            track_record& track = tracks_[static_cast<size_t>(track_count_++)];
            track = track_record{};
            track.start = chunk.data;
            track.end = chunk.data + chunk.length;
            sound = check_track(track);
        }
    }
    if (!sound) {
        track_count_ = 0;
        file_.clear();
        refuse_file(kDamagedFileMessage);
        return false;
    }
    rewind();
    return true;
}

void ug_midi_player::refuse_file(const char* why) {
    post_message(std::string(why) + ": " + file_name_);
    if (VlAudioMaster* master = audio_master()) {
        master->RequestStop(this);
    }
}

void ug_midi_player::read_division(uint16_t word) {
    if (word & kTimeCodeBit) {
        const int code = -static_cast<int8_t>(word >> 8);
        const double frames_per_second = code == kDropFrameCode ? kDropFrameRate : code;
        const int ticks_per_frame = std::max(word & 0xFF, 1);
        ticks_per_second_ = frames_per_second * ticks_per_frame;
        clock_interval_ = 1.0;  // set with the tempo
        return;
    }
    // A division below 24 would give clocks 0 ticks apart, and 0 an endless tick: the
    // schedule must always move forward.
    division_ = std::max<int>(word, 1);
    // Clocks fall on the tick at or after each 24th of a quarter note, so that a division
    // that 24 does not divide still gives 24 clocks per quarter note.
    clock_interval_ = std::max(static_cast<double>(division_) / kClocksPerQuarter, 1.0);
}

bool ug_midi_player::check_track(track_record& track) const {
    size_t pos = track.start;
    uint8_t running = 0;
    while (pos < track.end) {
        uint32_t delta = 0;
        vl::smf::event event;
        if (!vl::smf::read_vlq(file_.data(), track.end, pos, delta) ||
            vl::smf::read_event(file_.data(), track.end, pos, running, event) !=
                vl::smf::event_result::ok) {
            return false;
        }
        if (event.kind == vl::smf::event::meta && event.meta_type == vl::smf::kMetaEndOfTrack) {
            track.end = pos;  // what follows the end of the track is not played
            return true;
        }
    }
    return true;
}

void ug_midi_player::rewind() {
    for (int i = 0; i < track_count_; ++i) {
        track_record& track = tracks_[static_cast<size_t>(i)];
        track.running = 0;
        track.position = track.start;
        track.next_tick = 0;
        read_delta(track);
    }
    next_wake_tick_ = 0;
    current_tick_ = 0;
    carry_ = 0.0;
    next_clock_tick_ = 0;
    clock_position_ = 0.0;
    clocks_sent_ = 0;
}

void ug_midi_player::read_delta(track_record& track) {
    uint32_t delta = 0;
    if (!vl::smf::read_vlq(file_.data(), track.end, track.position, delta)) {
        track.position = track.end;
        return;
    }
    track.next_tick += delta;
}

void ug_midi_player::send(sample_time now, uint32_t message, bool& sent) {
    midi_out_.push(now, message);
    sent = true;
}

void ug_midi_player::play_due_events(sample_time now, bool& sent) {
    for (int i = 0; i < track_count_; ++i) {
        track_record& track = tracks_[static_cast<size_t>(i)];
        while (track.position < track.end && track.next_tick <= current_tick_) {
            vl::smf::event event;
            if (vl::smf::read_event(file_.data(), track.end, track.position, track.running,
                                    event) != vl::smf::event_result::ok) {
                track.position = track.end;  // damaged: the track ends here
                break;
            }
            // Data bytes after a meta or system-exclusive event have no status (the running
            // status is cleared there): they are not a message and are passed over.
            if (event.kind == vl::smf::event::channel && event.status != 0) {
                const uint8_t kind = event.status & 0xF0;
                const bool one_byte = kind == kProgramChange || kind == kChannelPressure;
                send(now, pack_midi(event.status, event.data1, one_byte ? 0 : event.data2), sent);
            } else if (event.kind == vl::smf::event::meta &&
                       event.meta_type == vl::smf::kMetaTempo && !ignore_tempo_changes_) {
                const uint32_t micros = vl::smf::tempo_micros(file_.data(), event);
                if (micros > 0) {
                    set_tempo(static_cast<double>(kMicrosPerMinute / micros));
                }
            }
            read_delta(track);
        }
        if (track.position < track.end && track.next_tick < next_wake_tick_) {
            next_wake_tick_ = track.next_tick;
        }
    }
}

void ug_midi_player::count_clock() {
    ++clocks_sent_;
    clock_position_ += clock_interval_;
    if (time_code()) {
        // The interval follows the tempo, so the position is summed; the tolerance keeps a
        // sum a hair above a whole tick from moving the clock to the next one.
        next_clock_tick_ = static_cast<int64_t>(std::ceil(clock_position_ - kClockTolerance));
    } else if (division_ >= kClocksPerQuarter) {
        next_clock_tick_ = (clocks_sent_ * division_ + kClocksPerQuarter - 1) / kClocksPerQuarter;
    } else {
        next_clock_tick_ = clocks_sent_;
    }
}

void ug_midi_player::on_tick() {
    const sample_time now = clock();
    bool sent = false;
    bool clock_sent = false;
    if (next_clock_tick_ == current_tick_) {
        send(now, pack_midi(kTimingClock), sent);
        clock_sent = true;
        count_clock();
    }
    if (next_wake_tick_ == current_tick_) {
        next_wake_tick_ = kNoEvent;
        if (!finished_) {
            play_due_events(now, sent);
        }
        if (next_wake_tick_ == kNoEvent && !finished_) {
            // A song that ends at tick 0 must not loop within one sample forever.
            if (loop_mode_ && current_tick_ > 0) {
                rewind();
                if (clock_sent) {
                    // The clock just sent is the new round's clock at tick 0.
                    count_clock();
                }
            } else {
                finished_ = true;
                send(now, pack_midi(kStop), sent);
                queue_function_call(
                    now + static_cast<sample_time>(kStopDelaySeconds * sample_rate()),
                    &ug_midi_player::request_engine_stop);
            }
        }
    }
    next_wake_tick_ = std::min(next_clock_tick_, next_wake_tick_);
    const double s =
        static_cast<double>(next_wake_tick_ - current_tick_) * samples_per_tick_ + carry_;
    const double whole = std::floor(s);
    carry_ = s - whole;
    queue_function_call(now + static_cast<sample_time>(whole), &ug_midi_player::on_tick);
    current_tick_ = next_wake_tick_;
    if (sent) {
        get_plug(kMidiOutPlug)->WakeDownstream();
    }
}

void ug_midi_player::request_engine_stop() {
    if (VlAudioMaster* master = audio_master()) {
        master->RequestStop(this);
    }
}

void ug_midi_player::on_plug_state_change(sample_time, connector* wire, state_type) {
    if (clock() <= kStartupSamples || !wire) {
        return;
    }
    if (wire->to == get_plug(kTempoPlug)) {
        set_tempo(bpm_of_tempo_sample(get_plug(kTempoPlug)->CurrentValue()));
    } else if (wire->to == get_plug(kFileNamePlug)) {
        post_message(kFileNameChangeMessage);
    }
}
