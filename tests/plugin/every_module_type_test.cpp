// Every module type of the module table and every other archived class, through the program's
// own registrations: a project holding one, made through the document API, is written, read and
// written again with the same bytes, builds its engine and renders blocks whose output is finite.
// Every class name the project format knows is registered with its record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/plug2.h"
#include "document/project_engine.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "module_docs/control_plugs_document.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/controls/ctl_keyboard.h"
#include "module_docs/module_document_classes.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "plugin/document_project_services.h"
#include "plugin/unit_registration.h"
#include "tests/plugin/plugin_test_support.h"

namespace {

// Two of the tests take a document tree made through the registry, pass it through RoundTrip and
// give the reloaded tree, not the one first made, to BuildAndRender, so the engine runs on what
// the archive gave back. The test of class names looks up archive records only. The fixture
// registers the unit and document classes before it makes services_, which supplies the registry
// and the archive classes that Save and Load share. It also changes the process's current folder
// and the message echo, and puts both back at its end.
constexpr int kBlock = 64;
constexpr int kBlocksRendered = 8;
// The walk over the module table stops at the first row with this type_id, or at the table's end
// if there is none.
constexpr const char* kEndRow = "***";

class EveryModuleType : public ::testing::Test {
protected:
    EveryModuleType() {
        register_built_unit_classes();
        // Other tests of this program stand test classes in for some rows; this one is about
        // the program's own.
        std::vector<UnitClassRow> rows;
        for (const BuiltUnitClass& entry : built_unit_classes())
            rows.push_back({entry.row, entry.create, entry.runs});
        register_unit_classes(rows);
        register_document_classes(controls_document_classes());
        register_document_classes(module_document_classes());
        services_ = std::make_unique<DocumentProjectServices>("", "");
        // An engine without a host names the recorders' files as they stand, beside the
        // process: a scratch folder here.
        std::filesystem::current_path(scratch_.path());
        vl::MessageSink::instance().set_echo(false);
    }
    // The body runs before the members are destroyed, so the process has left the scratch folder
    // by the time scratch_ goes.
    ~EveryModuleType() override {
        std::filesystem::current_path(previous_folder_);
        vl::MessageSink::instance().clear();
        vl::MessageSink::instance().set_echo(true);
    }

    Module_Registry& registry() { return services_->Registry(); }

    // The bytes are a version header followed by one object tree. Load must read the two in this
    // order, with the same registry as context.
    std::vector<uint8_t> Save(const CContainer& root) {
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&registry());
        ar.write_version_header();
        ar.write_object(&root);
        return ar.take_bytes();
    }
    std::unique_ptr<CContainer> Load(const std::vector<uint8_t>& bytes) {
        vl::Archive ar = vl::Archive::reading(bytes, services_->ArchiveClasses());
        ar.set_context(&registry());
        ar.read_version_header();
        // Ownership of the root is taken before require_all_owned runs, so the root is already
        // accounted for when that check is made. Bytes left unread after the tree fail at_end, and
        // a null root is returned as it is for the caller to test.
        std::unique_ptr<CContainer> root = ar.read_owned<CContainer>();
        ar.require_all_owned();
        EXPECT_TRUE(ar.at_end());
        if (root)
            root->AfterLoad();
        return root;
    }
    // A root holding a container ("Box") whose content `fill` makes.
    template <class Fill>
    std::unique_ptr<CContainer> MakeProject(Fill&& fill) {
        std::unique_ptr<CDocOb> made = registry().CreateEditorObject("Container");
        std::unique_ptr<CContainer> root(dynamic_cast<CContainer*>(made.release()));
        root->SetTitle("Main");
        std::unique_ptr<CDocOb> box_made = registry().CreateEditorObject("Container");
        // The tree takes the new container over; box is a plain pointer to it for the calls below.
        auto* box = dynamic_cast<CContainer*>(root->AddChild(std::move(box_made)));
        box->SetTitle("Box");
        // A fatal assertion inside fill leaves only fill: the root is still returned, with
        // whatever was added until then, and the test goes on with it.
        fill(*box);
        return root;
    }
    // Written, read and written again: nothing is lost. A load attaches each child at the head
    // of its container's list, so a container's children come back in the reverse order and
    // the bytes repeat after every second load.
    std::unique_ptr<CContainer> RoundTrip(const CContainer& root) {
        const std::vector<uint8_t> first = Save(root);
        std::unique_ptr<CContainer> once = Load(first);
        EXPECT_NE(once, nullptr);
        if (once == nullptr)
            return nullptr;
        const std::vector<uint8_t> second = Save(*once);

        // Only the sizes can be compared after one load. Children written as A, B, C come back as
        // C, B, A, so the second bytes differ in order; the next load gives A, B, C again, and
        // saving that must repeat the first bytes exactly.
        EXPECT_EQ(second.size(), first.size());
        std::unique_ptr<CContainer> twice = Load(second);
        EXPECT_NE(twice, nullptr);
        if (twice == nullptr)
            return nullptr;
        EXPECT_EQ(Save(*twice), first);
        // The tree of the second load is handed on, so its children stand in the order of the tree
        // that was passed in.
        return twice;
    }
    // Builds the engine and renders blocks; every audio output of every unit stays finite.
    void BuildAndRender(CContainer& root) {
        // The master is declared before the engine, so it is destroyed after it. Block size and
        // lookup tables are set before Build, which receives the master.
        VlAudioMaster master;
        master.SetHostBlockSize(kBlock);
        master.SetLookupTables(&tables_);
        EngineBuildFailure failure;
        std::unique_ptr<ProjectEngine> engine = ProjectEngine::Build(root, master, &failure);
        ASSERT_NE(engine, nullptr) << failure.message;
        engine->Start();
        master.SetRunning(true);
        // Eight blocks of 64 make 512 samples. The outputs are looked at after each block, so a
        // bad value is caught in the block where it appears.
        for (int block = 0; block < kBlocksRendered; ++block) {
            master.Process(kBlock);
            CheckOutputsFinite(root);
        }
    }
    // Goes down into a nested container first, then looks at that container's own unit like any
    // other module's. A failed assertion ends only the call it is in; the callers carry on with
    // their other modules.
    void CheckOutputsFinite(CContainer& container) {
        for (CUG* module : container.ChildModules()) {
            if (auto* inner = dynamic_cast<CContainer*>(module))
                CheckOutputsFinite(*inner);
            ug_base* unit = module->Unit();
            // A module without a unit has nothing to check, such as a type that only keeps data.
            if (unit == nullptr)
                continue;
            for (int p = 0; p < unit->plug_count(); ++p) {
                UPlug* plug = unit->get_plug(p);
                // Inputs, plugs of other data types and audio outputs without a buffer are passed
                // over. For the rest, the loop below reads kBlock samples, the same length that
                // Process was asked for.
                if (plug->direction() != DR_OUT || plug->data_type() != DT_AUDIO ||
                    plug->GetSamples() == nullptr)
                    continue;
                const float* samples = plug->GetSamples();
                for (int i = 0; i < kBlock; ++i) {
                    ASSERT_TRUE(std::isfinite(samples[i]))
                        << module->GetTitle() << " plug " << p << " sample " << i;
                }
            }
        }
    }

    // This initialiser runs before the constructor's body changes the folder, so it holds the
    // folder to go back to.
    const std::filesystem::path previous_folder_ = std::filesystem::current_path();
    plugin_test::Scratch scratch_;
    std::unique_ptr<DocumentProjectServices> services_;
    // Each master gets a pointer to this one registry. As a member it outlives the masters, which
    // are local to BuildAndRender, and it is shared by all the rows of the table test.
    LookupTableRegistry tables_;
};

TEST_F(EveryModuleType, EveryRowMakesItsClassKeepsItsBytesAndRuns) {
    const auto table = module_table();
    int rows = 0;
    // The row index is also the position given to CreateEditorObjectAt, so it has to follow the
    // table's own order.
    for (size_t row = 0; row < table.size() && std::string(table[row].type_id) != kEndRow; ++row) {
        const Module_Table_Entry& entry = table[row];
        SCOPED_TRACE(std::string(entry.type_id) + " (row " + std::to_string(row) + ")");
        ++rows;
        std::string made_class;
        std::unique_ptr<CContainer> root = MakeProject([&](CContainer& box) {
            CDocOb* object = nullptr;
            if (entry.flags & MI_IO_MODULE) {
                object = box.FindOrCreateIoModule();  // one per container, made with it
            } else {
                object = box.AddChild(registry().CreateEditorObjectAt(static_cast<int>(row)));
            }
            ASSERT_NE(object, nullptr);
            // Stays empty if the object could not be made, as the assertion above leaves the
            // lambda early; the comparison with the table's class after it then has no name to
            // match.
            made_class = object->GetRuntimeClass().name();
            object->SetTitle("Probe");
        });
        EXPECT_EQ(made_class, entry.document_class);
        std::unique_ptr<CContainer> read = RoundTrip(*root);
        ASSERT_NE(read, nullptr);
        // Messages from making, saving and loading the project are dropped here, so the count
        // below covers only the build and the rendering.
        vl::MessageSink::instance().clear();
        BuildAndRender(*read);
        if (std::string(entry.unit_class).empty()) {
            // A type that only keeps data builds no unit, and says so nowhere.
            EXPECT_EQ(vl::MessageSink::instance().count(), 0u)
                << vl::MessageSink::instance().last();
        }
    }
    // Guards against a walk that ends early: an end row in the wrong place would leave types
    // untested while every visited row passed.
    EXPECT_EQ(rows, kBuiltInModuleTypeCount);
}

TEST_F(EveryModuleType, EveryArchivedClassNameIsRegistered) {
    const char* names[] = {
        "CDocOb",
        "CUG",
        "CUG_with_patches",
        "CContainer",
        "CLine2",
        "CPlug2",
        "CPlugNameable",
        "CPlugIO2",
        "CPlugControled",
        "CPanelBox2",
        "CPortal",
        "CTabBox",
        "control_ob",
        "control_group_ob",
        "CControlPlugs",
        "CFeedbackDelay",
        "CLED",
        "CMidiAutomator",
        "CPlugin",
        "CSwitch",
        "CControl",
        "Ctl_Keyboard2",
        "Ctl_PatchSel",
        "CStepSeq",
        "Ctl_Combo",
        "Ctl_Keyboard",
        "Ctl_LED",
        "Ctl_PeakMeter",
        "Ctl_PushButton",
        "Ctl_SelfDrawing",
        "Ctl_Slider",
        "Ctl_Text",
        "Ctl_VoltMeter",
        "CPattSeq",
        "Ctl_Env_Edit",
        "Ctl_FreqAn",
        "Ctl_FreqResp",
        "Ctl_Soundfont_base",
        "Ctl_WaveShape",
        "Ctl_WaveShape2",
        "Ctl_Scope",
        "Ctl_tty",
        "Cosc_sf",
        "Ctl_SamplePlay2",
        "CDrumSeq",
        "CStepSeq2",
        "Ctl_VST_Plugin",
        "imbedded_file",
        "SkinInfo",
        "SkinFontInfo",
        "CSkinBitmap",
        "CAnimBitmap",
        "CGraphicObject",
        "CLine",
        "CPanelBox",
    };
    for (const char* name : names) {
        // The lookup goes through the same class table that Load reads with. The name in the
        // record is compared too, so a record found under one name but carrying another fails.
        const vl::ArchiveClass* record = services_->ArchiveClasses().find(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->name(), name);
    }
}

TEST_F(EveryModuleType, WiresMirroredPlugsAndTheOldKeyboardKeepTheirBytesAndRun) {
    std::unique_ptr<CContainer> root = MakeProject([&](CContainer& box) {
        auto* osc = dynamic_cast<CUG*>(box.AddChild(registry().CreateEditorObject("Oscillator")));
        auto* mirror = dynamic_cast<CControlPlugs*>(
            box.AddChild(registry().CreateEditorObject("Control Plugs")));
        ASSERT_NE(osc, nullptr);
        ASSERT_NE(mirror, nullptr);
        // The returned plug is kept as the far end of the wire from the oscillator. The text plug
        // added next stays unwired, so the round trip covers both a connected and an unconnected
        // mirrored plug.
        CPlug2* in = mirror->AddMirroredPlug(DR_IN, DT_AUDIO, "");
        mirror->AddMirroredPlug(DR_IN, DT_TEXT, "");
        ASSERT_NE(osc->FindPlug("Audio Out")->Connect(in), nullptr);
        // Built directly from its class, with a type looked up by position, instead of through
        // CreateEditorObject like the two modules above.
        box.AddChild(std::make_unique<Ctl_Keyboard>(registry().TypeAtPosition(64)));
    });
    std::unique_ptr<CContainer> read = RoundTrip(*root);
    ASSERT_NE(read, nullptr);
    BuildAndRender(*read);
}

}  // namespace
