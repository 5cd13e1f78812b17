// "MIDI Automator": lets the controller messages of its channel move the panel controls of its
// container. 7-bit and 14-bit controllers, NRPN and RPN numbers are read into values 0..1
// that the container hands to every control filed under that controller. Its "MIDI Out"
// carries what its partner "MIDI Automator Output" unit sends (the plug forwards there), and
// "Hidden Output" only places it ahead of the controls in the processing order.
// Audio thread while running.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_automation.h"
#include "engine/midi_ring.h"
#include "modules/control/ug_midi_device.h"

class ug_midi_automator : public ug_midi_device {
public:
    static constexpr int kChannelPin = 0;
    static constexpr int kMidiInPin = 1;
    static constexpr int kMidiOutPlug = 2;
    static constexpr int kHiddenOutputPlug = 3;

    ug_midi_automator();
    ~ug_midi_automator() override;

    std::unique_ptr<ug_base> create_instance() const override;
    // Sleeps from a block that starts with nothing waiting; otherwise as the MIDI device.
    void run_block(int sample_count) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_midi_automator"; }

    void on_midi_data(sample_time time, uint32_t message) override;

    const midi_automation_decoder& decoder() const { return decoder_; }

private:
    midi_automation_decoder decoder_;
    // Neither ring is ever written: see the class comment.
    midi_output midi_out_;
    midi_output hidden_out_;
};
