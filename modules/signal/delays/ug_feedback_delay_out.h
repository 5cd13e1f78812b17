// "Feedback Delay Output": the output side of the feedback delay pair. It has no wired input, so
// the processing order treats it as a source; its partner, the input side, writes the audio into
// this unit's "Audio Out" samples, and forwards its input's stream state here one engine block
// late. "Delay Time Out" reports that block as a voltage (1 V reads as 1 ms).
// Built by the "Feedback Delay" module together with its input side; never placed by users.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_feedback_delay;

class ug_feedback_delay_out : public ug_base {
public:
    static constexpr int kPlaceholderPlug = 0;
    static constexpr int kAudioOutPlug = 1;
    static constexpr int kDelayTimeOutPlug = 2;
    // The event by which the input side hands its input's state over, one block late.
    static constexpr int32_t kForwardStateEvent = 18;

    ug_feedback_delay_out();

    // Audio thread: the forwarded state goes out of "Audio Out" at the event's time.
    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    // Building thread: a copy for a voice links up with its partner's copy.
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: opens, then "Delay Time Out" announces its one value.
    void open() override;
    // Polyphony marks and voice numbers pass on to the input side as if the pair were wired.
    void mark_upstream() override;
    void propagate_voice_up(int voice_id) override;
    std::string_view unit_class_name() const override { return "ug_feedback_delay_out"; }

    // The block delay in sample units: engine block / SR x 100 (1 V = 1 ms).
    void output_delay_time(int start_offset, int sample_count);

    ug_feedback_delay* partner() const { return partner_; }
    void set_partner(ug_feedback_delay* partner) { partner_ = partner; }
    // The samples the input side writes.
    float* audio_out_samples() const;

private:
    float* output_samples_ = nullptr;
    float* delay_time_samples_ = nullptr;
    ug_feedback_delay* partner_ = nullptr;
    int16_t placeholder_ = 0;
};
