// Holder of the MIDI merger's "In": one read cursor per wire, in the order the wires were
// made. The state entries of the base only keep InputCount in step; MIDI carries no states.
#pragma once

#include <vector>

#include "engine/base_input_array.h"
#include "engine/midi_ring.h"

class InputArray_Midi2 : public BaseInputArray {
public:
    // The cursor of input `index`, none outside.
    midi_input* GetPlug(int index);
    const void* GetSource(int index) const override;
    // Inputs are told apart by the ring they read.
    const void* SourceKey(int index) const override;
    // Removes the last cursor that reads the wire's source ring (later ones move down);
    // nothing when none does.
    void RemoveInput(connector* wire) override;
    // Appends a cursor over the source's ring that sees what is pushed from now on.
    void AddInput(UPlug* source) override;

    int cursor_count() const { return static_cast<int>(cursors_.size()); }

private:
    std::vector<midi_input> cursors_;
};
