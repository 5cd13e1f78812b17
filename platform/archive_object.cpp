/*
 * Supplies the root record, without base or factory, so its create() answers nullptr.
 */
#include "platform/archive_object.h"

namespace vl {

void CObject::Serialize(Archive&) {}

const ArchiveClass& CObject::archive_class() {
    static const ArchiveClass record("CObject", 0, SchemaRule::exact, nullptr, nullptr);
    return record;
}

}  // namespace vl
