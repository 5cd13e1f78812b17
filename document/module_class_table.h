// The creators of each built-in module type, found by module-table row: the editor creator
// that makes the type's document object and the DSP creator that makes its engine unit.
//
// The classes live in several libraries (the engine's own units, the signal and control modules,
// the panel controls, hosting), most of them built above the document model, so each library
// hands its rows to the tables when the program starts, before the registry is built:
//     static const UnitClassRow kRows[] = {{71, &make_unit<ug_adder>}, ...};
//     register_unit_classes(kRows);
// A row without a registered unit class keeps a refusing creator (the module cannot be given a
// unit yet); a row without a registered document class makes a plain module (CUG).
// A unit class whose processing is not written yet is still registered, marked as not running:
// its pins describe the type's modules (so projects load with every plug and wire), while any
// request for a unit to run is refused.
// Start-up only (GUI thread); the tables are read-only while an engine runs.
#pragma once

#include <memory>
#include <span>

#include "engine/unit_class_row.h"

class CDocOb;
class Module_Info;

using EditorCreator = std::unique_ptr<CDocOb> (*)(Module_Info* type);

struct UnitClassRow {
    int row;
    DspCreator create;
    // False for a class that only describes its pins: the registry asks it for pins but never
    // hands out one of its units.
    bool runs = true;
};

struct DocumentClassRow {
    int row;
    EditorCreator create;
};

// Enters rows (later registrations of a row replace earlier ones); rows outside the table are
// ignored. A registry that already exists takes the new creators and describes the pins again.
void register_unit_classes(std::span<const UnitClassRow> rows);
void register_document_classes(std::span<const DocumentClassRow> rows);

// The creator registered for a row, or none; the row as registered (none: a null creator).
DspCreator registered_unit_class(int row);
UnitClassRow registered_unit_row(int row);
EditorCreator registered_document_class(int row);

// The editor creator of every row without a class of its own: a plain module of the type.
std::unique_ptr<CDocOb> make_plain_module(Module_Info* type);

// The rows whose unit classes the engine itself provides ("Container", "IO Mod", "Control
// Plugs"); registered from the start.
std::span<const UnitClassRow> engine_unit_class_rows();
