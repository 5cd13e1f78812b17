// "MIDI Player": plays a Standard MIDI File onto "MIDI Out" with MIDI clock (24 per quarter
// note), start and stop messages, at the tempo of the file's tempo events or of its "Tempo"
// input (10 V = 100 bpm). The whole file is read when the engine opens the unit (never on the
// audio thread); playing it reads the tracks in place, event by event, from queued calls on
// the audio thread. At the end it loops or sends stop and asks the engine to stop, once.
//
// Files that give their time division as frames per second and ticks per frame play their
// ticks as that absolute time; their tempo (the file's tempo events or "Tempo") sets only the
// MIDI clock. A damaged file is refused whole when it is read: nothing of it plays.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_midi_player : public ug_base {
public:
    static constexpr int kFileNamePlug = 0;
    static constexpr int kTempoPlug = 1;
    static constexpr int kMidiOutPlug = 2;
    static constexpr int kIgnoreTempoPlug = 3;
    static constexpr int kLoopModePlug = 4;

    static constexpr int kMaxTracks = 50;
    static constexpr int kClocksPerQuarter = 24;
    static constexpr double kMinBpm = 10.0;
    static constexpr double kMaxBpm = 300.0;
    // Larger files are refused before anything is allocated for them.
    static constexpr uint64_t kMaxFileBytes = 64u << 20;
    static constexpr uint8_t kTimingClock = 0xF8;
    static constexpr uint8_t kStart = 0xFA;
    static constexpr uint8_t kStop = 0xFC;

    static constexpr const char* kCannotLoadMessage =
        "Cannot Find/Load this file.  Check your Audio Preferences MIDI path setting: ";
    // Both are followed by ": " and the file name.
    static constexpr const char* kNotMidiFileMessage = "This is NOT a Standard MIDI File";
    static constexpr const char* kDamagedFileMessage =
        "This MIDI file is damaged and will not play";
    static constexpr const char* kUnknownChunkMessage =
        "We've hit (and skipped over) an UNKNOWN CHUNK\n";
    static constexpr const char* kFileNameChangeMessage =
        "Filename change will take effect next time you push 'Play'";

    ug_midi_player();
    ~ug_midi_player() override;

    std::unique_ptr<ug_base> create_instance() const override;
    // After the start: a new "Tempo" takes effect at once; a new "File Name" only at the next
    // engine start.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Engine start (not the audio thread): reads the file and starts playing at the unit clock.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_midi_player"; }

    // bpm limited to 10..300.
    void set_tempo(double bpm);
    // The tempo that a "Tempo" sample asks for (10 V = 100 bpm), taken from the sample's
    // decimal value, so that a round voltage is a round tempo (12 V is 120 bpm exactly).
    static double bpm_of_tempo_sample(float value);

    bool loaded() const { return !file_.empty(); }
    int track_count() const { return track_count_; }
    // Ticks per quarter note; for time-code files, 0 (see ticks_per_second).
    int division() const { return division_; }
    bool time_code() const { return ticks_per_second_ > 0.0; }
    double ticks_per_second() const { return ticks_per_second_; }
    // Ticks from one MIDI clock to the next.
    double clock_interval() const { return clock_interval_; }
    double samples_per_tick() const { return samples_per_tick_; }
    double bpm() const { return bpm_; }
    int64_t current_tick() const { return current_tick_; }

private:
    struct track_record {
        size_t start = 0;
        size_t end = 0;
        size_t position = 0;
        uint8_t running = 0;
        int64_t next_tick = 0;
    };

    // False when nothing can be played.
    bool load();
    // Reports a file that cannot play and asks the engine to stop.
    void refuse_file(const char* why);
    void read_division(uint16_t word);
    // Walks a track once, event by event; its end becomes the end of its end-of-track event.
    // False when it breaks before its end.
    bool check_track(track_record& track) const;
    void rewind();
    // Reads the delta time at the track's position; a track that cannot is finished.
    void read_delta(track_record& track);
    // Plays the events of every track due at the current tick.
    void play_due_events(sample_time now, bool& sent);
    void send(sample_time now, uint32_t message, bool& sent);
    // One more clock sent: places the next one on the whole tick at or after its time.
    void count_clock();
    // The tick routine, queued at the sample of the next tick that matters.
    void on_tick();
    void request_engine_stop();

    std::string file_name_;
    bool ignore_tempo_changes_ = false;
    bool loop_mode_ = false;
    midi_output midi_out_;
    float* tempo_samples_ = nullptr;

    std::vector<uint8_t> file_;
    std::array<track_record, kMaxTracks> tracks_{};
    int track_count_ = 0;
    int division_ = 0;
    double ticks_per_second_ = 0.0;  // time-code files only
    double samples_per_tick_ = 1.0;
    double bpm_ = 120.0;
    double carry_ = 0.0;
    int64_t next_wake_tick_ = 0;
    int64_t next_clock_tick_ = 0;
    // Where the next clock falls, in ticks with their fraction (time-code files have clock
    // intervals of fractional ticks).
    double clock_position_ = 0.0;
    int64_t clocks_sent_ = 0;  // since the start of the song
    double clock_interval_ = 4.0;
    int64_t current_tick_ = 0;
    // The song ended without "Loop Mode": stop was sent; only the clock goes on.
    bool finished_ = false;
};
