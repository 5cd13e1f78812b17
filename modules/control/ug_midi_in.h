// "MIDI In": passes MIDI from an input queue into the patch. A MIDI input source appends
// messages to the queue; each block the unit moves those due before the block's end onto its
// "MIDI Data" ring. The host's MIDI does not come this way (it enters at "VST Input"), so the
// module is silent unless something feeds the queue. It never sleeps: it polls every block.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_midi_in : public ug_base {
public:
    static constexpr int kMidiDataPlug = 0;
    // The whole packed message of active sensing, which is never passed on.
    static constexpr uint32_t kActiveSensing = 0xFE;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Reads the queue from its start.
    void open() override;
    void run_block(int sample_count) override;
    std::string_view unit_class_name() const override { return "ug_midi_in"; }

    // Audio thread, before the block that should see it: appends one message to the queue.
    // MIDI enters the engine here, so the status is kept to 8 bits and each data byte to 7:
    // a stray byte from outside cannot become a note or controller number above 127.
    void append_host_message(const midi_msg& message);

    const midi_output& queue() const { return queue_; }

private:
    midi_output output_;
    midi_output queue_;
    midi_input queue_reader_{&queue_};
};
