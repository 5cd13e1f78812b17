// "Drum Trigger": the note source of a drum kit. MIDI drum notes become a trigger (1.0 while
// the drum is struck, at least 20 ms) and a velocity voltage for each of fifteen drums (eleven
// General MIDI drums and four user-chosen notes), plus a "Hi Hat Decay" voltage chosen by the
// closed, pedal or open hi-hat note. One unit serves the whole kit; each drum whose outputs are
// wired gets a voice of its own in the container, so the modules after each drum run and
// sleep per drum. Audio thread while running, except assign_output_voices (engine build).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/smart_output.h"
#include "engine/ug_notesource.h"

class ug_drum_trigger : public ug_notesource {
public:
    static constexpr int kOpenHhDecayPlug = 2;
    static constexpr int kPedalHhDecayPlug = 3;
    static constexpr int kCloseHhDecayPlug = 4;
    static constexpr int kHiHatDecayPlug = 11;
    static constexpr int kFirstUserNotePlug = 32;
    static constexpr int kSlotCount = 15;
    static constexpr int kUserNoteCount = 4;
    // Keys are notes below this (after folding the General MIDI aliases).
    static constexpr int kKeyCount = 58;
    // This unit's own event: parm1 slot, parm2 new trigger level (1 raise, 0 lower).
    static constexpr int32_t UET_DRUM_TRIGGER = 14;
    static constexpr int kTriggerDelaySamples = 3;
    static constexpr int kMinimumTriggerMs = 20;
    static constexpr int kVelocityRampSamples = 4;

    // Notes whose hi-hat decay input they choose.
    static constexpr int kClosedHiHatNote = 42;
    static constexpr int kPedalHiHatNote = 44;
    static constexpr int kOpenHiHatNote = 46;

    // Key and plugs of each slot, in slot order.
    struct slot_layout {
        int key;
        int trigger_plug;  // the velocity plug follows it
    };
    static constexpr std::array<slot_layout, kSlotCount> kSlots = {{
        {35, 5},
        {38, 7},
        {42, 9},
        {56, 12},
        {45, 14},
        {47, 16},
        {50, 18},
        {39, 20},
        {49, 22},
        {54, 24},
        {51, 26},
        {0, 28},
        {1, 30},
        {2, 36},
        {3, 38},
    }};

    ug_drum_trigger();
    ~ug_drum_trigger() override;

    // The drum trigger event; everything else goes to the note source.
    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    void resume() override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // The note source's open, then the slots are bound and the key-to-slot map is filled.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_drum_trigger"; }

    bool uses_voice_allocation() const override { return false; }
    void process_outputs(int start_offset, int sample_count) override;
    void note_off(int channel, int key, int velocity) override;
    void hard_stop(int, int, int) override {}
    void note_on(int channel, int key, int velocity) override;
    void on_midi_data(sample_time time, uint32_t message) override;
    void aftertouch(float) override {}
    void pitch_bend(float) override {}
    // Engine build: every wired output group gets the next voice number, handed down its wires.
    void assign_output_voices() override;

    // The key of a note: a user note first, then the General MIDI aliases; -1 for none.
    int note_to_key(int note) const;
    // The slot a key plays, -1 when none (or its drum is not wired).
    int slot_of_key(int key) const;
    int slot_voice(int slot) const { return slots_[static_cast<size_t>(slot)].voice; }
    float trigger_level(int slot) const { return slots_[static_cast<size_t>(slot)].level; }
    float hi_hat_decay() const { return hi_hat_decay_; }
    int minimum_trigger_samples() const { return minimum_trigger_samples_; }

private:
    struct slot_state {
        int key = -1;
        int voice = -1;
        UPlug* trigger = nullptr;
        float* trigger_samples = nullptr;
        smart_output velocity{smart_output::kLinearRamp, kVelocityRampSamples};
        float level = 0.0f;
        sample_time rise_time = 0;
        int countdown = 0;  // samples of the trigger level still to write
    };

    // The groups of output plugs that share a voice, in slot order.
    static constexpr int kGroupCount = kSlotCount;
    void set_trigger(int slot, float level);

    int minimum_trigger_samples_ = 0;
    std::array<int16_t, kUserNoteCount> user_notes_{62, 64, 70, 37};
    float hi_hat_decay_ = 0.0f;
    int hi_hat_countdown_ = 0;
    float* hi_hat_samples_ = nullptr;
    std::array<slot_state, kSlotCount> slots_{};
    std::array<int, kKeyCount> key_to_slot_{};
};
