/*
 * Runs a text command on each rising trigger. Edges are only counted in check_trigger, whether
 * they come from an event or from the scan in process_block, and dispatch later hands the counted
 * runs to the runner. The command is fixed when the first block after open runs; a text that
 * differs from it later blocks all runs until the fixed text is back.
 */
#include "modules/control/logic/ug_system_command.h"

#include "engine/connector.h"
#include "engine/gate_hysteresis.h"
#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_system_command::create_instance() const {
    return std::make_unique<ug_system_command>();
}

void ug_system_command::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Trigger in", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK,
                      "Whenever this input exceeds 3.33 Volts, the DOS command is executed.", &in_);
    pins.emplace_back(&command_, "Command", DR_IN, DT_TEXT, "", "", 0u,
                      "The DOS command to execute.");
}

void ug_system_command::open() {
    runner_.start();
    // Opening again lifts the seal, so the next first block hands over the command as it then
    // stands.
    sealed_ = false;
    command_changed_ = false;
    pending_runs_ = 0;
    drops_reported_ = false;
    ug_generic_1_1::open();
}

void ug_system_command::seal_command() {
    if (sealed_) {
        return;
    }
    sealed_ = true;
    if (!runner_.set_command(command_)) {
        post_message(kTooLongMessage);
    }
}

void ug_system_command::on_plug_state_change(sample_time, connector* wire, state_type state) {
    wake();
    if (wire && wire->to == get_plug(kCommandPlug)) {
        // Before the first block has run, the values the project gives are still arriving.
        if (sealed_) {
            const bool changed = command_ != runner_.command();
            // Reported once on leaving the sealed text, not for each further edit. Going back to
            // the sealed text clears the flag, which allows runs and a new report.
            if (changed && !command_changed_) {
                post_message(kChangedMessage);
            }
            command_changed_ = changed;
        }
        return;
    }
    input_state_ = state;
    if (state == ST_RUN) {
        install_process_block();
        reset_sleep_countdown();
    } else {
        check_trigger();
    }
}

void ug_system_command::check_trigger() {
    if (!gate_hysteresis(get_plug(kTriggerPlug)->CurrentValue(), trigger_level_)) {
        return;
    }
    // Only the rise counts as a run. The fall passes through here too, since it is what makes the
    // next rise possible.
    if (trigger_level_) {
        // Started once this sample's events are all in, so a command arriving at the same
        // sample as the trigger is the one that runs.
        ++pending_runs_;
    }
    install_process_block();
    reset_sleep_countdown();
}

void ug_system_command::dispatch() {
    const uint32_t runs = pending_runs_;
    // Cleared before the early return, so triggers that arrive while the command is changed or
    // empty are discarded rather than run later.
    pending_runs_ = 0;
    if (command_changed_ || runner_.command().empty()) {
        return;
    }
    // An empty queue ends a spell of drops, so the next refused run is reported again.
    if (runner_.pending_count() == 0) {
        drops_reported_ = false;
    }
    bool dropped = false;
    for (uint32_t i = 0; i < runs; ++i) {
        // The request stands left of the || so that it is made for every run. If the second of 3
        // is refused, the third is still tried and dropped stays true.
        dropped = !runner_.request_run() || dropped;
    }
    if (dropped && !drops_reported_) {
        drops_reported_ = true;
        post_message(kDroppedMessage);
    }
}

void ug_system_command::process_block(int start_offset, int sample_count) {
    // Has to come before the first dispatch, which would otherwise find no command in the runner.
    seal_command();
    // These runs were counted by events before this block; the second dispatch below takes the
    // edges found by the scan.
    if (pending_runs_ != 0) {
        dispatch();
    }
    const float* in = in_;
    const sample_time block_start = CurrentBlockStart();
    const int end = start_offset + sample_count;
    int i = start_offset;
    while (i < end) {
        // Runs end only where the level rule switches; NaN samples never end one.
        if (trigger_level_) {
            while (i < end && !(in[i] < kGateLowThreshold)) {
                ++i;
            }
        } else {
            while (i < end && !(in[i] > kGateHighThreshold)) {
                ++i;
            }
        }
        if (i < end) {
            // check_trigger reads the input at the unit's clock, so the clock has to stand at
            // sample i for the level to switch and the scan to go on.
            set_clock(block_start + i);
            check_trigger();
        }
    }
    if (pending_runs_ != 0) {
        dispatch();
    }
    if (input_state_ != ST_RUN) {
        count_down_static(sample_count);
    }
}
