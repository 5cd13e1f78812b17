// The archived classes of the document model, entered into the class registry that project
// reads use. Each document class with an archive record is listed in the source file.
#pragma once

namespace vl {
class ArchiveClassRegistry;
}

void add_document_archive_classes(vl::ArchiveClassRegistry& registry);
