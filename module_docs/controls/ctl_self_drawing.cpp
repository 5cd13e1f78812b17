/*
 * Registers the record type and reads the CControl data, stepping over the extra words some file
 * versions hold.
 */
#include "module_docs/controls/ctl_self_drawing.h"

#include "platform/archive.h"

const vl::ArchiveClass& Ctl_SelfDrawing::archive_class() {
    static const vl::ArchiveClass record("Ctl_SelfDrawing", 1, vl::SchemaRule::exact,
                                         &CControl::archive_class(),
                                         vl::archive_factory<Ctl_SelfDrawing>());
    return record;
}

void Ctl_SelfDrawing::Serialize(vl::Archive& ar) {
    CControl::Serialize(ar);
    if (ar.is_loading() && ar.file_version() >= kFirstVersionWithExtraWords &&
        ar.file_version() <= kLastVersionWithExtraWords) {
        // Both words must be consumed, or whatever follows would be read 8 bytes early.
        ar.read_i32();
        ar.read_i32();
    }
}
