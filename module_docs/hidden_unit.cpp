/*
 * Keeps one extra unit through two stages of ownership: pending_ owns it from Make until
 * AdoptInto, after which unit_ is only an observer.
 */
#include "module_docs/hidden_unit.h"

#include "document/module_info.h"
#include "document/module_registry.h"
#include "document/module_type_lookup.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"

namespace {

// Prefers the installed lookup when it is a full registry, and otherwise uses the shared instance.
Module_Registry* installed_registry() {
    if (auto* registry = dynamic_cast<Module_Registry*>(ModuleTypeLookup::installed()))
        return registry;
    return Module_Registry::Instance();
}

}  // namespace

HiddenUnit::~HiddenUnit() {
    // A pending unit dies with this object and needs no detaching. An adopted one is dereferenced
    // here, so Forget must run before the engine deletes it.
    if (unit_ != nullptr && !pending_)
        unit_->set_module(nullptr);
}

ug_base* HiddenUnit::Make(std::string_view type_id, ug_module_link* module, VlAudioMaster* master) {
    Forget();
    Module_Registry* registry = installed_registry();
    if (registry == nullptr)
        return nullptr;
    Module_Info* type = registry->TypeAtPosition(registry->IndexOf(type_id));
    if (type == nullptr)
        return nullptr;
    std::unique_ptr<ug_base> unit = type->CreateDspObject();
    if (!unit)
        return nullptr;
    // If this throws, the local owner frees the unit and nothing is left pending.
    unit->setup_plugs(module, master);
    unit_ = unit.get();
    pending_ = std::move(unit);
    return unit_;
}

ug_base* HiddenUnit::AdoptInto(ug_container& unit_list, ug_container* parent) {
    if (!pending_)
        return nullptr;
    // The move empties pending_, so a second call returns null.
    ug_base* adopted = unit_list.adopt_unit(std::move(pending_));
    if (parent != nullptr) {
        adopted->set_container(parent);
        adopted->set_parent(parent);
    }
    unit_ = adopted;
    return adopted;
}

void HiddenUnit::Forget() {
    pending_.reset();
    unit_ = nullptr;
}
