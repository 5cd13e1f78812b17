/*
 * Acts as the source end of the pair: the partner writes the "Audio Out" samples directly, and
 * this unit's own routine fills only "Delay Time Out". It can therefore sleep once that constant
 * is written, while audio still passes through its buffer. Stream states arrive as events from the
 * partner and go out on "Audio Out".
 */
#include "modules/signal/delays/ug_feedback_delay_out.h"

#include <algorithm>

#include "engine/ug_lookup_list.h"
#include "engine/uplug.h"
#include "modules/signal/delays/ug_feedback_delay.h"

namespace {

// Seconds to the voltage that reads as milliseconds: 1 ms = 1 V = 0.1.
constexpr double kMillisecondVoltsPerSecond = 100.0;

}  // namespace

ug_feedback_delay_out::ug_feedback_delay_out() {
    set_process_routine(&ug_feedback_delay_out::output_delay_time);
}

void ug_feedback_delay_out::handle_event(ug_event* event) {
    if (event->event_type != kForwardStateEvent) {
        ug_base::handle_event(event);
        return;
    }
    if (UPlug* out = get_plug(kAudioOutPlug)) {
        // The time stamp already includes the delay of one block that the partner added, and parm1
        // carries the state.
        out->TransmitState(event->time_stamp, static_cast<state_type>(event->parm1));
    }
}

std::unique_ptr<ug_base> ug_feedback_delay_out::create_instance() const {
    return std::make_unique<ug_feedback_delay_out>();
}

std::unique_ptr<ug_base> ug_feedback_delay_out::clone(CUGLookupList& lookup) {
    std::unique_ptr<ug_base> copy = ug_base::clone(lookup);
    auto* own_copy = static_cast<ug_feedback_delay_out*>(copy.get());
    if (partner_) {
        auto* partner_copy = dynamic_cast<ug_feedback_delay*>(lookup.Lookup(partner_));
        // The side copied first finds no copy of its partner yet and leaves the link to the other
        // side's clone, which sets both directions.
        if (partner_copy && partner_copy != partner_) {
            own_copy->partner_ = partner_copy;
            partner_copy->set_partner(own_copy);
        }
    }
    return copy;
}

void ug_feedback_delay_out::describe_plugs(std::vector<InterfaceObject>& pins) {
    // Takes up index 0, so that the two outputs get the indexes 1 and 2 they have on the input
    // side; attach_partner relies on this.
    pins.emplace_back(&placeholder_, "", DR_IN, DT_ENUM, "0", "", 0u, "");
    pins.emplace_back(nullptr, "Audio Out", DR_OUT, DT_AUDIO, "5", "", 0u, "", &output_samples_);
    pins.emplace_back(nullptr, "Delay Time Out", DR_OUT, DT_AUDIO, "5", "", 0u, "",
                      &delay_time_samples_);
}

void ug_feedback_delay_out::open() {
    set_process_routine(&ug_feedback_delay_out::output_delay_time);
    ug_base::open();
    if (UPlug* delay_time = get_plug(kDelayTimeOutPlug)) {
        // The value depends only on block size and sample rate, so it is announced as a single
        // change and not as a stream.
        delay_time->TransmitState(clock(), ST_ONE_OFF);
    }
}

float* ug_feedback_delay_out::audio_out_samples() const {
    const UPlug* out = get_plug(kAudioOutPlug);
    return out ? out->GetSamples() : nullptr;
}

void ug_feedback_delay_out::output_delay_time(int start_offset, int sample_count) {
    const double rate = sample_rate();
    const float value =
        rate > 0.0 ? static_cast<float>(block_size() / rate * kMillisecondVoltsPerSecond) : 0.0f;
    std::fill_n(delay_time_samples_ + start_offset, sample_count, value);
    count_down_static(sample_count);
}

// Carries the upstream pass across the gap between the units, since no wire joins them.
void ug_feedback_delay_out::mark_upstream() {
    ug_base::mark_upstream();
    if (partner_) {
        partner_->mark_upstream();
    }
}

void ug_feedback_delay_out::propagate_voice_up(int voice_id) {
    ug_base::propagate_voice_up(voice_id);
    if (partner_) {
        partner_->propagate_voice_up(voice_id);
    }
}
