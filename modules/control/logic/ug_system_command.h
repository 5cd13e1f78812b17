// "OS Command": starts the command of its "Command" input each time "Trigger in" rises above
// 3.333 V (after having fallen below 1.667 V): once per rising edge, however close the edges
// come. The process is started by a worker thread (see command_runner), never on the audio
// thread, and nobody waits for it. Runs beyond what may wait for the worker are dropped, and
// the user is told once each time that begins.
//
// Only the command the project gives when the engine starts is ever run. A text that reaches
// "Command" later (a host chunk or preset, automation, a panel edit) is host data: it is refused
// with a message, and triggers run nothing until the text is the project's own again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modules/control/logic/command_runner.h"
#include "modules/signal/ug_generic_1_1.h"

class ug_system_command : public ug_generic_1_1 {
public:
    static constexpr int kTriggerPlug = 0;
    static constexpr int kCommandPlug = 1;
    static constexpr std::string_view kChangedMessage =
        "The command was changed after the engine started; only the project's own command is run";
    static constexpr std::string_view kTooLongMessage = "The command is too long to run";
    static constexpr std::string_view kDroppedMessage =
        "The trigger rises faster than the command can be started; some runs are left out";

    std::unique_ptr<ug_base> create_instance() const override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Starts the runner's worker, then the frame's open.
    void open() override;
    void process_block(int start_offset, int sample_count) override;
    std::string_view unit_class_name() const override { return "ug_system_command"; }

    uint8_t trigger_level() const { return trigger_level_; }
    bool command_refused() const { return command_changed_; }
    const command_runner& runner() const { return runner_; }

private:
    void check_trigger();
    // After the project's values have arrived: the command becomes fixed.
    void seal_command();
    void dispatch();

    uint8_t trigger_level_ = 0;
    state_type input_state_ = ST_STOP;
    std::string command_;
    bool sealed_ = false;
    bool command_changed_ = false;
    // Rising edges of this block not yet handed to the runner.
    uint32_t pending_runs_ = 0;
    // Drops have been reported and the runner has not caught up since.
    bool drops_reported_ = false;
    command_runner runner_;
};
