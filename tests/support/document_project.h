// A project built through the document model in a test: a registry with the classes a test
// program needs, a root container with a document, modules and wires made by type and plug name,
// saving and reloading the whole project or one record, and an engine built from it and run block
// by block. Test programs derive their fixtures from it, naming their registry and archive classes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "document/container.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/module_type_lookup.h"
#include "document/plug2.h"
#include "document/project_engine.h"
#include "engine/gui_update_queue.h"
#include "engine/lookup_table.h"
#include "engine/vl_audio_master.h"
#include "platform/archive.h"
#include "platform/archive_class_registry.h"
#include "tests/document/project_fixture.h"

namespace doc_project {

class DocumentProject : public ::testing::Test {
protected:
    static constexpr int kBlock = 64;

    DocumentProject(Module_Registry::Options options, const vl::ArchiveClassRegistry& classes)
        : registry_(std::move(options)),
          classes_(classes),
          previous_(ModuleTypeLookup::installed()) {
        ModuleTypeLookup::install(&registry_);
        CUG::SetRefreshQueue(&refreshes_);
        document_.classes = &classes_;
        root_ = NewRoot();
    }
    ~DocumentProject() override {
        engine_.reset();
        root_.reset();
        CUG::SetRefreshQueue(nullptr);
        ModuleTypeLookup::install(previous_);
    }

    std::unique_ptr<CContainer> NewRoot() {
        std::unique_ptr<CDocOb> made = registry_.CreateEditorObject("Container");
        auto root = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(made.release()));
        root->SetDocument(&document_);
        root->SetTitle("Main");
        return root;
    }
    CContainer& root() { return *root_; }

    template <class T = CUG>
    T* Add(std::string_view type_id, std::string_view title = {}) {
        return AddTo<T>(*root_, type_id, title);
    }
    template <class T = CUG>
    T* AddTo(CContainer& container, std::string_view type_id, std::string_view title = {}) {
        std::unique_ptr<CDocOb> object = registry_.CreateEditorObject(type_id);
        T* module = dynamic_cast<T*>(object.get());
        EXPECT_NE(module, nullptr) << type_id;
        container.AddChild(std::move(object));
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
    // Into a container from outside (its spare plug, then the IO module's paired plug), and out
    // of one to a module outside.
    static void WireInto(CUG* source, std::string_view out, CContainer* box, CUG* inner,
                         std::string_view in) {
        CPlug2* spare = Plug(box, "Spare");
        ASSERT_NE(Plug(source, out)->Connect(spare), nullptr);
        CPlug2* inside = spare->LinkedPlug();
        ASSERT_NE(inside, nullptr);
        ASSERT_NE(inside->Connect(Plug(inner, in)), nullptr);
    }
    static void WireOut(CUG* inner, std::string_view out, CContainer* box, CUG* target,
                        std::string_view in) {
        CPlug2* spare = Plug(box->FindOrCreateIoModule(), "Spare");
        ASSERT_NE(Plug(inner, out)->Connect(spare), nullptr);
        CPlug2* outside = spare->LinkedPlug();
        ASSERT_NE(outside, nullptr);
        ASSERT_NE(outside->Connect(Plug(target, in)), nullptr);
    }
    // The module of the root with that title, found again after a reload.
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
    void Reload() {
        const std::vector<uint8_t> bytes = Save();
        engine_.reset();
        root_.reset();
        vl::Archive ar = vl::Archive::reading(bytes, classes_);
        ar.set_context(&registry_);
        ar.read_version_header();
        root_ = ar.read_owned<CContainer>();
        ar.require_all_owned();
        ASSERT_NE(root_, nullptr);
        root_->SetDocument(&document_);
        root_->AfterLoad();
    }
    // One object's record alone, written now and read as a file of that version holds it.
    template <class T>
    std::vector<uint8_t> RecordOf(const T& object) {
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&registry_);
        ar.write_object(&object);
        return ar.take_bytes();
    }
    template <class T>
    std::unique_ptr<T> ReadRecord(const std::vector<uint8_t>& bytes, int32_t version,
                                  size_t* left_over = nullptr) {
        vl::Archive ar = vl::Archive::reading(bytes, classes_);
        ar.set_context(&registry_);
        ar.set_file_version(version);
        std::unique_ptr<T> object = ar.read_owned<T>();
        ar.require_all_owned();
        if (left_over != nullptr)
            *left_over = ar.remaining();
        return object;
    }

    bool Build() {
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
        for (int done = 0; done < samples; done += kBlock)
            master_->Process(kBlock);
    }
    template <class Unit>
    static Unit* UnitOf(CUG* module) {
        return module != nullptr ? dynamic_cast<Unit*>(module->Unit()) : nullptr;
    }

    Module_Registry registry_;
    const vl::ArchiveClassRegistry& classes_;
    ModuleTypeLookup* previous_;
    GuiUpdateQueue refreshes_;
    doc_test::FakeDocument document_;
    // Outlives every engine, as the application's named tables do.
    LookupTableRegistry tables_;
    std::unique_ptr<CContainer> root_;
    std::unique_ptr<VlAudioMaster> master_;
    std::unique_ptr<ProjectEngine> engine_;
    EngineBuildFailure failure_;
    project_test::Messages messages_;
};

}  // namespace doc_project
