/*
 * Contributes an empty row list and leaves the archive registry unchanged.
 */
#include "editor/envelope/envelope_document_classes.h"

#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> envelope_document_classes() {
    return {};
}

void add_envelope_archive_classes(vl::ArchiveClassRegistry&) {}
