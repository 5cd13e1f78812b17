// An application with a document of its own that is edited through the document API, as the
// editor's: the project rig's registry and test units (tests/document/project_fixture.h), a
// recorder whose samples the test thread may read while the engine thread writes them, a unit
// that holds the engine thread on request, and a chain patch made in a few lines.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "document/container.h"
#include "document/project_fixture.h"
#include "document/view_kinds.h"
#include "engine/engine_thread.h"
#include "plugin/document_engine_builder.h"
#include "plugin/document_shell_container.h"
#include "plugin/project_load_services.h"
#include "plugin/velostrum_app_base.h"
#include "plugin/velostrum_doc_base.h"

namespace plugin_test {

// Records its input into storage made before the engine runs; the count is published after the
// samples, so another thread reads whole samples only.
class shared_recorder_unit : public ug_base {
public:
    static constexpr size_t kCapacity = 1 << 16;
    // Units opened in the process: one more for each engine started.
    static std::atomic<int> opened;
    float* in_ = nullptr;

    shared_recorder_unit() : samples_(new float[kCapacity]) {
        set_process_routine(&shared_recorder_unit::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "In", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<shared_recorder_unit>();
    }
    std::string_view unit_class_name() const override { return "shared_recorder_unit"; }
    bool can_sleep() const override { return false; }
    void open() override {
        ug_base::open();
        opened.fetch_add(1);
    }
    void sub_process(int offset, int count) {
        size_t n = count_.load(std::memory_order_relaxed);
        for (int i = 0; i < count && n < kCapacity; ++i)
            samples_[n++] = in_[offset + i];
        count_.store(n, std::memory_order_release);
    }
    size_t Count() const { return count_.load(std::memory_order_acquire); }
    std::vector<float> First(size_t n) const {
        const size_t available = std::min(n, Count());
        return std::vector<float>(samples_.get(), samples_.get() + available);
    }

private:
    std::unique_ptr<float[]> samples_;
    std::atomic<size_t> count_{0};
};

// Passes its input on; while hold is set its process routine waits (an engine that hangs).
class holding_unit : public ug_base {
public:
    static std::atomic<bool> hold;
    static std::atomic<bool> holding;
    float* in_ = nullptr;
    float* out_ = nullptr;

    holding_unit() { set_process_routine(&holding_unit::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0u, "In", &in_);
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "Out", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<holding_unit>();
    }
    std::string_view unit_class_name() const override { return "holding_unit"; }
    bool can_sleep() const override { return false; }
    void open() override {
        ug_base::open();
        get_plug(1)->TransmitState(clock(), ST_RUN);
    }
    void sub_process(int offset, int count) {
        while (hold.load()) {
            holding.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        holding.store(false);
        std::copy_n(in_ + offset, count, out_ + offset);
    }
};
inline std::atomic<int> shared_recorder_unit::opened{0};
inline std::atomic<bool> holding_unit::hold{false};
inline std::atomic<bool> holding_unit::holding{false};

// The rows the editing tests give these units.
inline constexpr int kSharedRecorderRow = project_test::kRecorderRow;  // "Audio Out"
inline constexpr int kHoldingRow = 26;                                 // "Inverter"

inline Module_Registry::Options editing_registry_options() {
    Module_Registry::Options options = project_test::project_registry_options();
    for (auto& row : options.unit_classes) {
        if (row.row == kSharedRecorderRow)
            row.create = &make_unit<shared_recorder_unit>;
    }
    options.unit_classes.push_back({kHoldingRow, &make_unit<holding_unit>});
    return options;
}

// How the application reads and views the rig's projects.
class EditServices : public ProjectLoadServices {
public:
    explicit EditServices(Module_Registry& registry) : registry_(registry) {}
    const vl::ArchiveClassRegistry& ArchiveClasses() const override {
        return project_test::project_classes();
    }
    vl::ArchiveContext* ArchiveContext() override { return &registry_; }
    ShellContainer* ContainerView(CDocOb& root) override {
        auto* container = dynamic_cast<CContainer*>(&root);
        if (container == nullptr)
            return nullptr;
        std::unique_ptr<DocumentShellContainer>& view = views_[&root];
        if (view == nullptr)
            view = std::make_unique<DocumentShellContainer>(*container);
        return view.get();
    }
    void ReleaseContainerView(CDocOb& root) override { views_.erase(&root); }
    std::unique_ptr<CDocOb> NewRootContainer() override {
        return registry_.CreateEditorObject("Container");
    }

private:
    Module_Registry& registry_;
    std::unordered_map<const CDocOb*, std::unique_ptr<DocumentShellContainer>> views_;
};

// The document, counting the folder-change reports that reach it.
class EditDocument : public CVelostrumDocBase {
public:
    using CVelostrumDocBase::CVelostrumDocBase;
    void OnFileUpdate() override { ++file_updates; }
    int file_updates = 0;
};

struct EngineBuilderHolder {
    DocumentEngineBuilder builder;
};

// The application: its document is editable and its engine runs on the engine thread in
// blocks of 64 samples at real time.
class EditorApp : private EngineBuilderHolder, public CVelostrumAppBase {
public:
    static constexpr int kThreadBlock = 64;

    explicit EditorApp(EditServices& services)
        : CVelostrumAppBase(builder), document_(std::make_unique<EditDocument>(services, this)) {
        SetEngineThreadBlock(kThreadBlock, true);
    }
    ~EditorApp() override {
        // The units go before the modules they belong to.
        StopEngine();
        document_.reset();
    }
    EditDocument* GetDocument() const override { return document_.get(); }

private:
    std::unique_ptr<EditDocument> document_;
};

class EditingApp : public ::testing::Test {
protected:
    static constexpr int kRenderSamples = 640;
    static constexpr auto kPatience = std::chrono::seconds(20);

    EditingApp()
        : registry_(editing_registry_options()),
          previous_(ModuleTypeLookup::installed()),
          services_(registry_) {
        ModuleTypeLookup::install(&registry_);
        app_ = std::make_unique<EditorApp>(services_);
        EXPECT_TRUE(Document().NewDocument());
    }
    ~EditingApp() override {
        app_.reset();
        ModuleTypeLookup::install(previous_);
    }

    EditDocument& Document() { return *app_->GetDocument(); }
    CContainer& Root() { return *dynamic_cast<CContainer*>(Document().Root()); }
    ShellContainer* RootView() { return Document().RootContainer(); }

    CUG* Add(CContainer& container, std::string_view type, std::string_view title) {
        auto* module = dynamic_cast<CUG*>(container.AddChild(registry_.CreateEditorObject(type)));
        EXPECT_NE(module, nullptr) << type;
        if (module != nullptr)
            module->SetTitle(title);
        return module;
    }
    static CPlug2* Plug(CUG* module, std::string_view name) {
        CPlug2* plug = module->FindPlug(name);
        EXPECT_NE(plug, nullptr) << name;
        return plug;
    }
    static void Wire(CUG* from, std::string_view out, CUG* to, std::string_view in) {
        EXPECT_NE(Plug(from, out)->Connect(Plug(to, in)), nullptr) << out << " -> " << in;
    }

    // Ramp -> A (gain 2) -> B (gain 3) -> recorder in the root; A and B selected.
    struct Chain {
        CUG* ramp;
        CUG* a;
        CUG* b;
        CUG* recorder;
    };
    Chain MakeChain(std::string_view middle_type = "Level Adj") {
        CContainer& root = Root();
        Chain chain{Add(root, "1 KHz Tone", "Ramp"), Add(root, "Level Adj", "A"),
                    Add(root, middle_type, "B"), Add(root, "Audio Out", "Rec")};
        Plug(chain.a, "Gain")->SetValueText("2");
        if (CPlug2* gain = chain.b->FindPlug("Gain"))
            gain->SetValueText("3");
        chain.a->SetRect(VIEW_STRUCTURE, DocRect{100, 100, 120, 120});
        chain.b->SetRect(VIEW_STRUCTURE, DocRect{200, 100, 220, 120});
        Wire(chain.ramp, "Out", chain.a, "In");
        Wire(chain.a, "Out", chain.b, "In");
        Wire(chain.b, "Out", chain.recorder, "In");
        chain.a->SetSelected(true, false);
        chain.b->SetSelected(true, false);
        return chain;
    }

    std::vector<uint8_t> Snapshot() {
        std::vector<uint8_t> bytes;
        Document().SaveSnapshot(bytes);
        return bytes;
    }
    // The recorder module of the root, found by its title (the root may have been replaced).
    CUG* Recorder() {
        for (CUG* module : Root().ChildModules()) {
            if (module->GetTitle() == "Rec")
                return module;
        }
        return nullptr;
    }
    // Waits until the running engine's recorder has heard n samples; answers them.
    std::vector<float> Hear(size_t n) {
        CUG* recorder = Recorder();
        auto* unit =
            recorder != nullptr ? dynamic_cast<shared_recorder_unit*>(recorder->Unit()) : nullptr;
        if (unit == nullptr)
            return {};
        const auto give_up = std::chrono::steady_clock::now() + kPatience;
        while (unit->Count() < n && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return unit->First(n);
    }
    // The sound of the document's tree as it is now: the engine thread runs it from the start.
    std::vector<float> Render() {
        EXPECT_TRUE(app_->StartEngine(RootView()));
        std::vector<float> heard = Hear(kRenderSamples);
        app_->StopEngine();
        return heard;
    }

    Module_Registry registry_;
    ModuleTypeLookup* previous_;
    EditServices services_;
    std::unique_ptr<EditorApp> app_;
    project_test::Messages messages_;
};

}  // namespace plugin_test
