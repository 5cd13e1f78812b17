#pragma once

#include <span>

#include "document/module_class_table.h"
#include "engine/unit_class_row.h"

namespace vl {
class ArchiveClassRegistry;
}

// The unit classes of hosted plug-ins, one entry per module-table row they serve.
std::span<const BuiltUnitClass> hosting_unit_classes();
// The document classes of those modules, by row, and their archive classes.
std::span<const DocumentClassRow> hosting_document_classes();
void add_hosting_archive_classes(vl::ArchiveClassRegistry& registry);
