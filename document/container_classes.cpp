/*
 * Adds the records of five classes to the registry passed in; each record is fetched from its
 * class's own archive_class(), so nothing is built here.
 */
#include "document/container_classes.h"

#include "document/container.h"
#include "document/cug_with_patches.h"
#include "document/legacy_graphic_objects.h"
#include "platform/archive_class_registry.h"

void add_container_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(CUG_with_patches::archive_class());
    registry.add(CContainer::archive_class());
    registry.add(CGraphicObject::archive_class());
    registry.add(CLine::archive_class());
    registry.add(CPanelBox::archive_class());
}
