/*
 * Lists the two SoundFont modules that can be created by number and registers their archive
 * records, along with that of their shared base, which has no row.
 */
#include "module_docs/soundfont/soundfont_document_classes.h"

#include "module_docs/soundfont/cosc_sf.h"
#include "module_docs/soundfont/ctl_sample_play2.h"
#include "module_docs/soundfont/ctl_soundfont_base.h"
#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> soundfont_document_classes() {
    // Static storage lets the returned span outlive the call.
    static constexpr DocumentClassRow kRows[] = {
        {86, &Ctl_SamplePlay2::Create},  // "Soundfont Player"
        {114, &Cosc_sf::Create},         // "Soundfont Oscillator"
    };
    return kRows;
}

void add_soundfont_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(Ctl_Soundfont_base::archive_class());
    registry.add(Cosc_sf::archive_class());
    registry.add(Ctl_SamplePlay2::archive_class());
}
