/*
 * Contributes an empty row list and leaves the archive registry unchanged.
 */
#include "editor/soundfont/soundfont_document_classes.h"

#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> soundfont_document_classes() {
    return {};
}

void add_soundfont_archive_classes(vl::ArchiveClassRegistry&) {}
