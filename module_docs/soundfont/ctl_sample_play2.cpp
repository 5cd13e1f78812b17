/*
 * Creates the player's document object and reads both layouts of its value, the older one by
 * switching the datatype around the base record.
 */
#include "module_docs/soundfont/ctl_sample_play2.h"

#include "platform/archive.h"

std::unique_ptr<CDocOb> Ctl_SamplePlay2::Create(Module_Info* type) {
    return std::make_unique<Ctl_SamplePlay2>(type);
}

const vl::ArchiveClass& Ctl_SamplePlay2::archive_class() {
    static const vl::ArchiveClass record("Ctl_SamplePlay2", 1, vl::SchemaRule::exact,
                                         &Ctl_Soundfont_base::archive_class(),
                                         vl::archive_factory<Ctl_SamplePlay2>());
    return record;
}

void Ctl_SamplePlay2::Serialize(vl::Archive& ar) {
    if (ar.is_storing() || ar.file_version() >= kFirstVersionWithTextValues) {
        Ctl_Soundfont_base::Serialize(ar);
        return;
    }
    // The base must read integers here; text is restored before ParseValue stores the path that
    // follows the record.
    SetDatatype(DT_ENUM);
    Ctl_Soundfont_base::Serialize(ar);
    SetDatatype(DT_TEXT);
    const std::string path = ar.read_text();
    ParseValue(0, path);
}
