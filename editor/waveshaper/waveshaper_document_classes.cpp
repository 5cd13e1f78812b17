/*
 * Contributes an empty row list and leaves the archive registry unchanged.
 */
#include "editor/waveshaper/waveshaper_document_classes.h"

#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> waveshaper_document_classes() {
    return {};
}

void add_waveshaper_archive_classes(vl::ArchiveClassRegistry&) {}
