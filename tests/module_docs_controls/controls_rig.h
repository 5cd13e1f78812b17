// A headless project rig for the panel-control documents: a module registry with the real panel,
// math and logic unit classes and this library's document classes, a recorder on "Audio Out" and a
// probe module on "SV Filter" whose pins the controls are wired to. Projects are made, saved,
// loaded, built and run through the document API.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/container.h"
#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "document/project_engine.h"
#include "engine/gui_update_queue.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "module_docs/controls/control_base.h"
#include "module_docs/controls/controls_document_classes.h"
#include "modules/control/logic/logic_unit_classes.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "modules/signal/math/math_unit_classes.h"
#include "platform/archive.h"
#include "tests/document/project_fixture.h"
#include "tests/support/document_project.h"

namespace controls_test {

inline constexpr int kRecorderRow = 1;     // "Audio Out"
inline constexpr int kProbeRow = 12;       // "SV Filter"
inline constexpr int kMidiSourceRow = 16;  // "MIDI In"

// Inputs of every kind a control adopts: a cutoff with a range, a file name, a list, a pin
// whose controls ignore program changes, and a text the probe records.
class probe_unit : public ug_base {
public:
    float* cutoff_ = nullptr;
    std::string file_;
    int16_t wave_ = 0;
    float* bank_ = nullptr;
    std::string text_;
    // The file name as a unit that opens its file when the engine starts sees it.
    std::string file_at_open_;

    void open() override {
        ug_base::open();
        file_at_open_ = file_;
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Cutoff", DR_IN, DT_AUDIO, "2.5", "100, 0, 5, -5", 0u,
                          "Filter cutoff", &cutoff_);
        pins.emplace_back(&file_, "File", DR_IN, DT_TEXT, "", "wav", IO_FILENAME, "Sample file");
        pins.emplace_back(&wave_, "Wave", DR_IN, DT_ENUM, "1", "Sine=0,Saw,Square", 0u, "Wave");
        pins.emplace_back(nullptr, "Bank", DR_IN, DT_AUDIO, "", "", IO_IGNORE_PROGRAM_CHANGE,
                          "Bank", &bank_);
        pins.emplace_back(&text_, "Text", DR_IN, DT_TEXT, "", "", 0u, "Text");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<probe_unit>();
    }
    std::string_view unit_class_name() const override { return "probe_unit"; }
};

inline void add_family(std::vector<UnitClassRow>& rows, std::span<const BuiltUnitClass> family) {
    for (const BuiltUnitClass& entry : family)
        rows.push_back({entry.row, entry.create, entry.runs});
}

inline Module_Registry::Options controls_registry_options() {
    Module_Registry::Options options;
    add_family(options.unit_classes, panel_unit_classes());
    add_family(options.unit_classes, math_unit_classes());
    add_family(options.unit_classes, logic_unit_classes());
    options.unit_classes.push_back({kRecorderRow, &make_unit<project_test::recorder_unit>});
    options.unit_classes.push_back({kProbeRow, &make_unit<probe_unit>});
    options.unit_classes.push_back({kMidiSourceRow, &make_unit<project_test::midi_source_unit>});
    options.document_classes = {{3, &CContainer::Create}};
    for (const DocumentClassRow& row : controls_document_classes())
        options.document_classes.push_back(row);
    return options;
}

inline const vl::ArchiveClassRegistry& controls_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        return r;
    }();
    return registry;
}

// Counts what a listener hears, by code and argument.
class Recorder : public Notifiable {
public:
    void OnNotify(Notifier*, int32_t code, intptr_t argument) override {
        heard.emplace_back(code, argument);
    }
    int Count(int32_t code, intptr_t argument) const {
        int n = 0;
        for (const auto& [c, a] : heard)
            n += c == code && a == argument ? 1 : 0;
        return n;
    }
    std::vector<std::pair<int32_t, intptr_t>> heard;
};

class ControlsProject : public doc_project::DocumentProject {
protected:
    ControlsProject() : DocumentProject(controls_registry_options(), controls_classes()) {}
};

}  // namespace controls_test
