/*
 * Contributes an empty row list and leaves the archive registry unchanged.
 */
#include "editor/controls/controls_document_classes.h"

#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> controls_document_classes() {
    return {};
}

void add_controls_archive_classes(vl::ArchiveClassRegistry&) {}
