// The container's side of the engine build: which unit list each child's unit joins (and so
// which units form one polyphonic voice), the connections along the wires, and the hidden
// connections that tie panel controls to the container's MIDI automator.
#include <memory>

#include "document/container.h"
#include "document/line2.h"
#include "document/module_info.h"
#include "document/module_table.h"
#include "document/panel_control.h"
#include "document/plug2.h"
#include "engine/ug_container.h"
#include "engine/ug_control.h"
#include "engine/uplug.h"
#include "platform/message_sink.h"
#include "platform/text_number.h"

namespace {

// Plugs the automation connections use, by name.
constexpr const char* kAutomatorOutPlug = "Hidden Output";
constexpr const char* kAutomatorOutputInPlug = "Hidden Input";
constexpr const char* kChannelPlug = "Channel";
constexpr const char* kControllerIdPlug = "MIDI Controller ID";
constexpr const char* kNoController = "-1";

ug_container* as_container_unit(ug_base* unit) {
    return dynamic_cast<ug_container*>(unit);
}

}  // namespace

bool CContainer::HasNoteSourceInside() const {
    for (CUG* module : ChildModules()) {
        if (module->Type() != nullptr && module->Type()->HasFlag(MI_NOTE_SOURCE))
            return true;
    }
    return false;
}

void CContainer::ApplyUnitSettings(ug_container& unit) const {
    // The engine reads these two when it builds voices, before any plug value reaches the unit.
    if (const CPlug2* polyphony = FindPlug("Polyphony"))
        unit.set_polyphony_setting(static_cast<int>(vl::parse_int(polyphony->ValueText())));
    if (const CPlug2* automation = FindPlug("MIDI Automation"))
        unit.set_midi_automation(vl::parse_int(automation->ValueText()) != 0);
}

std::unique_ptr<ug_base> CContainer::CreateUnit(VlAudioMaster* master) {
    std::unique_ptr<ug_base> unit = CUG_with_patches::CreateUnit(master);
    ug_container* own = as_container_unit(unit.get());
    if (own == nullptr)
        return unit;
    ApplyUnitSettings(*own);
    BuildChildUnits(*own);
    return unit;
}

void CContainer::BuildChildUnits(ug_container& unit_list) {
    auto* own_unit = as_container_unit(Unit());
    VlAudioMaster* master = unit_list.audio_master();

    // Phase 1, units.
    for (CUG* module : ChildModules()) {
        if (module->IsDisabled())
            continue;
        auto* inner = dynamic_cast<CContainer*>(module);
        if (inner != nullptr && !inner->HasNoteSourceInside()) {
            // No voice domain of its own: its modules join the voices of this list.
            std::unique_ptr<ug_base> made = inner->CUG::CreateUnit(master);
            if (!made)
                continue;
            ug_container* inner_unit = as_container_unit(made.get());
            ug_base* adopted = unit_list.adopt_unit(std::move(made));
            if (inner_unit != nullptr) {
                inner->ApplyUnitSettings(*inner_unit);
                inner->BuildChildUnits(unit_list);
            }
            if (own_unit != nullptr) {
                adopted->set_container(own_unit);
                adopted->set_parent(own_unit);
            }
            adopted->apply_document_plug_values();
            continue;
        }
        // Any other module, and a container with a note source (a voice domain of its own).
        module->ConnectUnit(unit_list, own_unit);
    }

    ConnectChildWires();
    if (own_unit != nullptr && own_unit->midi_automator_output() != nullptr)
        TieAutomation(*own_unit);
}

void CContainer::ConnectChildWires() {
    // Phase 2, wires: each wire is visited once, from the output end it leaves.
    for (CUG* module : ChildModules()) {
        if (module->Unit() == nullptr)
            continue;
        for (const std::unique_ptr<CPlug2>& plug : module->Plugs()) {
            if (plug->Direction() != DR_OUT)
                continue;
            for (CLine2* wire : plug->Wires()) {
                CPlug2* input = wire->OtherEnd(plug.get());
                if (input == plug.get()) {
                    // Only a damaged file holds such a wire; it carries nothing.
                    vl::post_message("The module \"" + module->GetTitle() +
                                     "\" has a wire from its plug \"" + plug->get_name() +
                                     "\" to itself (a damaged file): the wire is left out.");
                    continue;
                }
                CUG* target = input != nullptr ? input->Owner() : nullptr;
                if (target == nullptr || target->Unit() == nullptr)
                    continue;
                // An IO plug whose partner across the boundary carries nothing passes nothing.
                const CPlug2* partner = input->LinkedPlug();
                if (partner != nullptr && partner->EnabledWireCount() == 0)
                    continue;
                ug_base::connect_plugs(module->UnitForPlug(plug.get()), target->UnitForPlug(input));
            }
        }
    }
}

void CContainer::TieAutomation(ug_container& own_unit) {
    // Phase 3, MIDI automation.
    ug_base* automator = own_unit.midi_automator();
    ug_base* automator_output = own_unit.midi_automator_output();
    auto* automator_module = dynamic_cast<CUG*>(automator_output->module());

    // The module wired into the automator's "Channel" is never automated.
    CUG* channel_module = nullptr;
    if (automator_module != nullptr) {
        if (const CPlug2* channel = automator_module->FindPlug(kChannelPlug)) {
            if (const CPlug2* far = channel->ConnectedPlug())
                channel_module = far->Owner();
        }
    }
    if (channel_module != nullptr) {
        if (auto* control = dynamic_cast<ug_control*>(channel_module->Unit())) {
            if (UPlug* id = control->find_plug_by_name(kControllerIdPlug))
                id->SetValueFromText(kNoController);
        }
    }

    UPlug* hidden_out =
        automator != nullptr ? automator->find_plug_by_name(kAutomatorOutPlug) : nullptr;
    UPlug* hidden_in = automator_output->find_plug_by_name(kAutomatorOutputInPlug);
    for (CUG* module : ChildModules()) {
        if (module == channel_module || module->Unit() == nullptr)
            continue;
        const auto* parameter = dynamic_cast<const generic_parameter*>(module);
        if (dynamic_cast<PanelControl*>(module) == nullptr || parameter == nullptr ||
            !parameter->can_be_automated())
            continue;
        ug_base* unit = module->Unit();
        ug_base::connect_plugs(hidden_out, unit->find_plug_by_name("MIDI In"));
        ug_base::connect_plugs(unit->find_plug_by_name("MIDI Out"), hidden_in);
    }
}

void CContainer::PrepareUnitGraph() {
    if (ug_container* root = as_container_unit(Unit()))
        root->BuildEngine();
}
