// The unit of a container module: holds the units of the modules inside it, grouped in voices.
// When the engine is built it dissolves its own boundary (units inside and outside are wired
// directly), finds the units that lie between its note source and the points where signals must
// stay separate per note, copies those into one voice per note it can play, and inserts the
// units that join voices again: float adders (and MIDI adders) in front of shared units and a
// voice monitor per voice. Deleting the root container's unit deletes the whole engine.
//
// Building, on the root container's unit, after every unit was created, wired and adopted:
//   connect_io_plugs(); compute_sort_order(); CreateVoices();   (or BuildEngine())
// then VlAudioMaster::Start(root). The engine inserts units through the audio master's unit
// factory ("Float Adder", "MIDI Adder2", "VoiceMonitor"); without one it inserts none.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/midi_automation.h"
#include "engine/ug_base.h"
#include "engine/ug_container_link.h"
#include "engine/ug_control.h"
#include "engine/voice_list.h"

class ug_notesource;

class ug_container : public VoiceList,
                     public ug_base,
                     public ug_container_link,
                     public ug_control_registry {
public:
    // Pin positions (the "Spare" pin 0 is auto-duplicated, so plug numbers differ).
    static constexpr int kPolyphonyPin = 1;
    static constexpr int kMidiAutomationPin = 2;
    static constexpr int kDefaultPolyphony = 6;

    ug_container();
    ~ug_container() override;

    std::unique_ptr<ug_base> create_instance() const override;
    // The copy holds copies of this container's polyphonic units (in the same lookup list).
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    // A container copied into a voice stops and starts with it, with its polyphonic units.
    void suspend() override;
    void resume() override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Activates the container unit, then opens every voice.
    void open() override;
    // Closes every open voice, last first, then the container unit.
    void close() override;
    // The copy's own plugs carry no wires once the boundary is dissolved; its inner copies are
    // wired like the units they were copied from.
    void clone_connections(ug_base* copied, CUGLookupList& lookup) override;
    std::string_view unit_class_name() const override { return "ug_container"; }

    // --- ug_container_link ---
    ug_base* create_adder(int data_type) override;
    ug_base* find_or_create_io_module() override;
    Voice* voice_of(int voice_id) override;

    // --- ug_control_registry (audio thread, and while the engine is built) ---
    void register_control(ug_control* control) override;
    void reregister_control(ug_control* control) override;
    // With "MIDI Automation" on and a "MIDI Automator Output" present, the control's value goes
    // out as controller messages.
    void on_control_changed(sample_time time, ug_control* control) override;
    // The "MIDI Automator": with "MIDI Automation" on, the controls filed under the controller
    // index take the value (0..1).
    void dispatch_controller(sample_time time, int index, int rpn, int nrpn, float value);
    const midi_controller_lists& controller_lists() const { return controller_lists_; }

    // --- building ---
    // The unit joins the newest voice; its container and parent become this one (and its
    // audio master this one's when it has none).
    ug_base* adopt_unit(std::unique_ptr<ug_base> unit);
    // Builders and tests: a boundary plug of this container (DR_IN or DR_OUT) paired with a new
    // plug of its IO module, which faces the inside. Returns {container plug, IO module plug}.
    std::pair<UPlug*, UPlug*> add_boundary_plug(int direction, int data_type);
    // The "Polyphony" setting (clamped to 1..200), read when the engine is built.
    void set_polyphony_setting(int polyphony);
    int polyphony_setting() const { return polyphony_setting_; }
    // The plug that holds the "Polyphony" setting (its position depends on how many boundary
    // plugs come before it); none before the plugs are made.
    UPlug* polyphony_plug() const;
    bool midi_automation() const { return midi_automation_; }

    // Inner containers first: polyphony analysis of voice 0 (and drum voices), then the
    // boundary is dissolved.
    void connect_io_plugs();
    // Numbers every unit of every voice, inner containers' units before the container unit.
    // Throws VlException on a feedback path.
    void compute_sort_order();
    // Sorts each voice by sort order (inner containers make their voices as they are placed),
    // then copies voice 0 up to the polyphony when its note source allocates voices.
    void CreateVoices();
    // The three steps above.
    void BuildEngine();

    // Every unit of every voice, inner containers' units (recursively) before each container.
    void collect_units(std::vector<ug_base*>& units) const;

    // Set by the "MIDI Automator" module when it connects its units; none by default. The
    // output unit sends controller messages when it is a midi_controller_sender.
    void set_midi_automator(ug_base* automator, ug_base* automator_output);
    void set_midi_automation(bool on) { midi_automation_ = on; }
    ug_base* midi_automator() const { return midi_automator_; }
    ug_base* midi_automator_output() const { return midi_automator_output_; }

private:
    void read_polyphony_setting();
    void analyse_polyphony();
    void make_drum_voices();
    void insert_adders(ug_base* unit);
    void insert_voice_monitor(Voice* voice, const std::vector<ug_base*>& units);
    void dissolve_boundary();
    Voice* copy_voice_zero();
    ug_base* adopt_into(Voice* voice, std::unique_ptr<ug_base> unit);
    // A unit of a type the engine inserts, from the audio master's factory, with its plugs.
    std::unique_ptr<ug_base> create_inserted_unit(std::string_view type_name);
    // Voice 0's units and, through inner containers without a note source, theirs.
    void collect_voice_zero_units(std::vector<ug_base*>& units) const;
    // Marks inner containers polyphonic when they hold polyphonic units; answers whether this
    // container holds any.
    bool mark_inner_containers_polyphonic();

    int16_t polyphony_setting_ = kDefaultPolyphony;
    bool midi_automation_ = false;
    ug_base* midi_automator_ = nullptr;
    ug_base* midi_automator_output_ = nullptr;
    midi_controller_sender* controller_sender_ = nullptr;
    // Emptied first when the container goes, before its voices delete the controls.
    midi_controller_lists controller_lists_;
};
