/*
 * Contributes an empty row list and leaves the archive registry unchanged.
 */
#include "editor/evolver/evolver_document_classes.h"

#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> evolver_document_classes() {
    return {};
}

void add_evolver_archive_classes(vl::ArchiveClassRegistry&) {}
