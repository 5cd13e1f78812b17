// A headless project rig for the wave-shaper documents: a module registry with the real filter
// and panel unit classes and this library's document classes, a ramp source (n x 0.001 at
// sample n) and a recorder on "Audio Out". Projects are made, saved, loaded, built and run
// through the document API.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "document/container.h"
#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "document/project_engine.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/waveshaper/waveshaper_document_classes.h"
#include "engine/gui_update_queue.h"
#include "engine/lookup_table.h"
#include "engine/vl_audio_master.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "modules/signal/filters/filters_unit_classes.h"
#include "platform/archive.h"
#include "tests/document/project_fixture.h"
#include "tests/support/document_project.h"

namespace waveshaper_test {

inline constexpr int kRecorderRow = 1;  // "Audio Out"
inline constexpr int kRampRow = 80;     // "1 KHz Tone"

inline Module_Registry::Options waveshaper_registry_options() {
    Module_Registry::Options options;
    for (const BuiltUnitClass& entry : filters_unit_classes())
        options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    for (const BuiltUnitClass& entry : panel_unit_classes())
        options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    options.unit_classes.push_back({kRecorderRow, &make_unit<project_test::recorder_unit>});
    options.unit_classes.push_back({kRampRow, &make_unit<project_test::ramp_unit>});
    options.document_classes = {{3, &CContainer::Create}};
    for (const DocumentClassRow& row : controls_document_classes())
        options.document_classes.push_back(row);
    for (const DocumentClassRow& row : waveshaper_document_classes())
        options.document_classes.push_back(row);
    return options;
}

inline const vl::ArchiveClassRegistry& waveshaper_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        add_waveshaper_archive_classes(r);
        return r;
    }();
    return registry;
}

class WaveShaperProject : public doc_project::DocumentProject {
protected:
    WaveShaperProject() : DocumentProject(waveshaper_registry_options(), waveshaper_classes()) {}
};

}  // namespace waveshaper_test
