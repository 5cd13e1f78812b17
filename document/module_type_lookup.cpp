/*
 * Keeps one process-wide pointer to the installed lookup, unowned and unlocked; it is null until
 * install is called, so callers of installed must allow for none.
 */
#include "document/module_type_lookup.h"

#include "document/doc_ob.h"

namespace {
ModuleTypeLookup* g_installed_lookup = nullptr;
}  // namespace

ModuleTypeLookup* ModuleTypeLookup::installed() {
    return g_installed_lookup;
}

void ModuleTypeLookup::install(ModuleTypeLookup* lookup) {
    g_installed_lookup = lookup;
}
