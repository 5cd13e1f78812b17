// Base of the units that take MIDI in through a "Channel" and a "MIDI In" plug and want it as
// timed events: every message of the selected channel (and every system message) reaches
// on_midi_data at its own time within the block, in time order.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_midi_device : public ug_base {
public:
    static constexpr int kChannelPlug = 0;
    static constexpr int kMidiInPlug = 1;
    // -1 every channel, 0-15 one channel (MIDI channels 1-16).
    static constexpr const char* kChannelList = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

    // A UET_MIDI event goes to on_midi_data; everything else to the base.
    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    // Turns the waiting MIDI of the channel into events first, whatever their times.
    void run_block(int sample_count) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_midi_device"; }

    // Audio thread: one received message of the selected channel, at its time (the unit's
    // clock equals it unless the message was stamped before the block).
    virtual void on_midi_data(sample_time time, uint32_t message);

    int channel() const { return channel_; }

protected:
    int16_t channel_ = 0;
    midi_input reader_;
};
