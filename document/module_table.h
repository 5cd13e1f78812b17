// The static table of the built-in module types. The row number is the type's numeric id and,
// as "BI" and the number, the id text projects name the type by (old projects store the bare
// number), so the order and the number of rows are part of the project format: retired types
// keep their rows. The table ends with a row whose type id is "***".
//
// A row names its document class and its engine unit class. The creators that make them are
// found by row in the class tables (module_class_table.h), because most classes live in
// libraries built above the document model.
#pragma once

#include <cstdint>
#include <span>

// Type flags (Module_Info::Flags). 0x001, 0x002 and 0x400 are kept but tested by nothing.
inline constexpr uint32_t MI_IO_MODULE = 0x004;       // a container's IO module
inline constexpr uint32_t MI_HIDDEN = 0x008;          // never offered in insert menus
inline constexpr uint32_t MI_NOTE_SOURCE = 0x020;     // turns MIDI notes into voices
inline constexpr uint32_t MI_PANEL_VIEW = 0x080;      // shown on the panel (view 128)
inline constexpr uint32_t MI_STRUCTURE_VIEW = 0x100;  // shown in the structure view (256)

inline constexpr int kBuiltInModuleTypeCount = 126;

struct Module_Table_Entry {
    const char* type_id;       // lookup key; the display name when there is no name string
    const char* group_text;    // insert-menu group when there is no group string
    uint32_t name_string_id;   // 0: none
    uint32_t group_string_id;  // 0: none
    uint32_t flags;
    const char* document_class;  // the class the type's editor creator makes
    const char* unit_class;      // the class its engine unit creator makes; "" for none
    const char* note_text;
};

// Every row, the end row ("***") last.
std::span<const Module_Table_Entry> module_table();
