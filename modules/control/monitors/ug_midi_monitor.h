// "MIDI Monitor": prints every MIDI message of its channel to its console, one line each, with
// the channel in front ("C10 Note On  ( 36,100)"); system messages pass every channel and show
// no channel. The unit sleeps until MIDI arrives. Without a console its lines are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class monitor_line_sink;

class ug_midi_monitor : public ug_base {
public:
    static constexpr int kMidiInPlug = 0;
    static constexpr int kChannelPlug = 1;

    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    // A voice copy prints to the same console.
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    // Waiting messages become events of their own time before the base run.
    void run_block(int sample_count) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Prints "Sound ON", then sleeps until MIDI comes.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_midi_monitor"; }

    // Set by the console that shows the lines, before the engine runs; none drops them.
    void set_line_sink(monitor_line_sink* sink) { sink_ = sink; }
    monitor_line_sink* line_sink() const { return sink_; }

private:
    void print(std::string_view line);
    void print_message(uint32_t message);

    int16_t channel_ = -1;  // -1: every channel
    midi_input midi_in_;
    monitor_line_sink* sink_ = nullptr;
};
