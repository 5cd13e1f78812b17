// "Patch Select" modules: the unit starts at the container's program and sends every program the
// container changes to; a program change the unit receives switches the container and its
// per-program controls when the GUI side refreshes; deleting the module returns the container to
// program 0; the record of current files loads, and that of files before version 50 (a panel
// control) is read and set aside.
#include <gtest/gtest.h>

#include <vector>

#include "engine/test_units.h"
#include "module_docs/controls/control_base.h"
#include "module_docs/patch_select_document.h"
#include "module_docs_project_rig.h"
#include "modules/control/panel/ug_patch_sel.h"
#include "platform/archive_error.h"

namespace editor_test {
namespace {

using project_test::TestControl;

constexpr uint32_t program_change(int channel, int program) {
    return 0xC0u + static_cast<uint32_t>(channel) + (static_cast<uint32_t>(program) << 8);
}

class PatchSelectDocument : public EditorProject {
protected:
    // MIDI source -> Patch Select -> sink, and a per-program control beside it.
    void MakeProject() {
        source_ = Add("MIDI In", "Source");
        select_ = Add<Ctl_PatchSel>("Patch Select", "Programs");
        sink_ = Add("MIDI Out", "Sink");
        control_ = Add<TestControl>("Slider", "Cutoff");
        Wire(source_, "MIDI Out", select_, "MIDI In");
        Wire(select_, "MIDI Out", sink_, "MIDI In");
    }
    void Send(uint32_t message) {
        auto* source = UnitOf<project_test::midi_source_unit>(source_);
        ASSERT_NE(source, nullptr);
        source->ring_.push(master_->Clock(), message);
        source->get_plug(0)->WakeDownstream();
    }
    std::vector<uint32_t> Sent() {
        std::vector<uint32_t> messages;
        for (const auto& [time, message] : UnitOf<engine_test::test_midi_sink>(sink_)->received_)
            messages.push_back(message);
        return messages;
    }
    ug_patch_sel* Unit() { return UnitOf<ug_patch_sel>(select_); }
    automated_unit* ControlUnit() { return UnitOf<automated_unit>(control_); }

    CUG* source_ = nullptr;
    Ctl_PatchSel* select_ = nullptr;
    CUG* sink_ = nullptr;
    TestControl* control_ = nullptr;
};

TEST_F(PatchSelectDocument, TheUnitStartsAtTheContainersProgram) {
    MakeProject();
    root().SetCurrentProgram(9);
    ASSERT_TRUE(Build()) << failure_.message;
    ASSERT_NE(Unit(), nullptr);
    EXPECT_EQ(Unit()->current_program(), 9);
}

TEST_F(PatchSelectDocument, AProgramChangeAtTheUnitSelectsThatProgramInTheContainer) {
    MakeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    control_->programs_seen.clear();
    Send(program_change(0, 5));
    Run(kBlock * 2);
    // The unit took it, spread it to the controls' units and passed it on.
    EXPECT_EQ(Unit()->current_program(), 5);
    EXPECT_EQ(ControlUnit()->programs_, std::vector<int>{5});
    EXPECT_EQ(Sent(), std::vector<uint32_t>{program_change(0, 5)});
    // The panel follows when the GUI side refreshes the module.
    EXPECT_EQ(root().CurrentProgram(), 0);
    EXPECT_EQ(refreshes_.Drain(), 1u);
    EXPECT_EQ(root().CurrentProgram(), 5);
    EXPECT_EQ(control_->programs_seen, std::vector<int>{5});
    // The container's change is no news to the unit: nothing is sent again.
    Run(kBlock * 2);
    EXPECT_EQ(Sent(), std::vector<uint32_t>{program_change(0, 5)});
    EXPECT_EQ(ControlUnit()->programs_, std::vector<int>{5});
}

TEST_F(PatchSelectDocument, InAContainerWithoutANoteSourceItsControlsRecallTheProgram) {
    auto* inner = Add<CContainer>("Container", "Inner");
    ASSERT_NE(inner, nullptr);
    source_ = AddTo(*inner, "MIDI In", "Source");
    select_ = AddTo<Ctl_PatchSel>(*inner, "Patch Select", "Programs");
    sink_ = AddTo(*inner, "MIDI Out", "Sink");
    control_ = AddTo<TestControl>(*inner, "Slider", "Cutoff");
    Wire(source_, "MIDI Out", select_, "MIDI In");
    Wire(select_, "MIDI Out", sink_, "MIDI In");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    const sample_time sent_at = master_->Clock();
    Send(program_change(0, 5));
    Run(kBlock * 2);
    EXPECT_EQ(Unit()->current_program(), 5);
    EXPECT_EQ(ControlUnit()->programs_, std::vector<int>{5});
    // At the sample of the program change, not at the end of the block it fell in.
    EXPECT_EQ(ControlUnit()->program_times_, std::vector<sample_time>{sent_at});
    EXPECT_EQ(Sent(), std::vector<uint32_t>{program_change(0, 5)});
    // The host's program change goes to the container and from there the same way.
    inner->SetCurrentProgram(7);
    Run(kBlock * 2);
    EXPECT_EQ(ControlUnit()->programs_, (std::vector<int>{5, 7}));
    EXPECT_EQ(Sent(), (std::vector<uint32_t>{program_change(0, 5), program_change(0, 7)}));
}

TEST_F(PatchSelectDocument, AProgramOutsideTheContainersChangesNothingOnThePanel) {
    MakeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    root().SetCurrentProgram(4);
    control_->programs_seen.clear();
    for (const int program : {128, 130, 0xFFFF}) {
        SCOPED_TRACE(program);
        Unit()->set_current_program(program);
        Unit()->request_gui_refresh();
        EXPECT_EQ(refreshes_.Drain(), 1u);
        EXPECT_EQ(root().CurrentProgram(), 4);
    }
    EXPECT_TRUE(control_->programs_seen.empty());
}

TEST_F(PatchSelectDocument, AProgramTheContainerChangesToIsSentByTheUnit) {
    MakeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    root().SetCurrentProgram(7);
    EXPECT_EQ(Unit()->current_program(), 7);
    Run(kBlock * 2);
    EXPECT_EQ(Sent(), std::vector<uint32_t>{program_change(0, 7)});
    EXPECT_EQ(ControlUnit()->programs_, std::vector<int>{7});
    // Selecting the same program again sends nothing.
    root().SetCurrentProgram(7);
    select_->OnProgramChanged(7);
    Run(kBlock);
    EXPECT_EQ(Sent(), std::vector<uint32_t>{program_change(0, 7)});
}

TEST_F(PatchSelectDocument, WithoutAnEngineProgramChangesAndRefreshesDoNothing) {
    MakeProject();
    root().SetCurrentProgram(3);
    select_->Refresh();
    EXPECT_EQ(root().CurrentProgram(), 3);
}

TEST_F(PatchSelectDocument, DeletingTheModuleReturnsTheContainerToProgramZero) {
    MakeProject();
    root().SetCurrentProgram(6);
    control_->programs_seen.clear();
    select_->DeleteObject();
    EXPECT_FALSE(root().HasPatchSelect());
    EXPECT_EQ(root().CurrentProgram(), 0);
    EXPECT_EQ(control_->programs_seen, std::vector<int>{0});
}

TEST_F(PatchSelectDocument, ASavedModuleLoadsAsOneAndKeepsItsWires) {
    MakeProject();
    root().SetCurrentProgram(2);
    Reload();
    auto* loaded = dynamic_cast<Ctl_PatchSel*>(Titled("Programs"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetRuntimeClass().name(), "Ctl_PatchSel");
    EXPECT_EQ(loaded->Type(), registry_.TypeAtPosition(15));
    EXPECT_EQ(Plug(loaded, "MIDI In")->WireCount(), 1u);
    EXPECT_EQ(Plug(loaded, "MIDI Out")->WireCount(), 1u);
    EXPECT_TRUE(root().HasPatchSelect());
    EXPECT_EQ(root().CurrentProgram(), 2);
}

// One module record alone, read as a file of a given version holds it.
std::unique_ptr<Ctl_PatchSel> load_record(const std::vector<uint8_t>& bytes,
                                          Module_Registry& registry, int32_t version) {
    vl::Archive ar = vl::Archive::reading(bytes, editor_classes());
    ar.set_context(&registry);
    ar.set_file_version(version);
    std::unique_ptr<Ctl_PatchSel> object = ar.read_owned<Ctl_PatchSel>();
    ar.require_all_owned();
    return object;
}

TEST_F(PatchSelectDocument, ARecordOfVersion79OrLaterIsTheModuleRecord) {
    Ctl_PatchSel module(registry_.TypeAtPosition(15));
    module.SetTitle("Programs");
    vl::Archive ar = vl::Archive::writing();
    ar.set_context(&registry_);
    ar.write_object(&module);
    const std::vector<uint8_t> bytes = ar.take_bytes();

    for (const int32_t version : {79, vl::Archive::kCurrentFileVersion}) {
        SCOPED_TRACE(version);
        const std::unique_ptr<Ctl_PatchSel> current = load_record(bytes, registry_, version);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->Type(), registry_.TypeAtPosition(15));
        EXPECT_EQ(current->GetTitle(), "Programs");
        EXPECT_EQ(current->PlugCount(), module.PlugCount());
    }
}

// The record files before version 50 stored: an integer panel control with one program.
std::vector<uint8_t> legacy_record(int32_t version, int32_t value) {
    vl::Archive ar = vl::Archive::writing();
    ar.write_u16(0xFFFF);
    ar.write_u16(1);
    ar.write_u16(12);
    ar.write_bytes("Ctl_PatchSel", 12);
    if (version >= 37) {
        ar.write_i32(15);  // the document-object part: a registry index
        ar.write_u16(0);   // and the enclosing container, none here
    }
    ar.write_count(0);  // no plugs
    ar.write_text("Old programs");
    if (version <= 7)
        ar.write_i32(15);
    ar.write_u16(0);  // not disabled
    if (version >= 37)
        for (int32_t v : {0, 0, 20, 20})
            ar.write_i32(v);
    if (version >= 19) {
        ar.write_i32(1);
        ar.write_i32(value);
    } else {
        ar.write_count(1);
        ar.write_text(std::to_string(value));
    }
    for (int32_t v : {1, 2, 3, 4})
        ar.write_i32(v);
    return ar.take_bytes();
}

TEST_F(PatchSelectDocument, AFileBeforeVersion50StoredAPanelControlThatIsReadAndSetAside) {
    struct Case {
        int32_t version;
        int32_t stored;
        int32_t value;
    };
    // Version 18 stored the value one lower.
    for (const Case& c : {Case{49, 4, 4}, Case{37, 6, 6}, Case{18, 2, 3}}) {
        SCOPED_TRACE(c.version);
        const std::unique_ptr<Ctl_PatchSel> read =
            load_record(legacy_record(c.version, c.stored), registry_, c.version);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Type(), registry_.TypeAtPosition(15));
        EXPECT_EQ(read->GetTitle(), "Old programs");
        // The module has the plugs of its type; the stored control keeps its value.
        EXPECT_EQ(read->PlugCount(), static_cast<int>(read->Type()->Pins().size()));
        ASSERT_NE(read->LegacyControl(), nullptr);
        EXPECT_EQ(read->LegacyControl()->GetProgramInt(0), c.value);
        // Written back, it is a module record of the current layout.
        vl::Archive out = vl::Archive::writing();
        out.set_context(&registry_);
        out.write_object(read.get());
        const std::unique_ptr<Ctl_PatchSel> again =
            load_record(out.take_bytes(), registry_, vl::Archive::kCurrentFileVersion);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetTitle(), "Old programs");
        EXPECT_EQ(again->LegacyControl(), nullptr);
    }
}

}  // namespace
}  // namespace editor_test
