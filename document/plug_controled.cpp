/*
 * Saves and restores a plug that carries its own direction, data type and file extension, and
 * makes its live value holder again once those are read.
 */
#include "document/plug_controled.h"

#include "platform/archive.h"
#include "platform/text_number.h"

CPlugControled::CPlugControled(CUG* owner, int pin_index) : CPlugNameable(owner, pin_index) {}

const vl::ArchiveClass& CPlugControled::archive_class() {
    static const vl::ArchiveClass record("CPlugControled", 1, vl::SchemaRule::exact,
                                         &CPlugNameable::archive_class(),
                                         vl::archive_factory<CPlugControled>());
    return record;
}

// Storing and loading share the three calls, so their order is the record layout.
void CPlugControled::Serialize(vl::Archive& ar) {
    CPlugNameable::Serialize(ar);
    ar.io(direction_);
    ar.io(data_type_);
    ar.io(file_extension_);
    if (ar.is_loading()) {
        // The engine makes this plug's unit plug from these two numbers.
        if (direction_ < DR_IN || direction_ > DR_PARAMETER || data_type_ < DT_ENUM ||
            data_type_ > DT_FLOAT) {
            throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                                   "Mirroring plug with direction " + vl::format_int(direction_) +
                                       " and data type " + vl::format_int(data_type_));
        }
        // The record holds no value holder. It is made last, because a holder's data type is fixed
        // when it is constructed.
        CreateValueHolder();
    }
}
