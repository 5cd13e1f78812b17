// A headless project rig for the display documents: a module registry with the real panel,
// monitor and logic unit classes, the panel controls' and the displays' document classes and a MIDI
// source the tests push messages into. Projects are made, saved, loaded, built and run through the
// document API; refreshes the units ask for wait in the rig's queue until Drain.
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
#include "module_docs/displays/displays_document_classes.h"
#include "engine/gui_update_queue.h"
#include "engine/vl_audio_master.h"
#include "modules/control/logic/logic_unit_classes.h"
#include "modules/control/monitors/monitors_unit_classes.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "platform/archive.h"
#include "tests/document/project_fixture.h"

namespace displays_test {

// The row at which the test's own source unit is registered. Adding "MIDI In" then builds a
// midi_source_unit, whose ring a test can fill by hand.
inline constexpr int kMidiSourceRow = 16;  // "MIDI In"

// Appends one family's unit classes to the rows the registry is built from, carrying over the row
// number, factory and runs value of each entry.
inline void add_family(std::vector<UnitClassRow>& rows, std::span<const BuiltUnitClass> family) {
    for (const BuiltUnitClass& entry : family)
        rows.push_back({entry.row, entry.create, entry.runs});
}

// Gathers what the registry needs to make both halves of a module: unit classes for the engine and
// document classes for the editor. A display family left out here could not be created as its own
// document class by Add.
inline Module_Registry::Options displays_registry_options() {
    Module_Registry::Options options;
    add_family(options.unit_classes, panel_unit_classes());
    add_family(options.unit_classes, monitors_unit_classes());
    add_family(options.unit_classes, logic_unit_classes());
    options.unit_classes.push_back({kMidiSourceRow, &make_unit<project_test::midi_source_unit>});
    options.document_classes = {{3, &CContainer::Create}};
    for (const DocumentClassRow& row : controls_document_classes())
        options.document_classes.push_back(row);
    for (const DocumentClassRow& row : displays_document_classes())
        options.document_classes.push_back(row);
    return options;
}

// Built once, on the first call, and then shared. Reading archives are given a reference to it,
// and the static lifetime keeps that reference valid for as long as a test runs.
inline const vl::ArchiveClassRegistry& displays_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        add_displays_archive_classes(r);
        return r;
    }();
    return registry;
}

// Installs its registry and refresh queue in global places for the length of one test, so two of
// these rigs must not overlap in time. Tests usually add modules, wire them, call Build, then Run,
// and Drain the refreshes when the display should catch up.
class DisplaysProject : public ::testing::Test {
protected:
    static constexpr int kBlock = 64;

    DisplaysProject()
        : registry_(displays_registry_options()), previous_(ModuleTypeLookup::installed()) {
        // The registry is installed before the first object is made. The lookup that was there
        // before has already been saved in previous_ by the initialiser list.
        ModuleTypeLookup::install(&registry_);
        CUG::SetRefreshQueue(&refreshes_);
        std::unique_ptr<CDocOb> made = registry_.CreateEditorObject("Container");
        root_.reset(dynamic_cast<CContainer*>(made.release()));
        root_->SetDocument(&document_);
        root_->SetTitle("Main");
    }
    // The order matters. The engine goes first because it was built from the root and the master;
    // the queue is emptied before the root deletes modules that may still wait in it; the global
    // pointers are put back last, before the members they point to are destroyed.
    ~DisplaysProject() override {
        engine_.reset();
        refreshes_.Clear();
        root_.reset();
        CUG::SetRefreshQueue(nullptr);
        ModuleTypeLookup::install(previous_);
    }

    template <class T = CUG>
    T* Add(std::string_view type_id, std::string_view title = {}) {
        std::unique_ptr<CDocOb> object = registry_.CreateEditorObject(type_id);
        // The typed pointer is taken before ownership moves to the root, and stays valid while the
        // root keeps the module. An object of another class still joins the project, but the test
        // fails and gets null.
        T* module = dynamic_cast<T*>(object.get());
        EXPECT_NE(module, nullptr) << type_id;
        root_->AddChild(std::move(object));
        if (module != nullptr && !title.empty())
            module->SetTitle(title);
        return module;
    }
    static CPlug2* Plug(CUG* module, std::string_view name) {
        CPlug2* plug = module->FindPlug(name);
        // EXPECT and not ASSERT, here and in the other helpers that return a value, because a
        // fatal assertion can only be used in a function returning void.
        EXPECT_NE(plug, nullptr) << name;
        return plug;
    }
    static CLine2* Wire(CUG* from, std::string_view out, CUG* to, std::string_view in) {
        CLine2* wire = Plug(from, out)->Connect(Plug(to, in));
        EXPECT_NE(wire, nullptr) << out << " -> " << in;
        return wire;
    }

    // One object's record, written now and read back as a file of the given version.
    template <class T>
    std::vector<uint8_t> RecordOf(const T& object) {
        // The registry is set as the archive's context for writing and again for reading, so both
        // directions work against the same module types.
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&registry_);
        ar.write_object(&object);
        return ar.take_bytes();
    }
    template <class T>
    std::unique_ptr<T> ReadRecord(const std::vector<uint8_t>& bytes, int32_t version,
                                  size_t* left_over) {
        // The version must be set before the object is read, since it decides which fields the
        // record is taken to hold. What remains afterwards is handed back, so a test can tell a
        // record read whole (0) from one with bytes left.
        vl::Archive ar = vl::Archive::reading(bytes, displays_classes());
        ar.set_context(&registry_);
        ar.set_file_version(version);
        std::unique_ptr<T> object = ar.read_owned<T>();
        ar.require_all_owned();
        *left_over = ar.remaining();
        return object;
    }

    // May be called again after the project changes. The old engine is dropped before its master
    // is replaced, and a failed build returns false with the reason in failure_.
    bool Build() {
        engine_.reset();
        master_ = std::make_unique<VlAudioMaster>();
        master_->SetHostBlockSize(kBlock);
        engine_ = ProjectEngine::Build(*root_, *master_, &failure_);
        if (engine_ == nullptr)
            return false;
        engine_->Start();
        master_->SetRunning(true);
        return true;
    }
    // Works in whole blocks and so rounds up: Run(100) processes two blocks, 128 samples.
    void Run(int samples) {
        for (int done = 0; done < samples; done += kBlock)
            master_->Process(kBlock);
    }
    // Gives null for a null module, for one without a unit and for a unit of another class, so one
    // ASSERT_NE covers all three.
    template <class Unit>
    static Unit* UnitOf(CUG* module) {
        return module != nullptr ? dynamic_cast<Unit*>(module->Unit()) : nullptr;
    }

    // Members are destroyed from the bottom up, so keep this order: the engine before the master
    // it runs on, and the registry after everything made from it.
    Module_Registry registry_;
    ModuleTypeLookup* previous_;
    GuiUpdateQueue refreshes_;
    doc_test::FakeDocument document_;
    std::unique_ptr<CContainer> root_;
    std::unique_ptr<VlAudioMaster> master_;
    std::unique_ptr<ProjectEngine> engine_;
    EngineBuildFailure failure_;
    project_test::Messages messages_;
};

}  // namespace displays_test
