// "Feedback Delay": the sanctioned way to close a loop in a patch. The module becomes two units:
// this input side, which consumes "Audio In", and an output side (ug_feedback_delay_out) that
// has no wired input and so is a source for the processing order. The output side's consumers
// run before this unit in every block and read what it copied one block earlier: every sample
// leaves the pair exactly one engine block after it entered, and the loop is no cycle for the
// sort. The input's stream state reaches the output one block late as well.
//
// The document module builds the pair: after making this unit it makes a "Feedback Delay Output"
// unit for the same module, calls attach_partner, and adds that unit to the container.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_feedback_delay_out;

class ug_feedback_delay : public ug_base {
public:
    static constexpr int kAudioInPlug = 0;
    static constexpr int kAudioOutPlug = 1;
    static constexpr int kDelayTimeOutPlug = 2;

    ug_feedback_delay();

    std::unique_ptr<ug_base> create_instance() const override;
    // Building thread: a copy for a voice links up with its partner's copy.
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    // Audio thread: hands the new state to the output side one engine block later.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    // Polyphony marks and voice numbers pass on to the output side as if the pair were wired.
    void mark_downstream() override;
    void propagate_voice_down(int voice_id) override;
    std::string_view unit_class_name() const override { return "ug_feedback_delay"; }

    // Building thread: links the two sides both ways and forwards this unit's "Audio Out" and
    // "Delay Time Out" to the output side's plugs of the same names (wires already made to them
    // move there too). Both units must have their plugs.
    void attach_partner(ug_feedback_delay_out* out);
    ug_feedback_delay_out* partner() const { return partner_; }
    void set_partner(ug_feedback_delay_out* partner) { partner_ = partner; }

    void copy_to_partner(int start_offset, int sample_count);
    // The same, one engine block more; then the unit sleeps.
    void copy_to_partner_countdown(int start_offset, int sample_count);

private:
    // Only units on a loop through the pair are sure to run before this unit; any other unit
    // that reads the output side would otherwise see this block's audio when it happens to run
    // later. The input side therefore takes a number below every reader of the output side's
    // "Audio Out" (the order is final when units open; a lower number only runs later).
    void run_after_partner_readers();

    ug_feedback_delay_out* partner_ = nullptr;
    float* input_samples_ = nullptr;
    // The partner's "Audio Out" samples, bound at open (an unpaired unit copies nowhere).
    float* partner_samples_ = nullptr;
};
