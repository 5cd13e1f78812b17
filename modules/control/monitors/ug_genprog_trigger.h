// "GenProg Trigger": plays the patch evolver's test note into either instrument, the reference
// ("MIDI Out(Original)") or the one being searched ("MIDI Out(Clone)"), when its "GenProg"
// asks. It stays awake while the engine runs, so its clock is the engine's.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_genprog_trigger : public ug_base {
public:
    static constexpr int kOriginalOutPlug = 0;
    static constexpr int kCloneOutPlug = 1;
    static constexpr int kTargetOriginal = 1;
    static constexpr int kTargetClone = 2;
    // Velocity of the test note's note-off.
    static constexpr int kReleaseVelocity = 0x41;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_genprog_trigger"; }

    // A note-on (channel 1) at this unit's clock to "MIDI Out(Original)" for target 1, else to
    // "MIDI Out(Clone)"; its note-off follows `duration` samples later. Returns the time of
    // the note-on.
    sample_time play(int target, int note, int velocity, int duration);
    // Timed: the note-off of the note last played, to the same output.
    void release();

    int note() const { return note_; }
    int target() const { return target_; }

private:
    UPlug* output_of(int target) const;
    midi_output& ring_of(int target);

    midi_output original_out_;
    midi_output clone_out_;
    int32_t note_ = 0;
    int32_t target_ = kTargetOriginal;
};
