// The engine unit classes this program is built with, entered in the module registry's class
// table for the module-table rows they serve. The classes live in the signal and control module
// libraries and in the plug-in shell, all above the document model, so the program hands them
// over at start-up, before the registry describes its types' pins and before any project is
// read: until then every such row refuses to make a unit.
#pragma once

#include <span>
#include <string_view>

#include "document/module_class_table.h"

// Every built unit class, by row. Several rows may share one class (old types kept for old
// projects).
std::span<const BuiltUnitClass> built_unit_classes();

// Enters every built unit class for its rows. Runs its work once per process however often and
// from however many threads it is called; later calls return once the first has finished.
void register_built_unit_classes();
