#include "document/document_archive_classes.h"

#include "document/doc_ob.h"
#include "platform/archive_class_registry.h"

void add_document_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(CDocOb::archive_class());
}
