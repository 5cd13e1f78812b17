/*
 * Holds units grouped in voices and turns the edited patch into a playable engine. Building works
 * from the innermost containers outwards: polyphony is decided by walking the wires from a note
 * source, adders and monitors are inserted, the container's boundary is replaced by direct wires,
 * and then the whole tree is sorted once. After that, voice 0 serves as the pattern from which
 * further voices are copied, except under a drum trigger, whose voices receive moved units
 * instead. Nearly everything relies on voice 0 existing. At run time the container computes no
 * audio itself; it passes open, close, suspend and resume on to its units and carries controller
 * traffic when MIDI automation is on.
 */
#include "engine/ug_container.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/processing_order.h"
#include "engine/ug_io_mod.h"
#include "engine/ug_lookup_list.h"
#include "engine/ug_notesource.h"
#include "engine/ug_unit_factory.h"
#include "engine/ug_voice_watcher.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"

namespace {

ug_container* as_container(ug_base* unit) {
    return dynamic_cast<ug_container*>(unit);
}

// An inner container without a note source of its own is part of the voice that holds it:
// the polyphony analysis looks through it.
bool plays_with_outer_voice(const ug_container& box) {
    // A container with its own note source decides its polyphony by itself, so the outer analysis
    // treats it as one closed unit.
    return box.voice_at(0)->note_source() == nullptr;
}

// A snapshot of plain pointers, ownership staying with the voice. Loops that move units out of a
// voice or adopt new ones into it walk this copy, because changing the voice's own list would
// invalidate their iterators.
std::vector<ug_base*> units_of(const Voice& voice) {
    std::vector<ug_base*> units;
    units.reserve(voice.units().size());
    for (const auto& unit : voice.units()) {
        units.push_back(unit.get());
    }
    return units;
}

}  // namespace

ug_container::ug_container() {
    // There is nothing to compute, so the first run takes the container off the active list.
    set_process_routine(&ug_container::process_idle);
}

ug_container::~ug_container() = default;

std::unique_ptr<ug_base> ug_container::create_instance() const {
    return std::make_unique<ug_container>();
}

void ug_container::describe_plugs(std::vector<InterfaceObject>& pins) {
    // Being auto-duplicating and dynamic, this pin gets no plug from create_plugs_from_pins, and a
    // module need not supply one.
    pins.emplace_back(nullptr, "Spare", DR_CONTAINER_IO, DT_AUDIO, "0", "",
                      IO_RENAME | IO_AUTODUPLICATE | IO_DYNAMIC, "Connection to a module inside");
    pins.emplace_back(&polyphony_setting_, "Polyphony", DR_PARAMETER, DT_ENUM, "6", "range 1,200",
                      0,
                      "Limits the number of notes you can play at once. (Changes take effect next "
                      "time you re-start the sound)");
    pins.emplace_back(&midi_automation_, "MIDI Automation", DR_PARAMETER, DT_BOOL, "0", "", 0,
                      "Enables Automation of incoming MIDI Controllers to Knobs. Requires 'MIDI "
                      "Automator' module inside Container");
}

// --- building -------------------------------------------------------------------------------

ug_base* ug_container::adopt_into(Voice* voice, std::unique_ptr<ug_base> unit) {
    unit->set_container(this);
    unit->set_parent(this);
    // A unit that already has its master keeps it; others take the container's before they enter
    // the voice.
    if (!unit->audio_master()) {
        unit->set_audio_master(audio_master());
    }
    return voice->AddUnit(std::move(unit));
}

// While the polyphony analysis inserts adders, voice 0 is still the only voice, so they land
// there.
ug_base* ug_container::adopt_unit(std::unique_ptr<ug_base> unit) {
    return adopt_into(newest_voice(), std::move(unit));
}

std::unique_ptr<ug_base> ug_container::create_inserted_unit(std::string_view type_name) {
    VlAudioMaster* master = audio_master();
    ug_unit_factory* factory = master ? master->UnitFactory() : nullptr;
    std::unique_ptr<ug_base> unit = factory ? factory->create_unit(type_name) : nullptr;
    if (!unit) {
        return nullptr;
    }
    // The master has to be set first: create_plugs_from_pins ends with setup_audio_plugs, where
    // the audio plugs make their buffers.
    unit->set_audio_master(master);
    unit->create_plugs_from_pins();
    return unit;
}

ug_base* ug_container::create_adder(int data_type) {
    std::string_view type_name;
    if (data_type == DT_AUDIO) {
        type_name = kFloatAdderType;
    } else if (data_type == DT_MIDI) {
        type_name = kMidiAdderType;
    } else {
        return nullptr;  // no adder sums other data types
    }
    std::unique_ptr<ug_base> adder = create_inserted_unit(type_name);
    // Callers take plug 0 as the sum's output and plug 1 as its input, so a unit with fewer plugs
    // is dropped here.
    if (!adder || adder->plug_count() < 2) {
        return nullptr;
    }
    return adopt_unit(std::move(adder));
}

// Call this while voice 0 is the newest voice: the search looks in voice 0, but a new IO module is
// adopted into the newest one, where a later search would not find it.
ug_base* ug_container::find_or_create_io_module() {
    for (const auto& unit : voices_.front()->units()) {
        if (unit->has_flag(UGF_IO_MODULE)) {
            return unit.get();
        }
    }
    auto io_module = std::make_unique<ug_io_mod>();
    io_module->set_audio_master(audio_master());
    return adopt_unit(std::move(io_module));
}

Voice* ug_container::voice_of(int voice_id) {
    return voice_at(voice_id);
}

std::pair<UPlug*, UPlug*> ug_container::add_boundary_plug(int direction, int data_type) {
    ug_base* io_module = find_or_create_io_module();
    UPlug* outer = add_plug(std::make_unique<UPlug>(this, direction, data_type));
    // The inner plug has the opposite direction because the boundary is seen from the other side:
    // an input of the container is a source for the units inside it.
    UPlug* inner = io_module->add_plug(
        std::make_unique<UPlug>(io_module, direction == DR_IN ? DR_OUT : DR_IN, data_type));
    // These plugs are added one at a time, without setup_audio_plugs, so their buffers are made
    // here.
    if (data_type == DT_AUDIO) {
        outer->CreateBuffer();
        inner->CreateBuffer();
    }
    // dissolve_boundary finds the inner side through this link; a plug without a partner is passed
    // over there.
    outer->set_partner(inner);
    return {outer, inner};
}

void ug_container::set_polyphony_setting(int polyphony) {
    // The clamp comes before the narrowing. Cast first, a request for 65537 would become 1 and end
    // at the bottom of the range instead of the top.
    polyphony_setting_ = static_cast<int16_t>(std::clamp(polyphony, kMinPolyphony, kMaxPolyphony));
}

// Matches the plug by the member it is bound to rather than by position, since other plugs may
// come before it. Gives null when no plug is bound to the setting.
UPlug* ug_container::polyphony_plug() const {
    for (int i = 0; i < plug_count(); ++i) {
        if (get_plug(i)->holder() == &polyphony_setting_) {
            return get_plug(i);
        }
    }
    return nullptr;
}

// The plug writes only the setting; the working polyphony changes here, during a build, which is
// why a new value waits for the next start.
void ug_container::read_polyphony_setting() {
    set_polyphony(polyphony_setting_);
}

// Meant for the outermost container, as each step goes down into the inner ones by itself. The
// order matters: sorting needs the final wires and adders, and the voices are sorted by that
// result before they are copied.
void ug_container::BuildEngine() {
    connect_io_plugs();
    compute_sort_order();
    CreateVoices();
}

void ug_container::connect_io_plugs() {
    for (const auto& voice : voices_) {
        for (ug_base* unit : units_of(*voice)) {
            if (ug_container* inner = as_container(unit)) {
                // Inner boundaries go first. A unit two levels down is then wired to this
                // container's IO module, and this container's own dissolve_boundary extends that
                // wire to the outside.
                inner->connect_io_plugs();
            }
        }
    }
    read_polyphony_setting();
    // The analysis runs while wires to the outside still end at this container's IO module, so the
    // adders for them are created in this container and only one summed wire crosses the boundary.
    analyse_polyphony();
    dissolve_boundary();
}

void ug_container::collect_voice_zero_units(std::vector<ug_base*>& units) const {
    for (const auto& unit : voices_.front()->units()) {
        // The inner container itself is listed as well as its contents, so it can be marked and
        // copied like other units.
        units.push_back(unit.get());
        if (auto* inner = dynamic_cast<ug_container*>(unit.get());
            inner && plays_with_outer_voice(*inner)) {
            inner->collect_voice_zero_units(units);
        }
    }
}

bool ug_container::mark_inner_containers_polyphonic() {
    bool any = false;
    for (const auto& unit : voices_.front()->units()) {
        if (ug_container* inner = as_container(unit.get());
            inner && plays_with_outer_voice(*inner)) {
            // Works from the inside out: a polyphonic unit two levels down marks its own
            // container, and that in turn marks the one around it. Without the mark,
            // copy_voice_zero would leave out the box and everything in it.
            if (inner->mark_inner_containers_polyphonic()) {
                inner->set_polyphonic(true);
            }
        }
        // The loop goes on after the first hit because later inner containers still need their
        // marks.
        any = any || unit->is_polyphonic();
    }
    return any;
}

// Walks from the note source: units it reaches (downstream) that also lie upstream of an input
// that must be per voice become polyphonic.
void ug_container::analyse_polyphony() {
    ug_notesource* source = voices_.front()->note_source();
    // A container without a source adds no polyphony of its own; its units are judged by the
    // analysis of the container around it.
    if (!source) {
        return;
    }
    source->mark_downstream();
    std::vector<ug_base*> units;
    collect_voice_zero_units(units);

    if (!source->uses_voice_allocation()) {
        // A drum trigger: each wired drum output group gets a voice of its own.
        source->set_voice_id(0);
        source->assign_output_voices();
        for (ug_base* unit : units_of(*voices_.front())) {
            const int id = unit->voice_id();
            if (id > 0) {
                // The id is kept in a local and cleared to -1, the value of a unit without a
                // voice, so the unit enters the upward walk unassigned.
                unit->set_voice_id(-1);
                unit->propagate_voice_up(id);
            }
        }
        // Needs a loop of its own, because the upward walk can number units that the loop above
        // has already passed.
        for (ug_base* unit : units_of(*voices_.front())) {
            if (unit->voice_id() > 0) {
                unit->set_polyphonic(true);
            }
        }
        make_drum_voices();
        return;
    }

    // wants_polyphony asks whether an input is reached from the note source, so the downstream
    // marks must already be in place. All upstream walks finish before the marks are compared,
    // since a walk may mark units earlier in the list. An effect behind the last per-voice input
    // has only the downstream mark, and a modulator the source never reaches has only the upstream
    // one; both stay shared.
    for (ug_base* unit : units) {
        if (unit->wants_polyphony()) {
            unit->mark_upstream();
        }
    }
    for (ug_base* unit : units) {
        if (unit->has_flag(UGF_DOWNSTREAM_MARK) && unit->has_flag(UGF_UPSTREAM_MARK)) {
            unit->set_polyphonic(true);
        }
    }
    mark_inner_containers_polyphonic();

    std::vector<ug_base*> polyphonic;
    for (ug_base* unit : units) {
        if (unit->is_polyphonic()) {
            polyphonic.push_back(unit);
        }
    }
    for (ug_base* unit : polyphonic) {
        insert_adders(unit);
    }
    // Follows the adders, because the test for audible outputs looks at the shared units now at
    // the far ends, including adders marked as display only.
    insert_voice_monitor(voices_.front().get(), polyphonic);
}

// Every wire from a polyphonic output to a single input of a shared unit goes through an adder;
// the far input's forward link then leads to the adder, so the copies of the unit are wired
// into the same adder and it sums the voices.
void ug_container::insert_adders(ug_base* unit) {
    for (int i = 0; i < unit->plug_count(); ++i) {
        UPlug* output = unit->get_plug(i);
        if (output->direction() != DR_OUT) {
            continue;
        }
        // A copy of the list, because disconnecting and connecting below change the plug's own.
        const std::vector<connector*> wires = output->connectors();
        for (connector* wire : wires) {
            if (wire->from != output) {
                continue;
            }
            UPlug* far = wire->to;
            ug_base* far_unit = far->owner();
            // A polyphonic far unit gets its own copy per voice, and a multi-input takes several
            // wires directly, so neither needs an adder.
            if (far_unit->is_polyphonic() || far->has_flag(UPF_MULTI_INPUT)) {
                continue;
            }
            ug_base* adder = create_adder(output->data_type());
            if (!adder) {
                continue;  // nothing sums this data type: only voice 0 drives the input
            }
            // The old wire must go before the new one arrives: connect_plugs would answer a second
            // wire into this single input with another adder.
            connector::disconnect(wire);
            UPlug* adder_in = adder->get_plug(1);
            connect_plugs(output, adder_in);
            // connect_plugs follows forward links. If far already led to adder_in, the next call
            // would wire the adder's output to its own input, so the link is set only afterwards.
            far->set_forward(nullptr);
            connect_plugs(adder->get_plug(0), far);
            far->set_forward(adder_in);
            adder->set_flag(UGF_POLYPHONY_WALL, true);
            // Passing the flag on keeps insert_voice_monitor from taking an adder in front of a
            // mere display for something heard.
            if (far_unit->has_flag(UGF_DISPLAY_ONLY)) {
                adder->set_flag(UGF_DISPLAY_ONLY, true);
            }
        }
    }
}

// The outputs of the voice that are heard (they feed a shared unit that is not only a display)
// are watched by one monitor, which asks for the voice's suspension once it is released and
// silent.
void ug_container::insert_voice_monitor(Voice* voice, const std::vector<ug_base*>& units) {
    ug_base* monitor = nullptr;
    for (ug_base* unit : units) {
        if (!unit->is_polyphonic()) {
            continue;
        }
        for (int i = 0; i < unit->plug_count(); ++i) {
            UPlug* output = unit->get_plug(i);
            if (output->direction() != DR_OUT || output->data_type() != DT_AUDIO ||
                !output->IsConnected()) {
                continue;
            }
            const bool audible = std::any_of(
                output->connectors().begin(), output->connectors().end(), [output](connector* w) {
                    const ug_base* far = w->to->owner();
                    return w->from == output && !far->is_polyphonic() &&
                           !far->has_flag(UGF_DISPLAY_ONLY);
                });
            if (!audible) {
                continue;
            }
            // Made on the first audible output, so a voice without one gets no monitor, and later
            // outputs share the same one.
            if (!monitor) {
                std::unique_ptr<ug_base> made = create_inserted_unit(kVoiceMonitorType);
                if (!made || made->plug_count() < 2) {
                    return;
                }
                if (auto* watcher = dynamic_cast<ug_voice_watcher*>(made.get())) {
                    watcher->watch_voice(voice);
                }
                made->set_voice_id(voice->number());
                // Polyphonic, so that copy_voice_zero gives each copied voice a monitor too and
                // points it at that voice.
                made->set_polyphonic(true);
                monitor = adopt_into(voice, std::move(made));
            }
            UPlug* forward = output->forward();
            // The output's own link is set aside for this call, otherwise connect_plugs would
            // follow it and the monitor would be wired to another plug. It is put back right
            // after.
            output->set_forward(nullptr);
            connect_plugs(output, monitor->get_plug(1));
            output->set_forward(forward);
        }
    }
}

void ug_container::make_drum_voices() {
    Voice* first = voices_.front().get();
    for (ug_base* unit : units_of(*first)) {
        const int id = unit->voice_id();
        // Units without a drum voice stay in voice 0 as shared units, as do those whose number is
        // beyond the limit.
        if (id <= 0 || id >= kMaxPolyphony) {
            continue;
        }
        // Voices are added without gaps: if id 3 comes first while only voice 0 exists, voices 1,
        // 2 and 3 are all created.
        while (voice_count() <= id) {
            Voice* voice = AddVoice();
            voice->set_note_source(first->note_source());
            voice->set_note(voice->number());
        }
        voice_at(id)->AddUnit(first->TakeUnit(unit));
    }
    // Runs after all units have moved, because each call creates a monitor of its own and must see
    // the voice's complete list. Voice 0 holds the shared units and gets none.
    for (int v = voice_count() - 1; v >= 1; --v) {
        Voice* voice = voice_at(v);
        insert_voice_monitor(voice, units_of(*voice));
    }
}

// Inner and outer units are wired directly; the container's plugs and their IO module partners
// keep no wires.
void ug_container::dissolve_boundary() {
    for (int i = plug_count() - 1; i >= 0; --i) {
        UPlug* plug = get_plug(i);
        UPlug* partner = plug->partner();
        if (!partner || !plug->IsConnected() || !partner->IsConnected()) {
            continue;
        }
        if (plug->direction() == DR_OUT) {
            connector* inner = partner->connectors().front();
            if (inner->to != partner) {
                continue;
            }
            // With osc wired to the partner inside and this plug wired to amp outside, the plug
            // now forwards to osc, and ReRoute leaves osc wired to amp. The source is read from
            // the inner wire before that wire is removed.
            plug->set_forward(inner->from);
            connector::disconnect(inner);
            plug->ReRoute();
        } else if (plug->direction() == DR_IN) {
            connector* outer = plug->connectors().front();
            if (outer->to != plug) {
                continue;
            }
            // The mirror case: the one outer source takes over all wires that left the partner, so
            // several inner units may end up fed by it directly.
            partner->set_forward(outer->from);
            connector::disconnect(outer);
            partner->ReRoute();
        }
    }
}

// Covers all voices, since drum voices already exist when sorting starts, and all levels, since
// wires now run across container boundaries and need one common order.
void ug_container::collect_units(std::vector<ug_base*>& units) const {
    for (const auto& voice : voices_) {
        for (const auto& unit : voice->units()) {
            if (auto* inner = dynamic_cast<const ug_container*>(unit.get())) {
                inner->collect_units(units);
            }
            units.push_back(unit.get());
        }
    }
}

void ug_container::compute_sort_order() {
    std::vector<ug_base*> units;
    collect_units(units);
    ::compute_sort_order(units);
}

void ug_container::CreateVoices() {
    for (const auto& voice : voices_) {
        // Sorting precedes copying: copy_voice_zero walks voice 0 in this order and adopts the
        // copies in the same order.
        voice->SortUnits();
        for (ug_base* unit : units_of(*voice)) {
            if (ug_container* inner = as_container(unit)) {
                inner->CreateVoices();
            }
        }
    }
    const ug_notesource* source = voices_.front()->note_source();
    // A drum trigger's voices were already made by make_drum_voices and hold different units, so
    // nothing is copied for them.
    if (source && source->uses_voice_allocation()) {
        // With a polyphony of 6 and voice 0 present, this makes five copies. Each call adds a
        // voice even if some units could not be copied, so the loop ends.
        while (voice_count() < polyphony()) {
            copy_voice_zero();
        }
    }
}

// Copies every polyphonic unit of voice 0 into a new voice, then wires each copy like its
// original: to the copies of polyphonic neighbours and to shared neighbours themselves.
Voice* ug_container::copy_voice_zero() {
    std::vector<ug_base*> originals;
    for (const auto& unit : voices_.front()->units()) {
        if (unit->is_polyphonic()) {
            originals.push_back(unit.get());
        }
    }
    Voice* voice = AddVoice();
    CUGLookupList lookup;
    std::vector<std::pair<ug_base*, ug_base*>> pairs;
    pairs.reserve(originals.size());
    for (ug_base* original : originals) {
        std::unique_ptr<ug_base> copy = original->clone(lookup);
        if (!copy) {
            continue;  // a unit that cannot be copied (its library refused) has no voice copy
        }
        copy->set_polyphonic(true);
        if (auto* watcher = dynamic_cast<ug_voice_watcher*>(copy.get())) {
            watcher->watch_voice(voice);
        }
        // Inner containers enter their contents into the same table, so wires between units at
        // different levels can be matched to their copies as well.
        lookup.Add(original, copy.get());
        pairs.emplace_back(original, copy.get());
        adopt_into(voice, std::move(copy));
    }
    // A second pass, because a unit may be wired to a neighbour that comes later in the list and
    // whose copy must already be in the table.
    for (auto& [original, copy] : pairs) {
        copy->clone_connections(original, lookup);
    }
    return voice;
}

std::unique_ptr<ug_base> ug_container::clone(CUGLookupList& lookup) {
    std::unique_ptr<ug_base> copy = ug_base::clone(lookup);
    auto* box = static_cast<ug_container*>(copy.get());
    box->polyphony_ = polyphony_;
    box->polyphony_setting_ = polyphony_setting_;
    box->midi_automation_ = midi_automation_;
    for (ug_base* unit : units_of(*voices_.front())) {
        // Shared inner units are not copied; the copies are wired to the single original.
        if (!unit->is_polyphonic()) {
            continue;
        }
        std::unique_ptr<ug_base> inner = unit->clone(lookup);
        if (!inner) {
            continue;
        }
        inner->set_polyphonic(true);
        lookup.Add(unit, inner.get());
        // Goes into the new box's own voice 0, which must exist as soon as the box is created.
        box->adopt_into(box->voices_.front().get(), std::move(inner));
    }
    return copy;
}

// The base version is not called, since the container's own plugs hold no wires once the boundary
// is dissolved; only the units inside need wiring.
void ug_container::clone_connections(ug_base* copied, CUGLookupList& lookup) {
    auto* original = dynamic_cast<ug_container*>(copied);
    if (!original) {
        return;
    }
    for (ug_base* unit : units_of(*original->voices_.front())) {
        if (!unit->is_polyphonic()) {
            continue;
        }
        ug_base* copy = lookup.Lookup(unit);
        // Getting the unit itself back means it has no copy, for instance because cloning it
        // failed; wiring it again would double its connections.
        if (copy != unit) {
            copy->clone_connections(unit, lookup);
        }
    }
}

// --- panel controls and MIDI automation ------------------------------------------------------

void ug_container::register_control(ug_control* control) {
    controller_lists_.register_control(control);
}

void ug_container::reregister_control(ug_control* control) {
    controller_lists_.reregister_control(control);
}

void ug_container::on_control_changed(sample_time time, ug_control* control) {
    // The sender is null until an automator output that can send controllers has been set.
    if (midi_automation_ && controller_sender_ && control) {
        controller_sender_->send_control_change(time, control->get_controller_id(),
                                                control->get_nrpn(), control->get_normalised());
    }
}

void ug_container::dispatch_controller(sample_time time, int index, int rpn, int nrpn,
                                       float value) {
    if (midi_automation_) {
        controller_lists_.dispatch_controller(time, index, rpn, nrpn, value);
    }
}

void ug_container::set_midi_automator(ug_base* automator, ug_base* automator_output) {
    midi_automator_ = automator;
    midi_automator_output_ = automator_output;
    // An output that is null or lacks the sender interface leaves this null, which turns off
    // outgoing controller messages but not incoming ones.
    controller_sender_ = dynamic_cast<midi_controller_sender*>(automator_output);
}

// --- running --------------------------------------------------------------------------------

void ug_container::open() {
    ug_base::open();
    for (const auto& voice : voices_) {
        voice->Open(audio_master());
    }
}

void ug_container::close() {
    // The reverse of open: the newest voice closes first and the container last. Voices that never
    // opened are skipped.
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it) {
        if ((*it)->is_open()) {
            (*it)->Close();
        }
    }
    ug_base::close();
}

void ug_container::suspend() {
    ug_base::suspend();
    for (const auto& voice : voices_) {
        for (const auto& unit : voice->units()) {
            // Shared units inside keep running because they serve the other voices too.
            if (unit->is_polyphonic() && !unit->has_flag(UGF_KEEP_WHEN_VOICE_SUSPENDED)) {
                unit->suspend();
            }
        }
    }
}

void ug_container::resume() {
    ug_base::resume();
    for (const auto& voice : voices_) {
        for (const auto& unit : voice->units()) {
            // Must stay the same test as in suspend, or a unit put to rest there would never be
            // resumed here.
            if (unit->is_polyphonic() && !unit->has_flag(UGF_KEEP_WHEN_VOICE_SUSPENDED)) {
                unit->resume();
            }
        }
    }
}
