/*
 * Watches the signals of one voice and asks its note source for suspension once the voice is
 * released and its inputs have stopped. State changes arrive as events; update_streaming_state
 * reduces the input states to running or stopped and restarts a countdown of one block. run_block
 * makes the request when the countdown has run out and the release is old enough.
 */
#include "modules/control/ug_voice_monitor.h"

#include "engine/base_input_array.h"
#include "engine/connector.h"
#include "engine/ug_notesource.h"
#include "engine/uplug.h"
#include "engine/voice.h"
#include "engine/voice_list.h"

std::atomic<bool> ug_voice_monitor::suspension_disabled_{false};

ug_voice_monitor::ug_voice_monitor() {
    // Already numbered, so the sort pass leaves it at the end of every chain.
    set_sort_order(0);
}

ug_voice_monitor::~ug_voice_monitor() = default;

void ug_voice_monitor::set_suspension_disabled(bool disabled) {
    suspension_disabled_.store(disabled, std::memory_order_relaxed);
}

bool ug_voice_monitor::suspension_disabled() {
    return suspension_disabled_.load(std::memory_order_relaxed);
}

std::unique_ptr<ug_base> ug_voice_monitor::create_instance() const {
    return std::make_unique<ug_voice_monitor>();
}

std::unique_ptr<ug_base> ug_voice_monitor::clone(CUGLookupList& lookup) {
    std::unique_ptr<ug_base> copy = ug_adder::clone(lookup);
    if (auto* monitor = dynamic_cast<ug_voice_monitor*>(copy.get())) {
        const auto* voices = dynamic_cast<const VoiceList*>(container());
        // The copy watches whichever voice is newest at this moment, so a voice must be in the
        // list before its units are cloned. Without a voice list it stays null and run_block
        // requests nothing.
        monitor->voice_ = voices ? voices->newest_voice() : nullptr;
    }
    return copy;
}

void ug_voice_monitor::open() {
    ug_adder::open();
    set_process_routine(&ug_voice_monitor::sub_process_nothing);
    // Counts as running until the first check, so a new voice is not reported before its inputs
    // have been looked at.
    streaming_ = ST_RUN;
    queue_function_call(clock() + kFirstCheckSamples, &ug_voice_monitor::update_streaming_state);
}

void ug_voice_monitor::sub_process_nothing(int, int) {}

void ug_voice_monitor::update_streaming_state() {
    countdown_ = block_size();
    if (suspension_disabled()) {
        return;
    }
    streaming_ = ST_STOP;
    const BaseInputArray* inputs = get_plug(kInPlug) ? get_plug(kInPlug)->input_array() : nullptr;
    if (!inputs) {
        return;
    }
    for (int i = inputs->InputCount() - 1; i >= 0; --i) {
        if (inputs->GetState(i) == ST_RUN) {
            streaming_ = ST_RUN;
            return;
        }
    }
}

void ug_voice_monitor::handle_event(ug_event* event) {
    if (event->event_type != UET_STAT_CHANGE) {
        ug_adder::handle_event(event);
        return;
    }
    const auto* wire = reinterpret_cast<const connector*>(event->parm3);
    BaseInputArray* inputs = get_plug(kInPlug) ? get_plug(kInPlug)->input_array() : nullptr;
    if (wire && wire->from && inputs) {
        // The state is read from the sending plug as it stands now and stored before the inputs
        // are summed up.
        inputs->SetState(wire, wire->from->state());
    }
    update_streaming_state();
}

void ug_voice_monitor::run_block(int sample_count) {
    ug_adder::run_block(sample_count);
    if (streaming_ != ST_STOP) {
        return;
    }
    if (countdown_ >= 0) {
        countdown_ -= sample_count;  // once below zero only its sign matters
    }
    // A held note is never reported, however long it has been static.
    if (!voice_ || voice_->is_held() || voice_->is_suspended()) {
        return;
    }
    // The release must lie more than the margin in the past.
    if (voice_->release_time() >= clock() - kReleaseMarginSamples) {
        return;
    }
    // With blocks of 64 the countdown goes from 64 to 0 to -64, so the request comes after the
    // second block.
    if (countdown_ >= 0) {
        return;
    }
    if (ug_notesource* source = voice_->note_source()) {
        source->queue_event(clock(), UET_SUSPEND, 0, 0, reinterpret_cast<intptr_t>(voice_), true);
    }
}
