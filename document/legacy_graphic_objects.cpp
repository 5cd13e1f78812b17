/*
 * Reads and writes the records of the old graphic classes. Each derived class runs the base part
 * first and then its own fields, so the order of the calls is the file layout. Reading and writing
 * must therefore change together.
 */
#include "document/legacy_graphic_objects.h"

#include "document/plug2.h"
#include "platform/archive.h"

namespace {

constexpr int32_t kFirstVersionWithId = 8;

}  // namespace

const vl::ArchiveClass& CGraphicObject::archive_class() {
    static const vl::ArchiveClass record("CGraphicObject", 1, vl::SchemaRule::exact,
                                         &vl::CObject::archive_class(),
                                         vl::archive_factory<CGraphicObject>());
    return record;
}

void CGraphicObject::Serialize(vl::Archive& ar) {
    if (ar.is_storing()) {
        ar.write_i32(id_);
        // A null reference fills the container's place, so that the reader finds an object there.
        ar.write_object(nullptr);
        archive_rect(ar, rect_);
        return;
    }
    // Before version 8 the stream holds no id, and reading one would swallow the start of the
    // container reference.
    id_ = ar.file_version() >= kFirstVersionWithId ? ar.read_i32() : -1;
    // The enclosing container (normally a reference back to it): not kept.
    const vl::ArchiveClass* container =
        ar.classes() != nullptr ? ar.classes()->find("CContainer") : nullptr;
    // The reference must be read even though nobody wants it, or the rectangle would start at the
    // wrong place. Without a registered CContainer class, any CObject is accepted.
    ar.drop(ar.read_object(container != nullptr ? *container : vl::CObject::archive_class()));
    archive_rect(ar, rect_);
}

const vl::ArchiveClass& CLine::archive_class() {
    static const vl::ArchiveClass record("CLine", 1, vl::SchemaRule::exact,
                                         &CGraphicObject::archive_class(),
                                         vl::archive_factory<CLine>());
    return record;
}

void CLine::Serialize(vl::Archive& ar) {
    CGraphicObject::Serialize(ar);
    if (ar.is_storing()) {
        ar.write_object(from_);
        ar.write_object(to_);
        return;
    }
    from_ = ar.read_reference<CPlug2>();
    to_ = ar.read_reference<CPlug2>();
}

const vl::ArchiveClass& CPanelBox::archive_class() {
    static const vl::ArchiveClass record("CPanelBox", 1, vl::SchemaRule::exact,
                                         &CGraphicObject::archive_class(),
                                         vl::archive_factory<CPanelBox>());
    return record;
}

void CPanelBox::Serialize(vl::Archive& ar) {
    CGraphicObject::Serialize(ar);
    ar.io(title_);
}
