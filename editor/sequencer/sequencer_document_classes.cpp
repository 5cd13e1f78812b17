/*
 * Contributes an empty row list and leaves the archive registry unchanged.
 */
#include "editor/sequencer/sequencer_document_classes.h"

#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> sequencer_document_classes() {
    return {};
}

void add_sequencer_archive_classes(vl::ArchiveClassRegistry&) {}
