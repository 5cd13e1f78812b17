// "Step Sequencer" and "Drum Sequencer": plays the bars its sequencer document builds from the
// user's patterns at 24 ticks per quarter note, on its own clock or following MIDI clock on
// "MIDI In", and sends the notes on its channel transposed by the last note received, together
// with MIDI clock, start, continue and stop. In song mode it walks the document's bar table.
// Ticks arrive as queued function calls, so the unit never sleeps.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_control.h"
#include "modules/control/panel/midi_bar.h"

class step_sequencer_document;

class ug_step_sequencer : public ug_control {
public:
    static constexpr int kChannelPlug = 0;
    static constexpr int kMidiInPlug = 1;
    static constexpr int kIgnoreProgramChangePlug = 2;
    static constexpr int kMidiOutPlug = 3;
    static constexpr int kSyncPlug = 4;

    static constexpr int kTicksPerBeat = 24;
    // Ticks of a beat-indicator cycle, and the tick of it where the light goes out.
    static constexpr int kBeatCycleTicks = 48;
    static constexpr int kBeatLightTicks = 12;
    static constexpr int kBeatLit = 100;
    // Transpose entry of a note that is not sounding.
    static constexpr int32_t kNotSounding = 9999;
    static constexpr float kDefaultBpm = 120.0f;
    static constexpr float kLowestBpm = 1.0f;
    static constexpr float kHighestBpm = 300.0f;

    enum Sync : int16_t { kInternal = 0, kMidiIn = 1 };

    ug_step_sequencer();
    ~ug_step_sequencer() override;

    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    // Incoming MIDI of the channel (system messages always) becomes events first.
    void run_block(int sample_count) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // ug_control's open, the first bar, and in internal sync the first tick at once with a
    // start message.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_step_sequencer"; }
    // Programs change nothing here.
    void on_patch_change(int program, bool report) override;

    // --- set by the document (GUI thread) ---
    // Limits BPM to 1..300; samples per tick := sample rate / (BPM x 0.4).
    void set_tempo(float bpm);
    // The pattern being played was edited: rebuild it at the next bar.
    void set_pattern_changed() { pattern_changed_.store(true, std::memory_order_relaxed); }

    // --- read by the document's refresh (GUI thread) ---
    int beat_indicator() const { return beat_indicator_.load(std::memory_order_relaxed); }
    int bar_position() const { return bar_position_.load(std::memory_order_relaxed); }

    // --- inspection ---
    float samples_per_tick() const { return samples_per_tick_.load(std::memory_order_relaxed); }
    int tick_in_bar() const { return tick_in_bar_; }
    int transpose() const { return transpose_; }
    bool playing() const { return playing_; }
    bool song_ended() const { return song_ended_; }
    const MidiBar& current_bar() const { return *current_bar_; }
    int32_t sounding_transpose(int note) const { return sounding_[static_cast<size_t>(note)]; }

private:
    // A play position in a bar.
    struct cursor {
        MidiBar* bar = nullptr;
        int next = 0;       // index of the next event
        int32_t ticks = 0;  // since the last event
        bool has_next() const { return bar && next < bar->size(); }
    };

    step_sequencer_document* document() const;
    int channel_nibble() const;
    void send(uint32_t message);
    void all_notes_off();
    void next_bar();
    // Plays what falls on this tick; schedules the next one in internal sync.
    void tick();
    void play_cursor(cursor& c);
    void on_midi_input(uint32_t message);
    // The sample rate and tempo give samples per tick.
    void apply_tempo();

    bool ignore_program_change_ = false;
    int16_t sync_ = kInternal;
    std::atomic<int> bar_position_{0};
    std::atomic<int> beat_indicator_{0};
    int16_t channel_ = 0;
    int tick_in_bar_ = 0;
    bool song_ended_ = false;
    bool playing_ = false;
    std::array<MidiBar, 2> bars_;
    MidiBar* current_bar_ = &bars_[0];
    std::array<cursor, 2> cursors_;
    cursor* active_cursor_ = &cursors_[0];
    std::atomic<bool> pattern_changed_{false};
    std::atomic<float> bpm_{kDefaultBpm};
    std::atomic<float> samples_per_tick_{0.0f};
    float carry_ = 0.0f;
    int32_t transpose_ = 0;
    std::array<int32_t, 128> sounding_{};
    midi_output out_;
    midi_input in_;
};
