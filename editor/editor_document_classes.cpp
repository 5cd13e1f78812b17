/*
 * Contributes an empty row list and leaves the archive registry unchanged.
 */
#include "editor/editor_document_classes.h"

#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> editor_document_classes() {
    return {};
}

void add_editor_archive_classes(vl::ArchiveClassRegistry&) {}
