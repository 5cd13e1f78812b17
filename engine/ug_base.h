// Base class of every engine unit. A unit owns its plugs, queues timed events, runs its current
// process routine over the spans between those events, announces its outputs' stream states
// to the units it feeds, sleeps when nothing it computes can change and can be copied per voice.
//
// Writing a unit:
//   - describe_plugs appends one InterfaceObject per pin, in pin order;
//   - create_instance returns a new unit of the same class;
//   - pick a process routine with set_process_routine(&my_unit::sub_process_xyz) whenever the
//     inputs' states change (on_plug_state_change), never by testing flags in the sample loop;
//   - a routine takes (start offset into the block buffers, sample count);
//   - a unit whose inputs are static computes once, writes that value and calls
//     count_down_static(count): after one more engine block it switches to process_idle.
// Everything runs on the audio thread (or on the building thread before the engine runs),
// except post_ui_notify (GUI thread).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_processor.h"
#include "engine/interface_object.h"
#include "engine/plug_types.h"
#include "engine/ug_container_link.h"
#include "engine/ug_module_link.h"
#include "engine/unit_flags.h"
#include "engine/voice_lanes.h"

class UPlug;
class VlAudioMaster;
class CUGLookupList;
class Voice;
class midi_input;
class ULookup;
class ULookup_Integer;
struct connector;

class ug_base : public EventProcessor {
public:
    using process_routine = void (ug_base::*)(int start_offset, int sample_count);

    ug_base();
    // Deletes every plug with its wires, then the pending events.
    ~ug_base() override;

    // --- virtual operations, in slot order ---
    // Code 1 announces ST_ONE_OFF from every plug whose value the GUI side set; others: nothing.
    void on_ui_notify(int code, int value) override;
    // UET_STAT_CHANGE, UET_RUN_FUNCTION and UET_UI_NOTIFY; other types: nothing.
    void handle_event(ug_event* event) override;
    // A new, unwired unit of the same class.
    virtual std::unique_ptr<ug_base> create_instance() const = 0;
    // A per-voice copy linked into this unit's clone list; the caller adopts it.
    virtual std::unique_ptr<ug_base> clone(CUGLookupList& lookup);
    // Back into the active list when sleeping.
    virtual void wake();
    // Out of the active list while its voice is released (not with UGF_NEVER_SUSPEND).
    virtual void suspend();
    virtual void resume();
    // Runs the process routine between the due events of the next sample_count samples.
    virtual void run_block(int sample_count);
    // A source plug announced a state on one of this unit's input wires.
    virtual void queue_state_change(sample_time time, connector* wire, state_type state);
    // Modules choose their process routine here.
    virtual void on_plug_state_change(sample_time time, connector* wire, state_type state);
    virtual void describe_plugs(std::vector<InterfaceObject>& pins);
    // Resets the countdown, enters the active list, binds sample pointers, pulls each input's
    // value and state, sets UGF_OPEN. Module units call it first in their own open.
    virtual void open();
    virtual void close();
    // True when an input is both reached from a note source and a polyphonic input.
    virtual bool wants_polyphony() const;
    virtual void mark_downstream();
    virtual void mark_upstream();
    virtual void propagate_voice_down(int voice_id);
    virtual void propagate_voice_up(int voice_id);
    // Counts audio plugs and lets every audio plug make its buffer.
    virtual void setup_audio_plugs();
    // Called on a copy: wires it like the unit it was copied from.
    virtual void clone_connections(ug_base* copied, CUGLookupList& lookup);
    virtual void on_program_change(int channel, int program);
    // True when no event is pending.
    virtual bool can_sleep() const;
    // After resume, when the voice was resumed for a note that starts at note_time (at or after
    // the unit's clock): units whose state must not depend on where the engine blocks fell take
    // the note's start from here. Nothing by default.
    virtual void on_resumed_for_note(sample_time note_time);
    // Class name for messages about units without a document module.
    virtual std::string_view unit_class_name() const { return "ug_base"; }

    // --- building ---
    // Plugs from the pin descriptors and the document module's plugs; links the module.
    void setup_plugs(ug_module_link* module, VlAudioMaster* master);
    // Why the module's plugs cannot become this unit's plugs, or an empty text when they can.
    // Each fixed pin (neither auto-duplicating nor dynamic) needs exactly one plug of its own
    // direction and data type, in pin order: the unit binds its members and sample blocks to
    // those plugs by position, so a damaged project that misses one, repeats one or names a
    // pin the unit lacks must not reach the engine.
    std::string plug_record_mismatch(const ug_module_link& module);
    // Plugs for a unit without a document module (inserted units, tests): one per pin
    // descriptor that neither auto-duplicates nor is dynamic. Then setup_audio_plugs.
    void create_plugs_from_pins();
    UPlug* add_plug(std::unique_ptr<UPlug> plug);
    UPlug* find_plug_by_name(std::string_view name);
    void apply_document_plug_values();
    // Wires two plugs (forward links followed); a second wire into a single input goes
    // through an adder from the container. None when the wire cannot be made.
    static connector* connect_plugs(UPlug* from, UPlug* to);
    UPlug* get_plug(int index) const;
    int plug_count() const { return static_cast<int>(plugs_.size()); }
    int index_of_plug(const UPlug* plug) const;
    void delete_plugs();

    // --- running ---
    // Wakes first (when asked and not suspended), then queues.
    void add_event(ug_event* event, bool wake_unit);
    // Convenience: a new event from the pool, queued with add_event.
    void queue_event(sample_time time, int32_t type, intptr_t parm1 = 0, intptr_t parm2 = 0,
                     intptr_t parm3 = 0, bool wake_unit = true);
    void queue_program_change(sample_time time, int program);
    // Calls operation on this unit at that time (UET_RUN_FUNCTION).
    template <class Unit>
    void queue_function_call(sample_time time, void (Unit::*operation)()) {
        queue_call(time, static_cast<void (ug_base::*)()>(operation));
    }
    // Turns every waiting message of the reader into a UET_MIDI event (parm1 message,
    // parm2 tag): channel -1 takes all; system messages pass every channel filter.
    void queue_midi(midi_input& reader, int channel, int tag);
    void sleep();
    // The routine of a unit whose outputs hold their last values: leaves the active list.
    void process_idle(int start_offset, int sample_count);
    void reset_sleep_countdown();
    Voice* voice() const;
    ug_base* primary_unit();
    ug_base* first_downstream_module_unit();
    std::string get_name() const;
    // The unit's own work is over for this run (a problem it reported makes going on useless):
    // its pending and future events are dropped, nothing wakes it again, and from the next piece
    // on the audio master runs run_ended instead of run_block. The rest of the patch plays on.
    void end_work();
    bool work_ended() const { return has_flag(UGF_WORK_ENDED); }
    // Silences the audio outputs once, tells the units they feed, and leaves the active list.
    void run_ended();
    // Shows "name : text" to the user through the audio master (queued, never shown here).
    void post_message(std::string_view text);
    bool get_lookup_table(std::string_view name, ULookup*& table, int key);
    bool get_lookup_table_int(std::string_view name, ULookup_Integer*& table, int key);

    // --- GUI side ---
    // GUI thread: reaches on_ui_notify as UET_UI_NOTIFY at the start of the next host block.
    void post_ui_notify(int code, int value);
    // Audio thread: asks the document module for a refresh on the GUI side.
    void request_gui_refresh();

    // --- processing order (sort_order.cpp) ---
    int sort_depth(std::vector<ug_base*>& visited);
    void check_feedback(std::deque<ug_base*>& work);
    int assign_sort_order(std::deque<ug_base*>& work);
    // The end of the chain that starts here (outputs last to first, first unsorted far unit).
    ug_base* find_chain_end();

    // --- state ---
    int voice_id() const { return voice_id_; }
    void set_voice_id(int id) { voice_id_ = id; }
    int sort_order() const { return sort_order_; }
    void set_sort_order(int order) { sort_order_ = order; }
    bool is_sleeping() const { return sleeping_; }
    bool is_suspended() const { return has_flag(UGF_SUSPENDED); }
    bool is_open() const { return has_flag(UGF_OPEN); }
    bool is_polyphonic() const { return has_flag(UGF_POLYPHONIC); }
    void set_polyphonic(bool on) { set_flag(UGF_POLYPHONIC, on); }
    bool in_active_list() const { return in_active_list_; }
    int sleep_countdown() const { return sleep_countdown_; }
    int audio_input_count() const { return audio_inputs_; }
    int audio_output_count() const { return audio_outputs_; }
    ug_container_link* container() const { return container_; }
    void set_container(ug_container_link* container) { container_ = container; }
    ug_base* parent() const { return parent_; }
    void set_parent(ug_base* parent) { parent_ = parent; }
    ug_module_link* module() const { return module_; }
    void set_module(ug_module_link* module) { module_ = module; }
    ug_base* next_clone() const { return next_clone_; }
    ug_base* active_next() const { return next_; }
    // Engine block size and sample rate of this unit's engine.
    int block_size() const;
    double sample_rate() const;
    process_routine current_process_routine() const { return process_routine_; }
    // The side-by-side form of the current routine; none when it has none.
    const lane_routine* current_lane_routine() const { return lane_routine_; }

protected:
    template <class Unit>
    void set_process_routine(void (Unit::*routine)(int, int)) {
        process_routine_ = static_cast<process_routine>(routine);
        lane_routine_ = nullptr;
    }
    // A routine with a side-by-side form (see engine/voice_lanes.h): voices in it may run
    // together.
    template <class Unit>
    void set_process_routine(void (Unit::*routine)(int, int), const lane_routine& lanes) {
        process_routine_ = static_cast<process_routine>(routine);
        lane_routine_ = &lanes;
    }
    // For a static routine: counts the samples of the one more engine block; when it has run
    // out the routine becomes process_idle.
    void count_down_static(int sample_count);
    // The routine a unit starts with: does nothing.
    void process_nothing(int start_offset, int sample_count);

    std::vector<std::unique_ptr<UPlug>> plugs_;

private:
    friend class VlAudioMaster;

    // run_block from the unit's clock, which is start_offset samples into the engine block.
    void run_span(int start_offset, int sample_count);

    void queue_call(sample_time time, void (ug_base::*operation)());
    void copy_source_value(UPlug* input, const UPlug* source);

    int voice_id_ = -1;
    ug_container_link* container_ = nullptr;
    ug_base* parent_ = nullptr;
    process_routine process_routine_ = &ug_base::process_nothing;
    const lane_routine* lane_routine_ = nullptr;
    int sort_order_ = -1;
    ug_base* prev_ = nullptr;
    ug_base* next_ = nullptr;
    bool in_active_list_ = false;
    // End of the last piece the audio master ran this unit for, so no unit runs a piece twice.
    sample_time ran_until_ = -1;
    ug_base* next_clone_ = nullptr;
    int sleep_countdown_ = 0;
    bool sleeping_ = false;
    int audio_inputs_ = 0;
    int audio_outputs_ = 0;
    ug_module_link* module_ = nullptr;
};
