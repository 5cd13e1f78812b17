// "Patch Select": the container's current program, sent as a MIDI program change on "MIDI Out"
// and spread to every unit of the container, whose panel controls then recall their values for
// it. A program change arriving on "MIDI In" selects the program too (the panel follows).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "modules/control/ug_midi_device.h"

class ug_patch_sel : public ug_midi_device {
public:
    static constexpr int kMidiOutPlug = 2;
    // The panel side set a new current program: send it.
    static constexpr int kNotifySendProgram = 5;

    ug_patch_sel();

    void on_ui_notify(int code, int value) override;
    std::unique_ptr<ug_base> create_instance() const override;
    void run_block(int sample_count) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_patch_sel"; }
    // A program change other than the current program selects and sends it.
    void on_midi_data(sample_time time, uint32_t message) override;

    // The panel side writes the container's program before it posts code 5 (and when the unit
    // is made); it reads the program back after a refresh the unit asked for.
    void set_current_program(int program) {
        current_program_.store(static_cast<uint16_t>(program), std::memory_order_relaxed);
    }
    int current_program() const { return current_program_.load(std::memory_order_relaxed); }

private:
    // Sends the current program on "MIDI Out" and to the container's units (open units only).
    void send_program();

    std::atomic<uint16_t> current_program_{0};
    midi_output out_;
};
