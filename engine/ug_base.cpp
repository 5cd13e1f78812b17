/*
 * Holds a unit's plugs, wires and clock and runs the unit in spans between its events. Plugs are
 * made from the described pins or the document's plugs, connect_plugs wires them, and open sends
 * every wired input its source's state and value. From then on run_span calls the current process
 * routine up to each event's time and handle_event applies the event. Sleeping and suspended are
 * separate states: either takes the unit off the master's list, and resume uses the first to
 * decide whether the unit goes back on it.
 */
#include "engine/ug_base.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base_input_array.h"
#include "engine/connector.h"
#include "engine/event_pool.h"
#include "engine/lookup_table_source.h"
#include "engine/midi_ring.h"
#include "engine/ug_container_link.h"
#include "engine/ug_lookup_list.h"
#include "engine/ug_module_link.h"
#include "engine/uparameter.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"
#include "engine/vl_audio_master.h"
#include "platform/message_sink.h"
#include "platform/text_number.h"

namespace {

constexpr int kTransmitPendingValues = 1;  // notification code: announce values set on the GUI side
constexpr uint8_t kSystemStatus = 0xF0;
constexpr uint32_t kStatusMask = 0xFF;
constexpr uint32_t kChannelMask = 0x0F;

// The value an output holds, as the event that announces it carries it.
intptr_t snapshot_of(const UPlug* source) {
    const void* holder = source->holder();
    if (!holder) {
        return 0;
    }
    switch (source->data_type()) {
        case DT_ENUM:
            return *static_cast<const int16_t*>(holder);
        case DT_BOOL:
            return *static_cast<const bool*>(holder) ? 1 : 0;
        case DT_FLOAT:
            // The float travels as its bit pattern, so 1.0f becomes 0x3F800000, and handle_event
            // casts it back without rounding.
            return std::bit_cast<uint32_t>(*static_cast<const float*>(holder));
        // Only an address travels here, not a copy of the text; handle_event reads the text from
        // the source when the event comes due.
        case DT_TEXT:
            return reinterpret_cast<intptr_t>(holder);
        default:
            return 0;
    }
}

}  // namespace

ug_base::ug_base() = default;

ug_base::~ug_base() {
    // The master must let go of the unit before its plugs are destroyed.
    if (in_active_list_ && audio_master_) {
        audio_master_->RemoveUnit(this);
    }
    delete_plugs();
}

// --- virtual operations ---

void ug_base::on_ui_notify(int code, int) {
    if (code != kTransmitPendingValues) {
        return;
    }
    bool retry = false;
    for (auto& plug : plugs_) {
        if (!plug->one_off_pending()) {
            continue;
        }
        // On a failed take the plug keeps its pending flag, which is how the repeated notification
        // finds it again.
        if (!plug->TakePendingValue()) {
            retry = true;
            continue;
        }
        plug->set_one_off_pending(false);
        plug->TransmitState(clock_, ST_ONE_OFF);
    }
    // One event is enough for all plugs that failed, since the handler walks the whole list again.
    if (retry) {
        // The GUI side was writing a value just then: take it one sample later.
        queue_event(clock_ + 1, UET_UI_NOTIFY, kTransmitPendingValues, 0);
    }
}

void ug_base::handle_event(ug_event* event) {
    switch (event->event_type) {
        case UET_STAT_CHANGE: {
            auto* wire = reinterpret_cast<connector*>(event->parm3);
            const auto state = static_cast<state_type>(event->parm1);
            UPlug* input = wire->to;
            // The state and the value are stored before on_plug_state_change runs, so an override
            // already reads the new ones from the input.
            input->set_state(state);
            void* holder = input->holder();
            if (holder) {
                switch (input->data_type()) {
                    case DT_ENUM:
                        *static_cast<int16_t*>(holder) =
                            static_cast<int16_t>(static_cast<uint16_t>(event->parm2 & 0xFFFF));
                        break;
                    case DT_BOOL:
                        *static_cast<bool*>(holder) = event->parm2 != 0;
                        break;
                    case DT_FLOAT:
                        *static_cast<float*>(holder) =
                            std::bit_cast<float>(static_cast<uint32_t>(event->parm2));
                        break;
                    // These two types ignore parm2 and take what the source holds now, which may
                    // be newer than the value at the time of the announcement.
                    case DT_TEXT:
                    case DT_DOUBLE:
                        copy_source_value(input, wire->from);
                        break;
                    default:
                        break;
                }
            }
            on_plug_state_change(event->time_stamp, wire, state);
            // The input shows ST_ONE_OFF only during the callback above; a single change leaves
            // the stream static afterwards.
            if (state == ST_ONE_OFF) {
                input->set_state(ST_STOP);
            }
            break;
        }
        case UET_RUN_FUNCTION:
            if (event->call.unit && event->call.operation) {
                (event->call.unit->*event->call.operation)();
            }
            // queue_call pointed parm3 into the event itself; it is cleared before the event is
            // freed.
            event->parm3 = 0;
            break;
        case UET_UI_NOTIFY:
            on_ui_notify(static_cast<int>(event->parm1), static_cast<int>(event->parm2));
            break;
        default:
            break;
    }
}

std::unique_ptr<ug_base> ug_base::clone(CUGLookupList&) {
    std::unique_ptr<ug_base> copy = create_instance();
    // The copy is linked in directly behind this unit: a chain A, B becomes A, C, B when A makes
    // the copy C.
    copy->next_clone_ = next_clone_;
    next_clone_ = copy.get();
    copy->module_ = module_;
    copy->sort_order_ = sort_order_;
    copy->container_ = container_;
    copy->parent_ = parent_;
    copy->set_audio_master(audio_master_);
    copy->clock_ = clock_;

    std::vector<InterfaceObject> pins;
    copy->describe_plugs(pins);
    // Plugs of fixed pins are built from the copy's own description, so that they are bound to the
    // copy; the loop below adds the remaining ones, such as auto-duplicated plugs, from this
    // unit's plugs. Both units then have the same plug at the same index, which clone_connections
    // relies on.
    for (const InterfaceObject& pin : pins) {
        if (!pin.HasFlag(IO_AUTODUPLICATE | IO_DYNAMIC)) {
            copy->add_plug(std::make_unique<UPlug>(copy.get(), pin));
        }
    }
    for (int i = copy->plug_count(); i < plug_count(); ++i) {
        copy->add_plug(std::make_unique<UPlug>(copy.get(), *plugs_[static_cast<size_t>(i)]));
    }
    copy->setup_audio_plugs();
    // The copy starts neither suspended nor open, whatever state this unit is in, and needs its
    // own call of open.
    copy->flags_ = (flags_ & ~(UGF_SUSPENDED | UGF_OPEN)) | UGF_CLONE;
    return copy;
}

void ug_base::wake() {
    // A unit that has ended its work is not woken again, even when a wire still delivers to it.
    if (sleeping_ && audio_master_ && !work_ended()) {
        audio_master_->WakeUnit(this);
        sleeping_ = false;
    }
}

void ug_base::suspend() {
    if (has_flag(UGF_NEVER_SUSPEND)) {
        return;
    }
    if (audio_master_) {
        audio_master_->RemoveUnit(this);
    }
    // sleeping_ stays as it was, so that resume can tell a unit that was running from one that was
    // asleep.
    set_flag(UGF_SUSPENDED, true);
}

void ug_base::resume() {
    if (!is_suspended()) {
        return;
    }
    // run_span did not move clock_ while the unit was off the list, so the clock has to catch up
    // before the unit runs again.
    SyncToMasterClock();
    set_flag(UGF_SUSPENDED, false);
    // A unit that was awake goes straight back on the list; a sleeping one returns only when
    // events gathered during the suspension.
    if (!sleeping_) {
        if (audio_master_) {
            audio_master_->ActivateUnit(this);
        }
    } else if (events_pending()) {
        wake();
    }
    // A static countdown that was cut short covers a whole block again; one that had finished
    // stays finished.
    if (sleep_countdown_ > 0) {
        reset_sleep_countdown();
    }
}

void ug_base::run_block(int sample_count) {
    // The offset is the position inside the master's block: with the block starting at clock 1000
    // and the clock at 1032, writing begins at sample 32.
    run_span(audio_master_
                 ? static_cast<int>(audio_master_->Clock() - audio_master_->BlockStartClock())
                 : 0,
             sample_count);
}

void ug_base::run_span(int start_offset, int sample_count) {
    // With the clock at 100, 64 samples to run and an event at 110, the process routine gets 10
    // samples, the event is handled at clock 110, and the remaining 54 samples bring the clock to
    // 164.
    sample_time pos = clock_;
    const sample_time end = pos + sample_count;
    int remaining = sample_count;
    int offset = start_offset;

    while (const ug_event* front = front_event()) {
        const sample_time t = front->time_stamp;
        // An event stamped at or before the running position is due now.
        const int span = t <= pos ? 0 : (t < end ? static_cast<int>(t - pos) : remaining);
        if (span != 0) {
            (this->*process_routine_)(offset, span);
            pos += span;
            // Stored before the event is handled, so that a handler reading clock_ sees the
            // event's position and not the start of the block.
            clock_ = pos;
            remaining -= span;
            // The span reached the end, so the front event is stamped at or after it and stays
            // queued for the next run.
            if (remaining == 0) {
                return;
            }
            offset += span;
        }
        // The event leaves the list before it is handled, because a handler may add events or,
        // through end_work, delete all queued ones. The loop then asks for the front afresh, and a
        // process routine changed by the handler applies from the next span.
        ug_event* event = pop_front_event();
        handle_event(event);
        free_event(event);
    }
    if (remaining > 0) {
        (this->*process_routine_)(offset, remaining);
    }
    clock_ = end;
}

void ug_base::queue_state_change(sample_time time, connector* wire, state_type state) {
    const bool suspended = is_suspended();
    if (suspended) {
        DiscardStaleEvents(wire);
    }
    // The value is captured now, so a later change at the source does not alter this event, except
    // for text and doubles. A suspended unit stores the event without waking.
    add_event(new_event(time, UET_STAT_CHANGE, state, snapshot_of(wire->from),
                        reinterpret_cast<intptr_t>(wire)),
              !suspended);
}

void ug_base::on_plug_state_change(sample_time, connector*, state_type) {}

void ug_base::on_resumed_for_note(sample_time) {}

void ug_base::describe_plugs(std::vector<InterfaceObject>&) {}

void ug_base::open() {
    reset_sleep_countdown();
    ran_until_ = -1;
    if (audio_master_) {
        audio_master_->ActivateUnit(this);
    }
    // Variables that units keep for direct access to their buffers are filled before the first
    // process call can use them.
    for (auto& plug : plugs_) {
        if (float** variable = plug->buffer_pointer_variable()) {
            *variable = plug->GetSamples();
        }
    }
    for (auto& plug : plugs_) {
        if (plug->direction() != DR_IN) {
            continue;
        }
        for (connector* wire : plug->connectors()) {
            // A plug's list can hold wires in both directions; only those that end here bring a
            // value in.
            if (wire->to != plug.get()) {
                continue;
            }
            // Even a source that has stopped announces its value once. The max relies on the order
            // of the state_type values: states below ST_ONE_OFF are lifted to it and higher ones
            // are kept.
            queue_state_change(clock_, wire, std::max(wire->from->state(), ST_ONE_OFF));
            // The value is also copied at once, so that the input holds it before the queued event
            // is handled.
            copy_source_value(plug.get(), wire->from);
        }
    }
    set_flag(UGF_OPEN, true);
}

void ug_base::close() {
    set_flag(UGF_OPEN, false);
}

bool ug_base::wants_polyphony() const {
    for (const auto& plug : plugs_) {
        // UPF_REACHED is set by mark_downstream, so that walk has to run before this question is
        // asked.
        if (plug->has_flag(UPF_REACHED) && plug->has_flag(UPF_POLYPHONIC_INPUT)) {
            return true;
        }
    }
    return false;
}

void ug_base::mark_downstream() {
    if (has_flag(UGF_DOWNSTREAM_MARK) || has_flag(UGF_POLYPHONY_WALL)) {
        return;
    }
    // The mark is set before the recursion, so each unit is walked once and a loop of wires ends
    // the walk.
    set_flag(UGF_DOWNSTREAM_MARK, true);
    for (auto& plug : plugs_) {
        for (connector* wire : plug->connectors()) {
            if (wire->from != plug.get()) {
                continue;
            }
            // The input plug is flagged even when its owner is a polyphony wall, where the walk
            // itself stops.
            wire->to->set_flag(UPF_REACHED, true);
            wire->to->owner()->mark_downstream();
        }
    }
}

void ug_base::mark_upstream() {
    // Only units that mark_downstream has reached are followed. With A feeding B and D, and B
    // feeding C, a walk down from A marks all four, while the walk up from C adds the second mark
    // to C, B and A but not to D.
    if (!has_flag(UGF_DOWNSTREAM_MARK) || has_flag(UGF_UPSTREAM_MARK)) {
        return;
    }
    set_flag(UGF_UPSTREAM_MARK, true);
    for (auto& plug : plugs_) {
        for (connector* wire : plug->connectors()) {
            if (wire->to == plug.get()) {
                wire->from->owner()->mark_upstream();
            }
        }
    }
}

void ug_base::propagate_voice_down(int id) {
    if (voice_id_ == 0 || voice_id_ == id || has_flag(UGF_POLYPHONY_WALL)) {
        return;
    }
    // A unit without a voice takes the id, and a second, different id turns it into 0, shared by
    // voices: reached from voice 1 and then voice 2, it goes from -1 to 1 to 0. Since 0 is final,
    // a unit changes at most twice and the recursion ends even in a loop.
    voice_id_ = voice_id_ <= -1 ? id : 0;
    for (auto& plug : plugs_) {
        for (connector* wire : plug->connectors()) {
            if (wire->from == plug.get()) {
                wire->to->owner()->propagate_voice_down(id);
            }
        }
    }
}

void ug_base::propagate_voice_up(int id) {
    if (voice_id_ == 0 || voice_id_ == id || has_flag(UGF_POLYPHONY_WALL)) {
        return;
    }
    voice_id_ = voice_id_ <= -1 ? id : 0;
    for (auto& plug : plugs_) {
        // MIDI wires are not followed upstream, so a unit that only sends notes to a voice is not
        // drawn into it.
        if (plug->data_type() == DT_MIDI) {
            continue;
        }
        for (connector* wire : plug->connectors()) {
            if (wire->to == plug.get()) {
                wire->from->owner()->propagate_voice_up(id);
            }
        }
    }
}

void ug_base::setup_audio_plugs() {
    // The counts restart from 0, so that calling this again does not add the same plugs twice.
    audio_inputs_ = 0;
    audio_outputs_ = 0;
    for (auto& plug : plugs_) {
        if (plug->data_type() != DT_AUDIO) {
            continue;
        }
        if (plug->direction() == DR_IN) {
            ++audio_inputs_;
        } else if (plug->direction() == DR_OUT) {
            ++audio_outputs_;
        }
        plug->CreateBuffer();
    }
}

void ug_base::clone_connections(ug_base* copied, CUGLookupList& lookup) {
    // This unit is the new copy and copied is the one it was made from; plugs are paired by index.
    for (int i = 0; i < copied->plug_count() && i < plug_count(); ++i) {
        UPlug* theirs = copied->get_plug(i);
        UPlug* mine = get_plug(i);
        // A snapshot: wiring may insert adders and so change the far plugs' lists.
        const std::vector<connector*> wires = theirs->connectors();
        for (connector* wire : wires) {
            if (wire->from == theirs) {
                ug_base* far = wire->to->owner();
                // An output goes to the copy of its reader, found through the lookup, at the same
                // plug index. A reader without a copy gets no wire from here.
                ug_base* far_copy = lookup.Lookup(far);
                const int far_index = far->index_of_plug(wire->to);
                if (far_copy && far_index >= 0 && far_index < far_copy->plug_count()) {
                    connect_plugs(mine, far_copy->get_plug(far_index));
                }
            } else if (wire->to == theirs) {
                ug_base* far = wire->from->owner();
                // A polyphonic source wires its own copies.
                if (!far->is_polyphonic()) {
                    connect_plugs(wire->from, mine);
                }
            }
        }
    }
}

void ug_base::on_program_change(int, int) {}

bool ug_base::can_sleep() const {
    return !events_pending();
}

// --- building ---

void ug_base::setup_plugs(ug_module_link* module, VlAudioMaster* master) {
    // The master comes first, because block_size answers 1 without one; the clock starts at the
    // master's time and not at 0.
    if (master) {
        set_audio_master(master);
        clock_ = master->Clock();
    }
    std::vector<InterfaceObject> pins;
    describe_plugs(pins);
    if (module) {
        const int count = module->document_plug_count();
        for (int i = 0; i < count; ++i) {
            const ug_document_plug plug = module->document_plug(i);
            // The pin index comes from the document and is checked before it is used to index
            // pins.
            const bool known_pin =
                plug.pin_index >= 0 && plug.pin_index < static_cast<int>(pins.size());
            const bool from_pin = known_pin && !pins[static_cast<size_t>(plug.pin_index)].HasFlag(
                                                   IO_AUTODUPLICATE | IO_DYNAMIC);
            if (from_pin) {
                add_plug(std::make_unique<UPlug>(this, pins[static_cast<size_t>(plug.pin_index)]));
            } else if (!plug.spare_auto_duplicate) {
                // Auto-duplicated plugs, and plugs whose pin this unit does not describe
                // (a damaged project), take the document plug's own direction and type.
                add_plug(std::make_unique<UPlug>(this, plug.direction, plug.data_type));
            }
        }
        module_ = module;
        set_flag(UGF_DEBUG_TRACE, module->traced());
    }
    setup_audio_plugs();
}

// Answers the first disagreement found as a text, or an empty string when the document's plugs fit
// the described pins.
std::string ug_base::plug_record_mismatch(const ug_module_link& module) {
    std::vector<InterfaceObject> pins;
    describe_plugs(pins);
    const auto pin_text = [&pins](int index) {
        return "pin " + vl::format_int(index) + " (\"" + pins[static_cast<size_t>(index)].Name() +
               "\")";
    };
    std::vector<int> plugs_per_pin(pins.size(), 0);
    int previous_pin = -1;
    const int count = module.document_plug_count();
    for (int i = 0; i < count; ++i) {
        const ug_document_plug plug = module.document_plug(i);
        if (plug.pin_index < 0 || plug.pin_index >= static_cast<int>(pins.size())) {
            return "plug " + vl::format_int(i) + " names pin " + vl::format_int(plug.pin_index) +
                   ", which the module type does not have";
        }
        const InterfaceObject& pin = pins[static_cast<size_t>(plug.pin_index)];
        // Boundary plugs stay last whatever their pin, so they keep no pin order.
        if (pin.Direction() == DR_CONTAINER_IO)
            continue;
        // Equal indices pass here, since an auto-duplicated pin may own several plugs in a row:
        // pins 0, 1, 1, 2 are in order, while 0, 2, 1 fails at plug 2.
        if (plug.pin_index < previous_pin)
            return "plug " + vl::format_int(i) + " for " + pin_text(plug.pin_index) +
                   " is out of pin order";
        previous_pin = plug.pin_index;
        // Pins of these kinds may have no plug or many, and their plugs may differ from the pin,
        // so the checks below skip them.
        if (pin.HasFlag(IO_AUTODUPLICATE | IO_DYNAMIC))
            continue;
        if (++plugs_per_pin[static_cast<size_t>(plug.pin_index)] > 1)
            return pin_text(plug.pin_index) + " has two plugs";
        if (plug.direction != pin.Direction() || plug.data_type != pin.Datatype())
            return "the plug for " + pin_text(plug.pin_index) +
                   " is of another direction or data type than its pin";
    }
    for (size_t index = 0; index < pins.size(); ++index) {
        if (!pins[index].HasFlag(IO_AUTODUPLICATE | IO_DYNAMIC) && plugs_per_pin[index] == 0)
            return pin_text(static_cast<int>(index)) + " has no plug";
    }
    return {};
}

void ug_base::create_plugs_from_pins() {
    std::vector<InterfaceObject> pins;
    describe_plugs(pins);
    for (const InterfaceObject& pin : pins) {
        if (!pin.HasFlag(IO_AUTODUPLICATE | IO_DYNAMIC)) {
            add_plug(std::make_unique<UPlug>(this, pin));
        }
    }
    setup_audio_plugs();
}

UPlug* ug_base::add_plug(std::unique_ptr<UPlug> plug) {
    plugs_.push_back(std::move(plug));
    // The pointer stays valid while plugs_ grows, since the vector moves only the owning pointers
    // and not the plugs.
    return plugs_.back().get();
}

UPlug* ug_base::find_plug_by_name(std::string_view name) {
    std::vector<InterfaceObject> pins;
    describe_plugs(pins);
    for (size_t i = 0; i < pins.size(); ++i) {
        if (pins[i].Name() == name) {
            // The pin's index is used as the plug's index, which holds only while every pin before
            // it has exactly one plug.
            return i < plugs_.size() ? plugs_[i].get() : nullptr;
        }
    }
    return nullptr;
}

void ug_base::apply_document_plug_values() {
    if (!module_) {
        return;
    }
    const int count = module_->document_plug_count();
    int unit_index = 0;
    for (int i = 0; i < count; ++i) {
        const ug_document_plug plug = module_->document_plug(i);
        // setup_plugs makes no plug for a spare, so the two indices drift apart: of the document
        // plugs A, spare, B, the unit has A at 0 and B at 1.
        if (plug.spare_auto_duplicate) {
            continue;
        }
        if (plug.keeps_own_value && unit_index < plug_count()) {
            get_plug(unit_index)->SetValueFromText(plug.value_text);
        }
        ++unit_index;
    }
}

connector* ug_base::connect_plugs(UPlug* from, UPlug* to) {
    if (!from || !to) {
        return nullptr;
    }
    // An input that already received an adder forwards to the adder's input, so a third source
    // joins the same adder instead of asking for another.
    to = to->final_forward();
    from = from->final_forward();
    // A plug wired to itself (only a damaged file names one) would sit twice in its own list.
    if (from == to) {
        return nullptr;
    }

    // A multi-input plug takes any number of wires itself and needs no adder.
    if (to->has_flag(UPF_MULTI_INPUT)) {
        connector* wire = connector::make(from, to);
        if (BaseInputArray* inputs = to->input_array()) {
            inputs->AddInput(from);
        }
        if (to->data_type() != DT_MIDI && to->direction() != DR_PARAMETER) {
            from->set_state(std::max(from->state(), ST_ONE_OFF));
        }
        return wire;
    }

    if (to->IsConnected()) {
        // A second source for one input: both go through an adder.
        connector* old_wire = to->connectors().front();
        UPlug* old_source = old_wire->from;
        ug_container_link* container = to->owner()->container();
        ug_base* adder = container ? container->create_adder(old_source->data_type()) : nullptr;
        // Nothing has been cut yet, so on this failure the existing connection stays intact.
        if (!adder || adder->plug_count() < 2) {
            return nullptr;
        }
        // With A already wired to the input and B arriving, A is unplugged, both go into the
        // adder's plug 1, and its output, plug 0, is wired to the input below. The nested calls
        // need plug 1 to be a multi-input, or the second would request yet another adder.
        connector::disconnect(old_wire);
        UPlug* adder_in = adder->get_plug(1);
        connect_plugs(from, adder_in);
        connect_plugs(old_source, adder_in);
        // Set only now, after the adder's input has its sources; the final wire below uses to
        // directly and so still reaches the real input.
        to->set_forward(adder_in);
        from = adder->get_plug(0);
    }

    connector* wire = connector::make(from, to);
    switch (from->data_type()) {
        case DT_AUDIO:
            to->set_source_block(from->sample_block());
            break;
        case DT_MIDI:
            if (midi_input* reader = to->midi_in()) {
                reader->set_source(from->midi_out());
            }
            break;
        default:
            // Plugs that hold a value pass it on when they are wired, before any event runs.
            if (from->holder() && to->holder()) {
                to->owner()->copy_source_value(to, from);
            }
            break;
    }
    // The source is left with something to announce, unless its state already ranks higher.
    if (to->data_type() != DT_MIDI && to->direction() != DR_PARAMETER) {
        from->set_state(std::max(from->state(), ST_ONE_OFF));
    }
    return wire;
}

UPlug* ug_base::get_plug(int index) const {
    // An index out of range gives null, which connect_plugs accepts and answers with no wire.
    if (index < 0 || index >= plug_count()) {
        return nullptr;
    }
    return plugs_[static_cast<size_t>(index)].get();
}

int ug_base::index_of_plug(const UPlug* plug) const {
    for (size_t i = 0; i < plugs_.size(); ++i) {
        if (plugs_[i].get() == plug) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ug_base::delete_plugs() {
    // All plugs are detached before the first is destroyed, so that a wire between two plugs of
    // this unit never refers to a deleted one.
    for (auto it = plugs_.rbegin(); it != plugs_.rend(); ++it) {
        (*it)->DetachAll();
    }
    while (!plugs_.empty()) {
        plugs_.pop_back();
    }
}

void ug_base::copy_source_value(UPlug* input, const UPlug* source) {
    void* to = input->holder();
    const void* from = source->holder();
    if (!to || !from) {
        return;
    }
    switch (source->data_type()) {
        case DT_ENUM:
            std::memcpy(to, from, sizeof(int16_t));
            break;
        case DT_TEXT:
            // The holder of another type is no std::string, and assigning to it as one would
            // corrupt memory.
            if (input->data_type() == DT_TEXT) {
                *static_cast<std::string*>(to) = *static_cast<const std::string*>(from);
            }
            break;
        case DT_DOUBLE:
            if (input->data_type() == DT_DOUBLE) {
                std::memcpy(to, from, sizeof(double));
            }
            break;
        case DT_BOOL:
            std::memcpy(to, from, sizeof(bool));
            break;
        case DT_FLOAT:
            if (input->data_type() == DT_FLOAT) {
                std::memcpy(to, from, sizeof(float));
            }
            break;
        default:
            break;
    }
}

// --- running ---

void ug_base::add_event(ug_event* event, bool wake_unit) {
    // The event belongs to this function from here on: it is either inserted or, once the unit's
    // work has ended, freed.
    if (work_ended()) {
        free_event(event);
        return;
    }
    if (wake_unit && !is_suspended()) {
        wake();
    }
    InsertEvent(event);
}

void ug_base::queue_event(sample_time time, int32_t type, intptr_t parm1, intptr_t parm2,
                          intptr_t parm3, bool wake_unit) {
    add_event(new_event(time, type, parm1, parm2, parm3), wake_unit);
}

void ug_base::queue_program_change(sample_time time, int program) {
    queue_event(time, UET_PROG_CHANGE, program, 0, 0, !is_suspended());
}

void ug_base::queue_call(sample_time time, void (ug_base::*operation)()) {
    ug_event* event = new_event(time, UET_RUN_FUNCTION);
    event->call.unit = this;
    event->call.operation = operation;
    // The pointer leads into the event's own storage, so the event must stay at its address until
    // handle_event has run the call.
    event->parm3 = reinterpret_cast<intptr_t>(&event->call);
    add_event(event, !is_suspended());
}

void ug_base::queue_midi(midi_input& reader, int channel, int tag) {
    // The tag is cut to 16 bits with its sign: 40000 arrives as -25536.
    const intptr_t tag16 = static_cast<int16_t>(tag);
    while (!reader.is_empty()) {
        const midi_msg message = reader.next();
        const uint32_t status = message.message & kStatusMask;
        // Channel -1 takes everything. For channel 2, status 0x92 passes and 0x93 is dropped,
        // while 0xF8 passes because system messages carry no channel. Dropped messages are
        // consumed too, so the reader always ends up empty.
        const bool passes = channel == -1 ||
                            (status & kChannelMask) == static_cast<uint32_t>(channel) ||
                            status >= kSystemStatus;
        if (passes) {
            queue_event(message.time, UET_MIDI, message.message, tag16, 0, !is_suspended());
        }
    }
}

void ug_base::sleep() {
    // Unlike process_idle this does not ask can_sleep; only waiting events keep the unit awake.
    if (!events_pending() && !sleeping_) {
        if (audio_master_) {
            audio_master_->RemoveUnit(this);
        }
        sleeping_ = true;
    }
}

void ug_base::process_idle(int, int) {
    // can_sleep may be overridden without regard to the queue, so events are checked here as well;
    // a unit sleeping over a queued event would miss its time.
    if (can_sleep() && !events_pending() && !sleeping_) {
        if (audio_master_) {
            audio_master_->RemoveUnit(this);
        }
        sleeping_ = true;
    }
}

void ug_base::process_nothing(int, int) {}

void ug_base::reset_sleep_countdown() {
    sleep_countdown_ = block_size();
}

void ug_base::count_down_static(int sample_count) {
    // With a block of 64, spans of 40 and 24 leave 24 and then 0, so process_idle takes over once
    // a whole block has been written.
    sleep_countdown_ -= sample_count;
    if (sleep_countdown_ <= 0) {
        set_process_routine(&ug_base::process_idle);
    }
}

Voice* ug_base::voice() const {
    return container_ ? container_->voice_of(voice_id_) : nullptr;
}

ug_base* ug_base::primary_unit() {
    if (module_) {
        // Copies share their module, so each of them arrives at the one unit the module names.
        if (ug_base* unit = module_->unit()) {
            return unit;
        }
    }
    return this;
}

ug_base* ug_base::first_downstream_module_unit() {
    // Searches from the last plug backwards and looks only one wire ahead; readers that belong to
    // no module are passed over, not followed.
    for (auto it = plugs_.rbegin(); it != plugs_.rend(); ++it) {
        for (connector* wire : (*it)->connectors()) {
            if (wire->from == it->get() && wire->to->owner()->module()) {
                return wire->to->owner();
            }
        }
    }
    return nullptr;
}

std::string ug_base::get_name() const {
    return std::string(module_ ? module_->unit_title() : unit_class_name());
}

void ug_base::end_work() {
    // From here on add_event frees whatever it is given and wake does nothing.
    set_flag(UGF_WORK_ENDED, true);
    // Safe inside this unit's own run_block: the walk there takes the next event afresh.
    DeleteAllEvents();
}

void ug_base::run_ended() {
    const int samples = block_size();
    for (auto& plug : plugs_) {
        if (plug->direction() != DR_OUT || plug->data_type() != DT_AUDIO) {
            continue;
        }
        // The whole block is silenced before the state goes out, so that a reader told of the
        // change finds zeros.
        if (float* buffer = plug->GetSamples()) {
            std::fill(buffer, buffer + samples, 0.0f);
        }
        // Also when the output was static already: its readers take the new value once.
        plug->TransmitState(clock_, ST_ONE_OFF);
    }
    if (audio_master_) {
        audio_master_->RemoveUnit(this);
    }
    // Marked asleep as after a normal sleep, but for good, since wake refuses a unit whose work
    // has ended.
    sleeping_ = true;
}

void ug_base::post_message(std::string_view text) {
    const std::string_view name = module_ ? module_->unit_title() : unit_class_name();
    // The parts are handed over separately, so that no string is built here on the audio thread.
    if (audio_master_) {
        audio_master_->PostUserMessage(name, " : ", text);
    } else {
        // A unit outside any engine runs on no audio thread.
        vl::post_message(std::string(name) + " : " + std::string(text));
    }
}

bool ug_base::get_lookup_table(std::string_view name, ULookup*& table, int key) {
    LookupTableSource* tables = audio_master_ ? audio_master_->LookupTables() : nullptr;
    // The caller's pointer is overwritten on failure too, with null, so it never keeps an older
    // table.
    table = tables ? tables->float_table(name, key) : nullptr;
    return table != nullptr;
}

bool ug_base::get_lookup_table_int(std::string_view name, ULookup_Integer*& table, int key) {
    LookupTableSource* tables = audio_master_ ? audio_master_->LookupTables() : nullptr;
    table = tables ? tables->integer_table(name, key) : nullptr;
    return table != nullptr;
}

void ug_base::post_ui_notify(int code, int value) {
    if (audio_master_) {
        audio_master_->QueueNotification(this, code, value);
    }
}

void ug_base::request_gui_refresh() {
    if (module_) {
        module_->request_gui_refresh();
    }
}

int ug_base::block_size() const {
    // Without a master a block counts as one sample, which keeps countdowns above zero.
    return audio_master_ ? audio_master_->BlockSize() : 1;
}

double ug_base::sample_rate() const {
    // 0 means that there is no master; a caller that divides by the rate must check for it.
    return audio_master_ ? audio_master_->SampleRate() : 0.0;
}
