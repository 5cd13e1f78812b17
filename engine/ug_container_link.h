// What a unit needs of the container unit that holds it while the engine is built.
// The container unit (ug_container) implements it.
#pragma once

class ug_base;
class Voice;

class ug_container_link {
public:
    virtual ~ug_container_link() = default;

    // A new adder for a second wire into one input: "Float Adder" for DT_AUDIO, "MIDI Adder2"
    // for DT_MIDI; adopted by the container, plugs and audio buffers set up, plug 0 its output
    // and plug 1 its multi-input "In". None for other data types.
    virtual ug_base* create_adder(int data_type) = 0;
    // The container's IO module (made when missing), which owns the UParameters that feed
    // unwired inputs.
    virtual ug_base* find_or_create_io_module() = 0;
    // The voice with that number; none when there is no such voice.
    virtual Voice* voice_of(int voice_id) = 0;
};
