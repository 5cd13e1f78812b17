// "MIDI Out": a MIDI sink. It reads and discards whatever reaches its "MIDI In", so the wires
// into it never hold messages back; it stays active and never sleeps.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_midi_out : public ug_base {
public:
    static constexpr int kMidiInPlug = 0;

    ug_midi_out();
    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void run_block(int sample_count) override;
    std::string_view unit_class_name() const override { return "ug_midi_out"; }

    // Its process routine: nothing to compute, and never a reason to sleep.
    virtual void sub_process(int start_offset, int sample_count);

private:
    midi_input reader_;
};
