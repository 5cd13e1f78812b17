// A headless project rig for the module documents of the editor library: a module registry that
// carries the real unit classes of the delay, MIDI, logic, panel and math families and the
// editor library's document classes, with a few small units of the tests' own on rows whose real
// units are not needed (an impulse, a gain, a recorder, a MIDI source and sink, a route probe and
// an automatable panel control). Projects are made, saved, loaded, built and run through the
// document API.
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
#include "engine/ug_control.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "module_docs/module_document_classes.h"
#include "modules/control/logic/logic_unit_classes.h"
#include "modules/control/midi/midi_unit_classes.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "modules/signal/delays/delays_unit_classes.h"
#include "modules/signal/math/math_unit_classes.h"
#include "platform/archive.h"
#include "tests/document/project_fixture.h"
#include "tests/support/document_project.h"

namespace editor_test {

// Rows the tests give units of their own.
inline constexpr int kRecorderRow = 1;     // "Audio Out"
inline constexpr int kControlRow = 5;      // "Slider"
inline constexpr int kListRow = 7;         // "List Entry"
inline constexpr int kNoteSourceRow = 9;   // "Midi to CV"
inline constexpr int kGainRow = 11;        // "Level Adj"
inline constexpr int kRouteProbeRow = 12;  // "SV Filter"
inline constexpr int kMidiSourceRow = 16;  // "MIDI In"
inline constexpr int kMidiSinkRow = 30;    // "MIDI Out"
inline constexpr int kAdderRow = 71;       // "Float Adder"
inline constexpr int kImpulseRow = 80;     // "1 KHz Tone"

// 1.0 at sample 0 of the engine's clock, silence after.
class impulse_unit : public ug_base {
public:
    float* out_ = nullptr;

    impulse_unit() { set_process_routine(&impulse_unit::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "Impulse", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<impulse_unit>();
    }
    std::string_view unit_class_name() const override { return "impulse_unit"; }
    bool can_sleep() const override { return false; }
    void open() override {
        ug_base::open();
        get_plug(0)->TransmitState(clock(), ST_RUN);
    }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count; ++i)
            out_[offset + i] = clock() + i == 0 ? 1.0f : 0.0f;
    }
};

// Four audio inputs named "a" to "d": routes wired to them take their names.
class route_probe_unit : public ug_base {
public:
    float* in_[4] = {};
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        for (const char* name : {"a", "b", "c", "d"})
            pins.emplace_back(nullptr, name, DR_IN, DT_AUDIO, "0", "", 0u, "", &in_[pins.size()]);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<route_probe_unit>();
    }
};

// A panel control's unit that records the controller values and programs it is given; it
// reports 0.5 as its value.
class automated_unit : public ug_control {
public:
    std::vector<float> values_;
    std::vector<int> programs_;
    std::vector<sample_time> program_times_;

    automated_unit() {
        values_.reserve(64);
        programs_.reserve(64);
        program_times_.reserve(64);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<automated_unit>();
    }
    std::string_view unit_class_name() const override { return "automated_unit"; }
    bool set_normalised(float value) override {
        if (values_.size() < values_.capacity())
            values_.push_back(value);
        return true;
    }
    float get_normalised() const override { return 0.5f; }
    void on_patch_change(int program, bool) override {
        if (programs_.size() < programs_.capacity())
            programs_.push_back(program);
        if (program_times_.size() < program_times_.capacity())
            program_times_.push_back(clock());
    }
};

// The "List Entry" document side as far as these tests need it: it counts the requests that
// reach its outputs.
class ListProbe : public CUG {
public:
    explicit ListProbe(Module_Info* type = nullptr) : CUG(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type) {
        return std::make_unique<ListProbe>(type);
    }
    void OnPlugMessage(CPlug2*, CPlug2*, int code) override { messages.push_back(code); }
    std::vector<int> messages;
};

inline void add_family(std::vector<UnitClassRow>& rows, std::span<const BuiltUnitClass> family) {
    for (const BuiltUnitClass& entry : family)
        rows.push_back({entry.row, entry.create, entry.runs});
}

inline Module_Registry::Options editor_registry_options() {
    Module_Registry::Options options;
    for (std::span<const BuiltUnitClass> family :
         {math_unit_classes(), delays_unit_classes(), logic_unit_classes(), midi_unit_classes(),
          panel_unit_classes()})
        add_family(options.unit_classes, family);
    const UnitClassRow own[] = {
        {kRecorderRow, &make_unit<project_test::recorder_unit>},
        {kControlRow, &make_unit<automated_unit>},
        {kNoteSourceRow, &make_unit<project_test::note_source_unit>},
        {kGainRow, &make_unit<project_test::gain_unit>},
        {kRouteProbeRow, &make_unit<route_probe_unit>},
        {kMidiSourceRow, &make_unit<project_test::midi_source_unit>},
        {kMidiSinkRow, &make_unit<engine_test::test_midi_sink>},
        {kAdderRow, &make_unit<project_test::adder_unit>},
        {kImpulseRow, &make_unit<impulse_unit>},
    };
    options.unit_classes.insert(options.unit_classes.end(), std::begin(own), std::end(own));
    options.document_classes = {{3, &CContainer::Create},
                                {kControlRow, &project_test::TestControl::Create},
                                {kListRow, &ListProbe::Create}};
    for (const DocumentClassRow& row : module_document_classes())
        options.document_classes.push_back(row);
    return options;
}

inline const vl::ArchiveClassRegistry& editor_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_editor_archive_classes(r);
        r.add(project_test::TestControl::archive_class());
        return r;
    }();
    return registry;
}

class EditorProject : public doc_project::DocumentProject {
protected:
    EditorProject() : DocumentProject(editor_registry_options(), editor_classes()) {}
};

}  // namespace editor_test
