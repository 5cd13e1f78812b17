// "KeyBoard": the engine side of the on-panel keyboard. Key presses and releases arrive as GUI
// notifications (code 3 key down, code 4 key up, value = note number) and leave "MIDI Out" as
// note-on (velocity 90) and note-off (velocity 64) messages stamped with the unit's clock when
// the notification is handled. The unit sleeps between notifications. Audio thread, except
// that the notifications are posted by the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_midi_keyboard : public ug_base {
public:
    static constexpr int kChannelPlug = 0;
    static constexpr int kMidiOutPlug = 1;

    static constexpr int kNotifyKeyDown = 3;
    static constexpr int kNotifyKeyUp = 4;
    static constexpr int kKeyDownVelocity = 90;
    static constexpr int kKeyUpVelocity = 64;
    // Key events waiting for the next flush; more arrive only from a hand on the panel, so a
    // full list drops the newest rather than allocating on the audio thread.
    static constexpr int kPendingCapacity = 256;

    ug_midi_keyboard();
    ~ug_midi_keyboard() override;

    // Codes 3 and 4 queue a note message for the flush; others go to the base.
    void on_ui_notify(int code, int value) override;
    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_midi_keyboard"; }

    int pending_count() const { return pending_count_; }
    int dropped_count() const { return dropped_; }

private:
    void sub_process_flush(int start_offset, int sample_count);
    void append(uint32_t message);

    std::array<uint32_t, kPendingCapacity> pending_{};
    int pending_count_ = 0;
    int dropped_ = 0;
    midi_output midi_out_;
    int16_t channel_ = 0;
};
