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
#include "editor/controls/controls_document_classes.h"
#include "editor/waveshaper/waveshaper_document_classes.h"
#include "engine/gui_update_queue.h"
#include "engine/lookup_table.h"
#include "engine/vl_audio_master.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "modules/signal/filters/filters_unit_classes.h"
#include "platform/archive.h"
#include "tests/document/project_fixture.h"

namespace waveshaper_test {

// Keeps a complete project in memory for the tests. The fixture's constructor installs the module
// registry and then makes the root; a test adds and wires modules, calls Build to get an engine,
// and Run to push samples through it. Save and Reload send the document through an archive and
// replace the root, so module pointers taken earlier are dead afterwards and Titled finds the new
// ones. The registry, refresh queue and lookup tables are shared by document and engine and
// outlive both.
inline constexpr int kRecorderRow = 1;  // "Audio Out"
inline constexpr int kRampRow = 80;     // "1 KHz Tone"

inline Module_Registry::Options waveshaper_registry_options() {
    Module_Registry::Options options;
    for (const BuiltUnitClass& entry : filters_unit_classes())
        options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    for (const BuiltUnitClass& entry : panel_unit_classes())
        options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    // The test units are entered under the rows of two ordinary modules, so a project that
    // contains "Audio Out" or "1 KHz Tone" runs the recorder or the ramp in their place.
    options.unit_classes.push_back({kRecorderRow, &make_unit<project_test::recorder_unit>});
    options.unit_classes.push_back({kRampRow, &make_unit<project_test::ramp_unit>});
    // This assigns the whole list, so it has to come before the loops that append to it.
    options.document_classes = {{3, &CContainer::Create}};
    for (const DocumentClassRow& row : controls_document_classes())
        options.document_classes.push_back(row);
    for (const DocumentClassRow& row : waveshaper_document_classes())
        options.document_classes.push_back(row);
    return options;
}

// Built once on first use and then shared by reference. Only reading needs it, to turn stored
// class records back into objects; writing an archive below does without.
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

class WaveShaperProject : public ::testing::Test {
protected:
    static constexpr int kBlock = 64;

    WaveShaperProject()
        : registry_(waveshaper_registry_options()), previous_(ModuleTypeLookup::installed()) {
        ModuleTypeLookup::install(&registry_);
        CUG::SetRefreshQueue(&refreshes_);
        root_ = NewRoot();
    }
    ~WaveShaperProject() override {
        // The engine was built from the document, so it goes first. Both have to go while the
        // refresh queue and this registry are still installed, which leaving them to the member
        // destructors would not ensure.
        engine_.reset();
        root_.reset();
        CUG::SetRefreshQueue(nullptr);
        ModuleTypeLookup::install(previous_);
    }

    std::unique_ptr<CContainer> NewRoot() {
        std::unique_ptr<CDocOb> made = registry_.CreateEditorObject("Container");
        // The cast relies on the registry creating a CContainer for this name, as the document
        // class list above arranges; any other class would leave root null for the next line.
        auto root = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(made.release()));
        root->SetDocument(&document_);
        root->SetTitle("Main");
        return root;
    }
    CContainer& root() { return *root_; }

    template <class T = CUG>
    T* Add(std::string_view type_id, std::string_view title = {}) {
        std::unique_ptr<CDocOb> object = registry_.CreateEditorObject(type_id);
        T* module = dynamic_cast<T*>(object.get());
        EXPECT_NE(module, nullptr) << type_id;
        // Ownership passes to the root even when the cast failed, so the returned pointer is a
        // mere view of the module and can be null.
        root_->AddChild(std::move(object));
        if (module != nullptr && !title.empty())
            module->SetTitle(title);
        return module;
    }
    static CPlug2* Plug(CUG* module, std::string_view name) {
        CPlug2* plug = module->FindPlug(name);
        EXPECT_NE(plug, nullptr) << name;
        return plug;
    }
    static CLine2* Wire(CUG* from, std::string_view out, CUG* to, std::string_view in) {
        CLine2* wire = Plug(from, out)->Connect(Plug(to, in));
        EXPECT_NE(wire, nullptr) << out << " -> " << in;
        return wire;
    }
    // Returns null when no title matches, and also when the first match is not a T; later modules
    // with the same title are not tried.
    template <class T = CUG>
    T* Titled(std::string_view title) {
        for (CUG* module : root_->ChildModules()) {
            if (module->GetTitle() == title)
                return dynamic_cast<T*>(module);
        }
        return nullptr;
    }

    std::vector<uint8_t> Save() {
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&registry_);
        ar.write_version_header();
        ar.write_object(root_.get());
        return ar.take_bytes();
    }
    // Takes the bytes before anything is destroyed, then drops the engine ahead of the document it
    // was built from. The reading steps mirror Save: context, version header, object. AfterLoad
    // comes last, when the new root already has its document.
    void Reload() {
        const std::vector<uint8_t> bytes = Save();
        engine_.reset();
        root_.reset();
        vl::Archive ar = vl::Archive::reading(bytes, waveshaper_classes());
        ar.set_context(&registry_);
        ar.read_version_header();
        root_ = ar.read_owned<CContainer>();
        ar.require_all_owned();
        ASSERT_NE(root_, nullptr);
        root_->SetDocument(&document_);
        root_->AfterLoad();
    }
    template <class T>
    std::vector<uint8_t> RecordOf(const T& object) {
        // No version header is written for a single record, so ReadRecord has to be told the
        // version. That also lets a test read bytes as a chosen file version.
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&registry_);
        ar.write_object(&object);
        return ar.take_bytes();
    }
    template <class T>
    std::unique_ptr<T> ReadRecord(const std::vector<uint8_t>& bytes, int32_t version,
                                  size_t* left_over = nullptr) {
        vl::Archive ar = vl::Archive::reading(bytes, waveshaper_classes());
        ar.set_context(&registry_);
        ar.set_file_version(version);
        std::unique_ptr<T> object = ar.read_owned<T>();
        ar.require_all_owned();
        if (left_over != nullptr)
            *left_over = ar.remaining();
        return object;
    }

    bool Build() {
        // The old engine must go before the next line destroys the old master it runs on. On
        // failure engine_ stays null and the reason is in failure_.
        engine_.reset();
        master_ = std::make_unique<VlAudioMaster>();
        master_->SetHostBlockSize(kBlock);
        master_->SetLookupTables(&tables_);
        engine_ = ProjectEngine::Build(*root_, *master_, &failure_);
        if (engine_ == nullptr)
            return false;
        engine_->Start();
        master_->SetRunning(true);
        return true;
    }
    void Run(int samples) {
        // Runs whole blocks of 64, so the count is rounded up: 100 samples give two blocks, or 128
        // samples, and 0 gives none.
        for (int done = 0; done < samples; done += kBlock)
            master_->Process(kBlock);
    }
    template <class Unit>
    static Unit* UnitOf(CUG* module) {
        // Gives null for a null module, for one without a unit and for a unit of another class, so
        // a test can check a single result.
        return module != nullptr ? dynamic_cast<Unit*>(module->Unit()) : nullptr;
    }

    Module_Registry registry_;
    ModuleTypeLookup* previous_;
    GuiUpdateQueue refreshes_;
    // Outlives every engine, as the application's named tables do.
    LookupTableRegistry tables_;
    doc_test::FakeDocument document_;
    std::unique_ptr<CContainer> root_;
    // Declared before engine_, so that the engine is destroyed first if both are left to the
    // member destructors.
    std::unique_ptr<VlAudioMaster> master_;
    std::unique_ptr<ProjectEngine> engine_;
    EngineBuildFailure failure_;
    project_test::Messages messages_;
};

}  // namespace waveshaper_test
