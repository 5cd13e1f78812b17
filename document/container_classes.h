// The archived classes that containers add to the tables projects are read with: the module
// with programs, the container and the legacy graphic objects of old files. Kept apart from
// add_document_archive_classes so that a reader may still name another class "CContainer".
// Start-up, before any project is read. (The "Container" type's document-side creator,
// CContainer::Create, is in the class table from the start.)
#pragma once

namespace vl {
class ArchiveClassRegistry;
}

void add_container_archive_classes(vl::ArchiveClassRegistry& registry);
