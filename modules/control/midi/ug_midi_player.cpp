/*
 * Plays a MIDI file by a routine that queues itself for the next tick at which something is due.
 * open loads the file, sets the tempo and runs the first tick; from then on on_tick sends the
 * clock, plays due events and works out the next wake. Tracks are offsets into file_, each with
 * its own read position and the absolute tick of its next event. Tempo changes only alter
 * samples_per_tick_, which on_tick uses when it schedules.
 */
#include "modules/control/midi/ug_midi_player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/connector.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "platform/file_bytes.h"
#include "platform/smf_format.h"

namespace {

constexpr int64_t kNoEvent = std::numeric_limits<int64_t>::max();
constexpr double kBpmPerSampleUnit = 100.0;  // 10 V = 100 bpm, 1.0 = 10 V
constexpr uint32_t kMicrosPerMinute = 60000000;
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

// The order must match the plug constants 0 to 4, which open and on_plug_state_change use to find
// their plugs.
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
    // The finite test is needed because clamping a NaN returns NaN. An infinite tempo also becomes
    // 10 bpm, not 300.
    bpm_ = std::isfinite(bpm) ? std::clamp(bpm, kMinBpm, kMaxBpm) : kMinBpm;
    // load must have set division_, which is a divisor here. With 480 ticks per quarter at 120 bpm
    // there are 960 ticks a second, so 50 samples per tick at 48000 Hz.
    samples_per_tick_ = sample_rate() / (division_ * bpm_ / 60.0);
}

void ug_midi_player::open() {
    ug_base::open();
    // After a failed load no tick is queued, so nothing plays.
    if (!load()) {
        return;
    }
    // The tempo must be set before the first tick, which schedules with it. That tick also plays
    // the events at tick 0, so a tempo event there replaces this value unless file tempos are
    // ignored.
    set_tempo(kBpmPerSampleUnit * get_plug(kTempoPlug)->CurrentValue());
    on_tick();
    midi_out_.push(clock(), pack_midi(kStart));
    get_plug(kMidiOutPlug)->WakeDownstream();
}

bool ug_midi_player::load() {
    track_count_ = 0;
    division_ = 0;
    // Cleared before the read, so loaded() is false if any step below fails.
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
    if (vl::smf::read_header(bytes.data(), bytes.size(), head) != vl::smf::header_result::ok) {
        post_message(kNotMidiFileMessage);
        if (master) {
            master->RequestStop(this);
        }
        return false;
    }
    // A division below 24 would give clocks 0 ticks apart, and 0 an endless tick: the
    // schedule must always move forward.
    division_ = std::max<int>(head.division, 1);
    // A division of 480 puts clocks 20 ticks apart; one of 10 is raised to 1 tick.
    clock_interval_ = std::max(division_ / kClocksPerQuarter, 1);

    size_t pos = head.first_chunk;
    vl::smf::chunk chunk;
    // The track limits are tested before next_chunk is called. Chunks of other kinds do not count
    // as tracks, and tracks past the fiftieth are left out because tracks_ has no room for them.
    while (track_count_ < head.tracks && track_count_ < kMaxTracks &&
           vl::smf::next_chunk(bytes.data(), bytes.size(), pos, chunk)) {
        if (!chunk.is("MTrk")) {
            post_message(kUnknownChunkMessage);
            continue;
        }
        track_record& track = tracks_[static_cast<size_t>(track_count_++)];
        track = track_record{};
        track.start = chunk.data;
        // A chunk that claims more than the file holds ends with the file.
        track.end = chunk.fits ? chunk.data + chunk.length : bytes.size();
    }
    // The bytes must be in file_ before rewind, which reads each track's first delta from there.
    // The track offsets stay valid through the move.
    file_ = std::move(bytes);
    rewind();
    return true;
}

void ug_midi_player::rewind() {
    for (int i = 0; i < track_count_; ++i) {
        track_record& track = tracks_[static_cast<size_t>(i)];
        track.running = 0;
        track.channel = 0;
        track.position = track.start;
        track.next_tick = 0;
        read_delta(track);
    }
    // Waking at tick 0 makes on_tick scan the tracks even if their first events come later; that
    // scan finds the real next tick.
    next_wake_tick_ = 0;
    current_tick_ = 0;
    carry_ = 0.0;
    next_clock_tick_ = 0;
}

void ug_midi_player::read_delta(track_record& track) {
    uint32_t delta = 0;
    if (!vl::smf::read_vlq(file_.data(), track.end, track.position, delta)) {
        // A position at the end of the track is the mark of a finished track, which
        // play_due_events then passes over.
        track.position = track.end;
        return;
    }
    // Deltas add up to absolute ticks: 0, 480 and 240 fall due at 0, 480 and 720.
    track.next_tick += delta;
}

void ug_midi_player::send(sample_time now, uint32_t message, bool& sent) {
    midi_out_.push(now, message);
    sent = true;
}

void ug_midi_player::play_due_events(sample_time now, bool& sent) {
    for (int i = 0; i < track_count_; ++i) {
        track_record& track = tracks_[static_cast<size_t>(i)];
        // Loops because several events can share a tick through deltas of 0. Tracks are played in
        // file order, so at one tick the lower track goes first.
        while (track.position < track.end && track.next_tick <= current_tick_) {
            vl::smf::event event;
            if (vl::smf::read_event(file_.data(), track.end, track.position, track.running,
                                    event) != vl::smf::event_result::ok) {
                track.position = track.end;  // damaged: the track ends here
                break;
            }
            if (event.kind == vl::smf::event::channel) {
                if (event.status != 0) {
                    track.channel = event.status & 0x0F;
                }
                // A data byte after a meta or system-exclusive event keeps only the channel.
                const auto status = static_cast<uint8_t>((event.status & 0xF0) | track.channel);
                const uint8_t kind = status & 0xF0;
                // These two kinds carry a single data byte, so the second is sent as 0.
                const bool one_byte = kind == kProgramChange || kind == kChannelPressure;
                send(now, pack_midi(status, event.data1, one_byte ? 0 : event.data2), sent);
            } else if (event.kind == vl::smf::event::meta &&
                       event.meta_type == vl::smf::kMetaTempo && !ignore_tempo_changes_) {
                const uint32_t micros = vl::smf::tempo_micros(file_.data(), event);
                // Zero would divide by zero below. 500000 microseconds per quarter give 120 bpm.
                if (micros > 0) {
                    set_tempo(static_cast<double>(kMicrosPerMinute / micros));
                }
            }
            // Read after ignored events too, or the track would stay on the old tick. After the
            // last event no delta is left, which finishes the track.
            read_delta(track);
        }
        // Finds the earliest pending tick, which works only because the caller has set
        // next_wake_tick_ to kNoEvent first.
        if (track.position < track.end && track.next_tick < next_wake_tick_) {
            next_wake_tick_ = track.next_tick;
        }
    }
}

void ug_midi_player::on_tick() {
    const sample_time now = clock();
    bool sent = false;
    // Equality is enough: current_tick_ moves to the smaller of the next clock and the next event,
    // so it cannot step over a clock.
    if (next_clock_tick_ == current_tick_) {
        send(now, pack_midi(kTimingClock), sent);
        next_clock_tick_ += clock_interval_;
    }
    if (next_wake_tick_ == current_tick_) {
        next_wake_tick_ = kNoEvent;
        play_due_events(now, sent);
        // Still kNoEvent means that no track has an event left.
        if (next_wake_tick_ == kNoEvent) {
            // A song that ends at tick 0 must not loop within one sample forever.
            if (loop_mode_ && current_tick_ > 0) {
                // Rewinding sets the ticks and the carry to 0, so the code below queues the next
                // call at this same sample and the song restarts without a gap.
                rewind();
            } else {
                send(now, pack_midi(kStop), sent);
                queue_function_call(
                    now + static_cast<sample_time>(kStopDelaySeconds * sample_rate()),
                    &ug_midi_player::request_engine_stop);
            }
        }
    }
    // An event later than the clock is not lost here, since the next call scans the tracks again.
    // With a clock at 20 and an event at 30, the call at 20 finds 30 and wakes there.
    next_wake_tick_ = std::min(next_clock_tick_, next_wake_tick_);
    // Computed after the events, so a tempo event at this tick already sets the length of the next
    // gap. The fraction is carried to stop drift: gaps of 918.75 samples are queued as 918, 919,
    // 919 and 919, together exactly 3675.
    const double s =
        static_cast<double>(next_wake_tick_ - current_tick_) * samples_per_tick_ + carry_;
    const double whole = std::floor(s);
    carry_ = s - whole;
    queue_function_call(now + static_cast<sample_time>(whole), &ug_midi_player::on_tick);
    // Moved on ahead of time: between calls current_tick_ holds the tick that the queued call will
    // play.
    current_tick_ = next_wake_tick_;
    if (sent) {
        // One wake covers everything pushed in this tick.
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
        // The tick already queued keeps its sample; the new tempo counts from the next gap. A
        // later tempo event in the file replaces it unless those are ignored.
        set_tempo(kBpmPerSampleUnit * get_plug(kTempoPlug)->CurrentValue());
    } else if (wire->to == get_plug(kFileNamePlug)) {
        post_message(kFileNameChangeMessage);
    }
}
