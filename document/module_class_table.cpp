/*
 * Keeps two arrays for the whole process, one of engine-unit creators and one of document
 * creators, both indexed by module-table row. The register functions write to them and the lookup
 * functions read them, which is how the registry gets its creators while it builds its types. A
 * row registered once the process registry exists is stored here first and then passed on to that
 * registry, so its type takes the new creator too.
 */
#include "document/module_class_table.h"

#include <array>

#include "document/container.h"
#include "document/control_ob.h"
#include "document/cug.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/panel_box2.h"
#include "document/portal.h"
#include "document/tab_box.h"
#include "engine/ug_container.h"
#include "engine/ug_control_plugs.h"
#include "engine/ug_io_mod.h"

namespace {

constexpr int kContainerRow = 3;
constexpr int kIoModRow = 4;
constexpr int kControlPlugsRow = 121;

// The document model's own module classes: panel layout objects and free controls.
const DocumentClassRow kDocumentRows[] = {
    {3, &CContainer::Create},          // "Container": every new one comes with its IO module
    {35, &CPanelBox2::Create},         // "Panel Group"
    {97, &CTabBox::Create},            // "Tabbed Box"
    {102, &CPortal::Create},           // "Sub Panel"
    {119, &control_ob::Create},        // "Free Control"
    {120, &control_group_ob::Create},  // "Control Group"
};

const UnitClassRow kEngineRows[] = {
    {kContainerRow, &make_unit<ug_container>},
    {kIoModRow, &make_unit<ug_io_mod>},
    {kControlPlugsRow, &make_unit<ug_control_plugs>},
};

struct ClassTables {
    std::array<UnitClassRow, kBuiltInModuleTypeCount> units{};
    std::array<EditorCreator, kBuiltInModuleTypeCount> documents{};

    // A slot that no row fills keeps a null creator and row number 0.
    ClassTables() {
        for (const UnitClassRow& row : kEngineRows)
            units[static_cast<size_t>(row.row)] = row;
        for (const DocumentClassRow& row : kDocumentRows)
            documents[static_cast<size_t>(row.row)] = row.create;
    }
};

ClassTables& tables() {
    // Built on first use, so a static object in another library can register rows before the other
    // statics here would be initialised.
    static ClassTables instance;
    return instance;
}

bool is_row(int row) {
    return row >= 0 && row < kBuiltInModuleTypeCount;
}

}  // namespace

void register_unit_classes(std::span<const UnitClassRow> rows) {
    for (const UnitClassRow& row : rows) {
        if (!is_row(row.row))
            continue;
        tables().units[static_cast<size_t>(row.row)] = row;
        // Instance() is null until Acquire has built the registry. Rows registered earlier go to
        // the table alone, and Build reads them from there.
        if (Module_Registry* registry = Module_Registry::Instance())
            registry->TakeUnitClass(row);
    }
}

void register_document_classes(std::span<const DocumentClassRow> rows) {
    for (const DocumentClassRow& row : rows) {
        if (!is_row(row.row))
            continue;
        tables().documents[static_cast<size_t>(row.row)] = row.create;
        if (Module_Registry* registry = Module_Registry::Instance())
            registry->TakeDocumentClass(row.row, row.create);
    }
}

DspCreator registered_unit_class(int row) {
    return registered_unit_row(row).create;
}

UnitClassRow registered_unit_row(int row) {
    if (!is_row(row))
        return UnitClassRow{row, nullptr, false};
    UnitClassRow entry = tables().units[static_cast<size_t>(row)];
    // An unregistered slot still says row 0, so a lookup of row 50 would otherwise come back
    // labelled 0.
    entry.row = row;
    return entry;
}

EditorCreator registered_document_class(int row) {
    // A null result makes Module_Info::CreateEditorObject fall back to make_plain_module.
    return is_row(row) ? tables().documents[static_cast<size_t>(row)] : nullptr;
}

std::unique_ptr<CDocOb> make_plain_module(Module_Info* type) {
    return std::make_unique<CUG>(type);
}

std::span<const UnitClassRow> engine_unit_class_rows() {
    return kEngineRows;
}
