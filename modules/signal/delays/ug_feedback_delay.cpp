/*
 * Copies its input straight into the sample buffer of the partner's "Audio Out", after the units
 * that read that buffer have run, so they meet the audio in the next block. attach_partner links
 * the original pair and clone links the copies; open() then settles the processing order and binds
 * the buffer. Stream states travel separately, as events dated one block ahead.
 */
#include "modules/signal/delays/ug_feedback_delay.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/ug_lookup_list.h"
#include "engine/uplug.h"
#include "modules/signal/delays/ug_feedback_delay_out.h"

ug_feedback_delay::ug_feedback_delay() {
    set_process_routine(&ug_feedback_delay::copy_to_partner);
}

std::unique_ptr<ug_base> ug_feedback_delay::create_instance() const {
    return std::make_unique<ug_feedback_delay>();
}

std::unique_ptr<ug_base> ug_feedback_delay::clone(CUGLookupList& lookup) {
    std::unique_ptr<ug_base> copy = ug_base::clone(lookup);
    auto* own_copy = static_cast<ug_feedback_delay*>(copy.get());
    // Whichever side is copied second completes the link.
    if (partner_) {
        auto* partner_copy = dynamic_cast<ug_feedback_delay_out*>(lookup.Lookup(partner_));
        // A lookup that yields the original is no copy: linking to it would tie the original
        // partner to this voice's unit.
        if (partner_copy && partner_copy != partner_) {
            own_copy->partner_ = partner_copy;
            partner_copy->set_partner(own_copy);
        }
    }
    return copy;
}

void ug_feedback_delay::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Audio In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "",
                      &input_samples_);
    pins.emplace_back(nullptr, "Audio Out", DR_OUT, DT_AUDIO, "5", "", 0u, "");
    pins.emplace_back(
        nullptr, "Delay Time Out", DR_OUT, DT_AUDIO, "5", "", 0u,
        "The delay in milliseconds that this module adds to the signal (OUTPUT ONLY).");
}

void ug_feedback_delay::attach_partner(ug_feedback_delay_out* out) {
    partner_ = out;
    if (!out) {
        return;
    }
    out->set_partner(this);
    for (int plug : {kAudioOutPlug, kDelayTimeOutPlug}) {
        UPlug* mine = get_plug(plug);
        // One index serves both units because the output side keeps its two outputs at the same
        // positions.
        UPlug* theirs = out->get_plug(plug);
        if (mine && theirs) {
            mine->set_forward(theirs);
            mine->ReRoute();
        }
    }
    partner_samples_ = out->audio_out_samples();
}

void ug_feedback_delay::open() {
    run_after_partner_readers();
    set_process_routine(&ug_feedback_delay::copy_to_partner);
    ug_base::open();
    // Copies are linked by clone, which binds no samples, so this is where they get their own
    // partner's buffer.
    partner_samples_ = partner_ ? partner_->audio_out_samples() : nullptr;
}

void ug_feedback_delay::run_after_partner_readers() {
    const UPlug* out =
        partner_ ? partner_->get_plug(ug_feedback_delay_out::kAudioOutPlug) : nullptr;
    if (!out) {
        return;
    }
    // With an own number of 9 and readers at 12 and 7, the result is the least of 9, 11 and 6, so
    // 6. A number that is already low enough stays.
    int lowest = sort_order();
    for (const connector* wire : out->connectors()) {
        if (wire->from == out && wire->to && wire->to->owner()) {
            lowest = std::min(lowest, wire->to->owner()->sort_order() - 1);
        }
    }
    // -1 and -2 mean "not numbered" and "being numbered" to the sort; keep clear of them.
    constexpr int kUnsorted = -1;
    constexpr int kMarked = -2;
    // A reader numbered 0 would give -1 here, which becomes -3.
    if (lowest == kUnsorted || lowest == kMarked) {
        lowest = kMarked - 1;
    }
    set_sort_order(lowest);
}

void ug_feedback_delay::on_plug_state_change(sample_time time, connector*, state_type state) {
    if (partner_) {
        partner_->queue_event(time + block_size(), ug_feedback_delay_out::kForwardStateEvent, state,
                              0, 0, true);
    }
    if (state == ST_RUN) {
        set_process_routine(&ug_feedback_delay::copy_to_partner);
    } else {
        // The count restarts with each such change, so the copying goes on long enough to fill the
        // partner's buffer with the settled input before the unit sleeps.
        reset_sleep_countdown();
        set_process_routine(&ug_feedback_delay::copy_to_partner_countdown);
    }
}

void ug_feedback_delay::copy_to_partner(int start_offset, int sample_count) {
    if (partner_samples_) {
        std::copy_n(input_samples_ + start_offset, sample_count, partner_samples_ + start_offset);
    }
}

void ug_feedback_delay::copy_to_partner_countdown(int start_offset, int sample_count) {
    copy_to_partner(start_offset, sample_count);
    count_down_static(sample_count);
}

// The output side passes on only the upstream calls and this side only the downstream ones, so the
// overrides of the pair do not call each other in circles.
void ug_feedback_delay::mark_downstream() {
    ug_base::mark_downstream();
    if (partner_) {
        partner_->mark_downstream();
    }
}

void ug_feedback_delay::propagate_voice_down(int voice_id) {
    ug_base::propagate_voice_down(voice_id);
    if (partner_) {
        partner_->propagate_voice_down(voice_id);
    }
}
