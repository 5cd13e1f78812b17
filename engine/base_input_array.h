// Holder of a multi-input plug (UPF_MULTI_INPUT): the plug takes any number of wires and keeps
// one entry per wired source, each with its own stream state. The float and MIDI input arrays
// derive from it.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/plug_types.h"

class UPlug;
struct connector;

class BaseInputArray {
public:
    virtual ~BaseInputArray() = default;

    // The source data of an entry: the source's USampBlock for float inputs, the entry's
    // midi_input for MIDI inputs.
    virtual const void* GetSource(int index) const = 0;
    // A wire into the plug is going: removes the entry of its source (and its state entry).
    virtual void RemoveInput(connector* wire) = 0;
    // A wire into the plug was made from source: appends an entry (and AddInputState).
    virtual void AddInput(UPlug* source) = 0;

    // What identifies an entry's source: the source plug's holder (a USampBlock, or a
    // midi_output). The default is GetSource; MIDI arrays answer their reader's ring.
    virtual const void* SourceKey(int index) const { return GetSource(index); }

    // Appends a state entry ST_STOP.
    void AddInputState() { states_.push_back(ST_STOP); }
    void RemoveInputState(int index);
    // Sets the state of every entry whose source is the wire's source (last to first).
    void SetState(const connector* wire, state_type state);
    int InputCount() const { return static_cast<int>(states_.size()); }
    state_type GetState(int index) const { return states_[static_cast<size_t>(index)]; }
    // The largest state of all entries (ST_STOP when there are none).
    state_type CombinedState() const;

protected:
    std::vector<state_type> states_;
};
