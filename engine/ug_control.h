// Engine side of every module with a panel control: recalls the value stored for a program,
// takes panel values through GUI notifications, takes MIDI controller values filed under its
// controller id by its container, and reports its moves to the container so they can go out
// as controller messages. Subclasses (sliders, list entries, envelopes...) hold the value; this
// base holds the automation settings and the routing.
// Audio thread, except where an operation says otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi_automation.h"
#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_control;

// What a control needs of the container that holds it. The container unit implements it (and
// usually keeps a midi_controller_lists); a control finds it as its container link or as its
// parent unit.
class ug_control_registry {
public:
    virtual ~ug_control_registry() = default;
    // Files the control under its controller id (nothing for none).
    virtual void register_control(ug_control* control) = 0;
    // Takes the control out of the list that holds it and files it again.
    virtual void reregister_control(ug_control* control) = 0;
    // The control changed from the panel or by a program change: with "MIDI Automation" on
    // and a "MIDI Automator Output" present, its value goes out as controller messages.
    virtual void on_control_changed(sample_time time, ug_control* control) = 0;
};

class ug_control : public ug_base {
public:
    // Plug positions.
    static constexpr int kChannelPlug = 0;
    static constexpr int kMidiInPlug = 1;
    static constexpr int kMidiOutPlug = 2;
    static constexpr int kControllerIdPlug = 3;
    static constexpr int kIgnoreProgramChangePlug = 4;
    static constexpr int kNrpnPlug = 5;
    static constexpr int kPlugCount = 6;

    // Notification codes from the panel side.
    static constexpr int kNotifyRecallAndReport = 1;  // take the current program's value, report it
    static constexpr int kNotifyRecall = 2;           // take it without reporting

    // Controller id -1, NRPN 0, program changes not ignored, idle routine.
    ug_control();
    // Takes itself out of its container's controller list.
    ~ug_control() override;

    // Wakes first; codes 1 and 2 recall the current program's value (1 also reports it).
    void on_ui_notify(int code, int value) override;
    // UET_PROG_CHANGE -> on_program_change(-1, program); UET_MIDI_CONTROLLER -> set_normalised.
    void handle_event(ug_event* event) override;
    // A new "MIDI Controller ID" files the control again.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    // The six automation plugs; subclasses append theirs after calling this.
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Base open, then files the control in its container.
    void open() override;
    // Unless "Ignore Program Change" is set: recalls the program's value and reports it.
    void on_program_change(int channel, int program) override;
    std::string_view unit_class_name() const override { return "ug_control"; }

    // --- operations of their own, in slot order ---
    // The "MIDI Controller ID": -1 none, 0-127, 99 NRPN, 101 RPN. A stored value outside the
    // controller list (-1..127) counts as none.
    virtual int get_controller_id() const;
    // The "MIDI NRPN" number used with ids 99 and 101, within 0..16255.
    virtual int get_nrpn() const;
    // Takes the value stored for a program (-1: the current one); report: tell the document
    // side. Nothing here.
    virtual void on_patch_change(int program, bool report);
    // A value 0..1 from a MIDI controller or the host; true when the value changed.
    virtual bool set_normalised(float value);
    // The current value as text (read by the document side when it refreshes); "" here.
    virtual std::string get_value_text() const;
    // The current value as 0..1 (what goes out as controller messages); 0 here.
    virtual float get_normalised() const;

    bool ignores_program_change() const { return ignore_program_change_; }
    // The container that files this control; none outside a container that keeps the lists.
    ug_control_registry* registry() const;
    // Where the control is filed (list index -1: nowhere).
    const controller_list_link& list_link() const { return list_link_; }

protected:
    // Tells the container that the control changed at the unit's clock.
    void report_change();

private:
    friend class midi_controller_lists;

    int16_t controller_id_ = -1;
    int16_t nrpn_ = 0;
    bool ignore_program_change_ = false;

    // Holders of the hidden plugs 0-2, which only place the control in the processing order
    // (after the automator, before the automator output); nothing reads them.
    int16_t unused_channel_ = 0;
    midi_input unused_midi_in_;

    controller_list_link list_link_;
};
