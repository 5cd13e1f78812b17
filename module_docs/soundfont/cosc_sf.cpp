/*
 * Creates the oscillator's document object and reads or writes its record, choosing the layout by
 * file version.
 */
#include "module_docs/soundfont/cosc_sf.h"

#include "platform/archive.h"

std::unique_ptr<CDocOb> Cosc_sf::Create(Module_Info* type) {
    return std::make_unique<Cosc_sf>(type);
}

const vl::ArchiveClass& Cosc_sf::archive_class() {
    static const vl::ArchiveClass record("Cosc_sf", 1, vl::SchemaRule::exact,
                                         &Ctl_Soundfont_base::archive_class(),
                                         vl::archive_factory<Cosc_sf>());
    return record;
}

void Cosc_sf::Serialize(vl::Archive& ar) {
    // Loading is tested first, so storing uses the full base record; old files skip that base.
    if (ar.is_loading() && ar.file_version() <= kLastVersionWithModuleRecordOnly) {
        CUG::Serialize(ar);
        return;
    }
    Ctl_Soundfont_base::Serialize(ar);
}
