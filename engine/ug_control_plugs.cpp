/*
 * Turns audio inputs into slowly changing values that the GUI side can pick up. open() builds one
 * entry per audio input and queues the first check(); sub_process_average() then keeps each
 * entry's average current, and check() publishes those that moved and queues itself again. The GUI
 * side collects them through take_changed_values(), sharing only the two atomics as changing data.
 * Text and other non-audio inputs bypass the entries and go through on_plug_state_change().
 */
#include "engine/ug_control_plugs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/connector.h"
#include "engine/ug_module_link.h"
#include "engine/uplug.h"

namespace {

constexpr float kAveragingWeight = 1.0f / ug_control_plugs::kAveragingSamples;

}  // namespace

ug_control_plugs::ug_control_plugs() = default;

std::unique_ptr<ug_base> ug_control_plugs::create_instance() const {
    return std::make_unique<ug_control_plugs>();
}

void ug_control_plugs::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "hide this!", DR_OUT, DT_AUDIO, "0", "", IO_DYNAMIC | IO_RENAME, "");
}

void ug_control_plugs::setup_audio_plugs() {
    ug_base::setup_audio_plugs();
    for (auto& plug : plugs_) {
        // Audio plugs are left to the base call; the others need a holder here, since
        // on_plug_state_change() reads arriving text from it.
        if (plug->data_type() != DT_AUDIO) {
            plug->CreateBuffer();
        }
    }
}

void ug_control_plugs::open() {
    checks_per_second_ = kChecksPerSecond;
    ug_base::open();
    set_process_routine(&ug_control_plugs::sub_process_average);

    size_t audio_inputs = 0;
    for (int i = 1; i < plug_count(); ++i) {
        const UPlug* plug = get_plug(i);
        if (plug->direction() == DR_IN && plug->data_type() == DT_AUDIO) {
            ++audio_inputs;
        }
    }
    // Inputs are counted first because the atomics make an entry impossible to copy or move, so
    // the array cannot grow later.
    entries_ = std::make_unique<averaging_entry[]>(audio_inputs);
    entry_count_ = 0;
    for (int i = 1; i < plug_count(); ++i) {
        const UPlug* plug = get_plug(i);
        if (plug->direction() == DR_IN && plug->data_type() == DT_AUDIO) {
            averaging_entry& entry = entries_[entry_count_++];
            // The pointer is taken once, so the plug's buffer must stay in place while the unit
            // runs.
            entry.samples = plug->GetSamples();
            entry.plug_index = i;
        }
    }
    queue_function_call(clock() + samples_between_checks(), &ug_control_plugs::check);
}

int ug_control_plugs::samples_between_checks() const {
    // At 44100 Hz this gives 4410 samples. The lower bound of 1 keeps check() from queueing itself
    // for the same clock when the rate is below 10.
    return std::max(1, static_cast<int>(sample_rate()) / checks_per_second_);
}

void ug_control_plugs::sub_process_average(int start_offset, int sample_count) {
    for (size_t i = 0; i < entry_count_; ++i) {
        averaging_entry& entry = entries_[i];
        const float* samples = entry.samples + start_offset;
        float sum = 0.0f;
        for (int s = 0; s < sample_count; ++s) {
            sum += samples[s];
        }
        if (sample_count >= kAveragingSamples) {
            // A span this long outweighs the running average entirely: its mean is the answer
            // (the weighted formula below would give the old average a negative weight).
            entry.average = sum / static_cast<float>(sample_count);
        } else {
            // From an average of 0, 100 samples of 1.0 give (100 + 900 * 0) / 1000 = 0.1, and the
            // next 100 give 0.19.
            entry.average =
                (sum + static_cast<float>(kAveragingSamples - sample_count) * entry.average) *
                kAveragingWeight;
        }
    }
}

void ug_control_plugs::check() {
    bool any_changed = false;
    for (size_t i = 0; i < entry_count_; ++i) {
        averaging_entry& entry = entries_[i];
        const float reported = entry.reported.load(std::memory_order_relaxed);
        // The comparison is with the last reported value, not the last check, so slow drift adds
        // up: steps of 0.000004 are reported at the third check.
        if (std::fabs(entry.average - reported) >= kReportThreshold) {
            entry.reported.store(entry.average, std::memory_order_relaxed);
            // Stored after the value with release order, so a reader that sees the mark also sees
            // that value or a newer one.
            entry.changed.store(true, std::memory_order_release);
            any_changed = true;
        }
    }
    if (any_changed) {
        request_gui_refresh();
    }
    queue_function_call(clock() + samples_between_checks(), &ug_control_plugs::check);
}

void ug_control_plugs::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    UPlug* input = wire ? wire->to : nullptr;
    if (!input || input->data_type() == DT_AUDIO) {
        ug_base::on_plug_state_change(time, wire, state);
        return;
    }
    if (input->data_type() == DT_TEXT && input->holder()) {
        // The holder is a std::string only for DT_TEXT, hence the type test before the cast. A
        // module without this interface gets no text, but the refresh below is still requested.
        if (auto* target = dynamic_cast<control_plugs_text_target*>(module())) {
            target->PostText(index_of_plug(input),
                             *static_cast<const std::string*>(input->holder()));
        }
    }
    request_gui_refresh();
    ug_base::on_plug_state_change(time, wire, state);
}
