/*
 * Contributes an empty row list and leaves the archive registry unchanged.
 */
#include "editor/displays/displays_document_classes.h"

#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> displays_document_classes() {
    return {};
}

void add_displays_archive_classes(vl::ArchiveClassRegistry&) {}
