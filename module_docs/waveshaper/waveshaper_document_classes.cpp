/*
 * Lists the wave shaper document classes twice: as rows pairing a number with a create function,
 * and as archive classes added to a registry.
 */
#include "module_docs/waveshaper/waveshaper_document_classes.h"

#include "module_docs/waveshaper/ctl_wave_shape.h"
#include "module_docs/waveshaper/ctl_wave_shape2.h"
#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> waveshaper_document_classes() {
    // Static storage, so the returned span stays valid after the call.
    static constexpr DocumentClassRow kRows[] = {
        {47, &Ctl_WaveShape::Create},   // "WaveShaper"
        {76, &Ctl_WaveShape2::Create},  // "WaveShaper2"
    };
    return kRows;
}

void add_waveshaper_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(Ctl_WaveShape::archive_class());
    registry.add(Ctl_WaveShape2::archive_class());
}
