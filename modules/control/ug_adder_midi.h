// "MIDI Adder2" (also the obsolete "MIDI Adder"): merges any number of MIDI wires into one
// stream in time order. The engine inserts it wherever a second MIDI wire reaches an input that
// already has a source. Each input is assumed to be in time order itself; on equal times the
// input wired last goes first. It sleeps when a block brings nothing; writers wake it.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"
#include "modules/control/input_array_midi2.h"

class ug_adder_midi : public ug_base {
public:
    static constexpr int kOutPlug = 0;
    static constexpr int kInPlug = 1;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Moves every waiting message, also those due after this block, then runs the base.
    void run_block(int sample_count) override;
    std::string_view unit_class_name() const override { return "ug_adder_midi"; }

    const InputArray_Midi2& inputs() const { return inputs_; }

private:
    // The input whose next message is earliest (the last wired on a tie); -1 when none waits.
    int earliest_input();

    midi_output output_;
    InputArray_Midi2 inputs_;
};
