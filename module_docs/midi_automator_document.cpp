/*
 * Splits the module into an automator and an output unit that takes over its "MIDI Out" wiring.
 * CreateUnit makes and links the two, ConnectUnit puts them into the engine and tells the owning
 * container about the pair, and ForgetUnit releases both.
 */
#include "module_docs/midi_automator_document.h"

#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "modules/control/midi/ug_midi_automator.h"
#include "modules/control/midi/ug_midi_automator_out.h"
#include "platform/archive.h"

namespace {

constexpr const char* kOutputUnitType = "MIDI Automator Output";
constexpr const char* kMidiOutPlug = "MIDI Out";

}  // namespace

std::unique_ptr<CDocOb> CMidiAutomator::Create(Module_Info* type) {
    return std::make_unique<CMidiAutomator>(type);
}

const vl::ArchiveClass& CMidiAutomator::archive_class() {
    static const vl::ArchiveClass record("CMidiAutomator", 1, vl::SchemaRule::exact,
                                         &CUG::archive_class(),
                                         vl::archive_factory<CMidiAutomator>());
    return record;
}

std::unique_ptr<ug_base> CMidiAutomator::CreateUnit(VlAudioMaster* master) {
    hidden_.Forget();
    std::unique_ptr<ug_base> unit = CUG::CreateUnit(master);
    auto* automator = dynamic_cast<ug_midi_automator*>(unit.get());
    if (automator == nullptr)
        return unit;
    ug_base* made = nullptr;
    try {
        made = hidden_.Make(kOutputUnitType, this, master);
    } catch (...) {
        // The automator goes with the unwinding: the module must not keep pointing at it.
        ForgetUnit();
        throw;
    }
    auto* output = dynamic_cast<ug_midi_automator_out*>(made);
    // A null or unexpected output unit is dropped, and the automator is returned alone with its
    // own plug left unforwarded.
    if (output == nullptr) {
        hidden_.Forget();
        return unit;
    }
    // The output unit holds a plain pointer to the automator, which stays valid when ownership of
    // the automator passes to the caller.
    output->set_automator(automator);
    // What the module's "MIDI Out" is wired to is fed by the output unit, which sends when the
    // controls have run.
    UPlug* mine = automator->find_plug_by_name(kMidiOutPlug);
    UPlug* theirs = output->find_plug_by_name(kMidiOutPlug);
    // Forwarding needs the plug on both units, and the new target is set before ReRoute runs.
    if (mine != nullptr && theirs != nullptr) {
        mine->set_forward(theirs);
        mine->ReRoute();
    }
    return unit;
}

ug_base* CMidiAutomator::ConnectUnit(ug_container& unit_list, ug_container* parent) {
    ug_base* unit = CUG::ConnectUnit(unit_list, parent);
    if (unit == nullptr)
        return nullptr;
    // Adoption returns null when no output unit was made, and the container is then told nothing.
    // Otherwise the pair is registered with the parent if there is one, else with the unit list
    // itself.
    if (ug_base* output = hidden_.AdoptInto(unit_list, parent)) {
        ug_container& owner = parent != nullptr ? *parent : unit_list;
        owner.set_midi_automator(unit, output);
    }
    return unit;
}

// Also called when making the output unit throws, so it has to work with only the automator built.
void CMidiAutomator::ForgetUnit() {
    CUG::ForgetUnit();
    hidden_.Forget();
}
