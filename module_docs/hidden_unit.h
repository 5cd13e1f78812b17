// The second engine unit that a few modules build for themselves: a unit of an internal module
// type (never placed by users, no document object of its own), bound to the same document module
// as the module's own unit. It carries part of the module's plugs, so the processing order can
// place the two halves apart. Made with the module's unit, kept here until the module's unit list
// adopts it, then owned by the engine like every other unit.
// Building thread (the engine build), except the destructor (GUI thread).
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_base.h"

class VlAudioMaster;
class ug_container;
class ug_module_link;

class HiddenUnit {
public:
    HiddenUnit() = default;
    // An adopted unit that outlives the module must not reach back into it.
    ~HiddenUnit();
    HiddenUnit(const HiddenUnit&) = delete;
    HiddenUnit& operator=(const HiddenUnit&) = delete;

    // A new unit of the internal type with that type id, found in the installed module registry,
    // with its plugs set up from the module's plugs. None when no type has the id. Throws
    // ModuleUnitUnavailable when the type's unit class does not run. A unit made before and not
    // adopted yet is dropped first.
    ug_base* Make(std::string_view type_id, ug_module_link* module, VlAudioMaster* master);
    // The unit list adopts the unit made last; with a container unit given, that becomes its
    // container and parent (as for the module's own unit). None when nothing waits.
    ug_base* AdoptInto(ug_container& unit_list, ug_container* parent);
    // Drops a unit that was not adopted and forgets the adopted one (the engine deletes it).
    void Forget();

    ug_base* get() const { return unit_; }

private:
    std::unique_ptr<ug_base> pending_;
    ug_base* unit_ = nullptr;
};
