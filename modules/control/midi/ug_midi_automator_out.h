// "MIDI Automator Output": sends a panel control's move as MIDI controller messages (the value
// in 14 bits on a controller pair, NRPN and RPN numbers first where the control uses them) on
// the channel of its "MIDI Automator". Its container calls it whenever a control with a
// controller id changes and "MIDI Automation" is on. "Hidden Input" only places it after the
// controls in the processing order. Audio thread while running.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_automation.h"
#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_midi_automator;

class ug_midi_automator_out : public ug_base, public midi_controller_sender {
public:
    static constexpr int kMidiOutPlug = 0;
    static constexpr int kHiddenInputPlug = 1;

    ug_midi_automator_out();
    ~ug_midi_automator_out() override;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_midi_automator_out"; }

    // Set when the pair is made: the automator whose channel the messages go out on.
    void set_automator(ug_midi_automator* automator) { automator_ = automator; }
    ug_midi_automator* automator() const { return automator_; }

    // Messages never go back in time: a change stamped before the unit's clock or before the
    // last one sent is dropped.
    void send_control_change(sample_time time, int controller_id, int number, float value) override;

    sample_time last_sent_time() const { return last_sent_; }

private:
    midi_output midi_out_;
    midi_input hidden_in_;
    sample_time last_sent_ = 0;
    ug_midi_automator* automator_ = nullptr;
};
