/*
 * Fills the archive registry with the document model's classes: one function takes the caller's
 * registry by reference and adds the record that each listed class returns from its static
 * archive_class(). It keeps no state and returns nothing, so its whole effect lies in the registry
 * passed in.
 */
#include "document/document_archive_classes.h"

#include "document/control_ob.h"
#include "document/cug.h"
#include "document/doc_ob.h"
#include "document/imbedded_file.h"
#include "document/line2.h"
#include "document/panel_box2.h"
#include "document/plug2.h"
#include "document/plug_controled.h"
#include "document/plug_io2.h"
#include "document/plug_nameable.h"
#include "document/portal.h"
#include "document/skin_bitmap.h"
#include "document/skin_info.h"
#include "document/tab_box.h"
#include "platform/archive_class_registry.h"

// Registration is by explicit list, so a new archived document class needs its own line here;
// deriving from a listed class does not add one.
void add_document_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(CDocOb::archive_class());
    registry.add(CUG::archive_class());
    registry.add(CLine2::archive_class());
    registry.add(CPlug2::archive_class());
    registry.add(CPlugNameable::archive_class());
    registry.add(CPlugIO2::archive_class());
    registry.add(CPlugControled::archive_class());
    registry.add(imbedded_file::archive_class());
    registry.add(CPanelBox2::archive_class());
    registry.add(CPortal::archive_class());
    registry.add(CTabBox::archive_class());
    registry.add(control_ob::archive_class());
    registry.add(control_group_ob::archive_class());
    registry.add(SkinInfo::archive_class());
    registry.add(SkinFontInfo::archive_class());
    registry.add(CSkinBitmap::archive_class());
    registry.add(CAnimBitmap::archive_class());
}
