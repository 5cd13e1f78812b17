/*
 * Registers CLED with the archive as a class derived from CUG, and passes the base record before
 * the rectangle in both loading and saving.
 */
#include "module_docs/controls/cled.h"

#include "platform/archive.h"

std::unique_ptr<CDocOb> CLED::Create(Module_Info* type) {
    return std::make_unique<CLED>(type);
}

const vl::ArchiveClass& CLED::archive_class() {
    static const vl::ArchiveClass record("CLED", 1, vl::SchemaRule::exact, &CUG::archive_class(),
                                         vl::archive_factory<CLED>());
    return record;
}

void CLED::Serialize(vl::Archive& ar) {
    CUG::Serialize(ar);
    archive_rect(ar, old_rect_);
}
