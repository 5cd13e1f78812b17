// The module document classes of this library, handed to the module registry (by row) and to
// the project reader (by archive class name) at start-up.
#pragma once

#include <span>

#include "document/module_class_table.h"

namespace vl {
class ArchiveClassRegistry;
}

std::span<const DocumentClassRow> module_document_classes();
void add_editor_archive_classes(vl::ArchiveClassRegistry& registry);
