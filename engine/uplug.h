// A unit's plug at run time: direction, data type, the typed data holder, the stream state it
// last announced or received, and the wires that join it to other units' plugs.
// Audio outputs own a USampBlock that the inputs they feed read in place; MIDI outputs own (or
// bind) a midi_output ring that inputs read through their own midi_input; other types are
// copied into the input's variable when the source announces a change.
// Plugs belong to the audio thread, except SetValueFromText (GUI thread, see there).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/plug_types.h"
#include "engine/ug_event.h"

class ug_base;
class InterfaceObject;
class USampBlock;
class midi_output;
class midi_input;
class BaseInputArray;
struct connector;

class UPlug {
public:
    // From a pin descriptor: binds the pin's variable and sample-pointer variable.
    UPlug(ug_base* owner, const InterfaceObject& pin);
    // For plugs without a descriptor (auto-duplicated pins): no holder, except that a MIDI
    // output carries the engine's shared empty ring.
    UPlug(ug_base* owner, int direction, int data_type);
    // A copy of another plug's direction, data type and flags, without a holder.
    UPlug(ug_base* owner, const UPlug& other);
    virtual ~UPlug();
    UPlug(const UPlug&) = delete;
    UPlug& operator=(const UPlug&) = delete;

    // The input plug a UParameter feeds; none for a plain plug.
    virtual UPlug* GetVariable() { return nullptr; }
    // Allocates the holder by data type: an audio output a USampBlock, an audio input the
    // slot for its source's block, a MIDI output a ring of 400, a MIDI input a reader,
    // a text an empty string. Needs the owner's audio master for audio blocks.
    virtual void CreateBuffer();

    // The data holder; for audio inputs and parameters the source's block.
    void* GetBuffer() const;
    // Sample pointer of the block behind the plug. An unwired audio input reads the engine's
    // silent block, so a unit never reads through a null pointer.
    float* GetSamples() const;
    // The sample at the owner's clock.
    float CurrentValue() const;
    USampBlock* sample_block() const;
    midi_output* midi_out() const;
    midi_input* midi_in() const;
    BaseInputArray* input_array() const;
    void* holder() const { return holder_; }

    bool IsConnected() const { return !connectors_.empty(); }
    // False without wires, or for an input whose first wire comes from a UParameter.
    bool HasRealSource() const;
    int IndexInOwner() const;

    // Announces a state to every input this plug feeds (see the .cpp for the dropping rules).
    void TransmitState(sample_time time, state_type state);
    // Wakes the owner of every input this plug feeds.
    void WakeDownstream();
    // Takes a wire out of this plug's list; a multi-input tells its holder; the owner drops
    // its pending state changes of that wire. Does not free the wire.
    void RemoveConnector(connector* wire);
    // Moves every wire of this plug to its forward plug.
    void ReRoute();
    // Teardown: takes every wire out of the far plugs' lists and frees it, without touching
    // this plug's own holder (the owning unit may already be half destroyed).
    void DetachAll();

    // Sets the plug's value from text (document side). Before the engine runs the value is
    // written at once; while it runs the value waits in the plug and is taken on the audio
    // thread when the owner handles notification 1. Returns false when the plug takes no
    // value from text: MIDI plugs, inputs with a real source, an unwired input while the
    // engine runs (its UParameter must be made at build), outputs other than audio.
    bool SetValueFromText(std::string_view text);

    // Audio thread: moves a value that SetValueFromText left waiting into the holder.
    // False when it must be tried again later (the GUI side was writing it just then).
    virtual bool TakePendingValue();
    bool one_off_pending() const { return one_off_pending_.load(std::memory_order_acquire); }
    void set_one_off_pending(bool on) { one_off_pending_.store(on, std::memory_order_release); }

    ug_base* owner() const { return owner_; }
    int direction() const { return direction_; }
    int data_type() const { return data_type_; }
    // UPF_* bits; UPF_ONE_OFF_PENDING reflects the pending mark.
    uint32_t flags() const;
    bool has_flag(uint32_t mask) const { return (flags() & mask) != 0; }
    void set_flag(uint32_t mask, bool on);
    state_type state() const { return state_; }
    void set_state(state_type state) { state_ = state; }
    sample_time last_one_off_time() const { return last_one_off_time_; }
    UPlug* partner() const { return partner_; }
    void set_partner(UPlug* partner) { partner_ = partner; }
    UPlug* forward() const { return forward_; }
    void set_forward(UPlug* forward) { forward_ = forward; }
    // Follows forward links to the last plug.
    UPlug* final_forward();
    const std::vector<connector*>& connectors() const { return connectors_; }
    float** buffer_pointer_variable() const { return buffer_pointer_variable_; }

    // Input side: inputs and parameters hold their source's block in a slot.
    bool is_input_side() const { return direction_ == DR_IN || direction_ == DR_PARAMETER; }
    // Called by connector::make.
    void add_connector(connector* wire) { connectors_.push_back(wire); }
    // Wiring an audio source: the slot takes the source's block.
    void set_source_block(USampBlock* block) { source_block_ = block; }

protected:
    void set_holder(void* holder) { holder_ = holder; }

private:
    float** buffer_pointer_variable_ = nullptr;
    ug_base* owner_ = nullptr;
    void* holder_ = nullptr;
    int direction_ = DR_IN;
    int data_type_ = DT_ENUM;
    UPlug* partner_ = nullptr;
    uint32_t flags_ = 0;
    UPlug* forward_ = nullptr;
    std::vector<connector*> connectors_;
    // The source's block for an audio input.
    USampBlock* source_block_ = nullptr;
    state_type state_ = ST_STOP;
    sample_time last_one_off_time_ = 0;

    // What CreateBuffer made.
    std::unique_ptr<USampBlock> own_block_;
    std::unique_ptr<midi_output> own_ring_;
    std::unique_ptr<midi_input> own_reader_;
    std::unique_ptr<std::string> own_text_;

    // GUI-to-audio hand-over of a value set from text.
    std::atomic<bool> one_off_pending_{false};
    std::atomic<float> pending_sample_value_{0.0f};
};
