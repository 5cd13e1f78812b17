// The container's programs: names, the current program and what changing it tells, copies of a
// program over a range, and the order in which the container hands its parameters to the host.
#include <gtest/gtest.h>

#include "project_fixture.h"

namespace project_test {
namespace {

using doc_test::RecordingListener;

// The listeners sit on the "Program" and "Program Name" parameters and on the root itself, so each
// test can tell which of the three was told about a change and which stayed silent.
class ProgramSelection : public ProjectFixture {
protected:
    ProgramSelection() {
        program_ = root().FindParameter("Program");
        program_name_ = root().FindParameter("Program Name");
        program_->AddListener(&program_listener_);
        program_name_->AddListener(&name_listener_);
        root().AddListener(&container_listener_);
    }
    // The listeners are members of this class and are destroyed before the base destructor resets
    // root_. They have to be taken off here, or a notification sent during that teardown would
    // reach dead objects.
    ~ProgramSelection() override {
        program_->RemoveListener(&program_listener_);
        program_name_->RemoveListener(&name_listener_);
        root().RemoveListener(&container_listener_);
    }
    // Reduces the recorded calls to their codes, so that one comparison checks kind, number and
    // order of the notifications together.
    static std::vector<int32_t> Codes(const RecordingListener& listener) {
        std::vector<int32_t> codes;
        for (const RecordingListener::Call& call : listener.calls)
            codes.push_back(call.code);
        return codes;
    }
    // Called after the set-up steps, so that only notifications from the action under test are
    // left to count.
    void ClearCalls() {
        program_listener_.calls.clear();
        name_listener_.calls.clear();
        container_listener_.calls.clear();
    }

    generic_parameter* program_;
    generic_parameter* program_name_;
    RecordingListener program_listener_;
    RecordingListener name_listener_;
    RecordingListener container_listener_;
};

TEST_F(ProgramSelection, ProgramsStartAsPatch1ToPatch128AtProgram0) {
    EXPECT_EQ(root().CurrentProgram(), 0);
    EXPECT_EQ(root().ProgramName(0), "Patch 1");
    EXPECT_EQ(root().ProgramName(127), "Patch 128");
    // Valid programs run from 0 to 127; a number on either side gives an empty name.
    EXPECT_EQ(root().ProgramName(128), "");
    EXPECT_EQ(root().ProgramName(-1), "");
    EXPECT_EQ(root().NumPrograms(), 128);
    EXPECT_EQ(root().FxId(), 0x564C6D78);
    // The choice list is made of "name=value" pairs joined by commas. The first 17 characters hold
    // the whole first pair, "Patch 1=0,", and the name of the second.
    EXPECT_EQ(program_name_->choice_list().substr(0, 17), "Patch 1=0,Patch 2");
}

TEST_F(ProgramSelection, ChangingTheProgramTellsParametersChildrenAndListeners) {
    auto* control = Add<TestControl>(root(), "Slider");
    CContainer* inner = AddContainer(root(), "Inner");
    ClearCalls();
    root().SetCurrentProgram(5);
    EXPECT_EQ(root().CurrentProgram(), 5);
    EXPECT_EQ(Codes(program_listener_), std::vector<int32_t>{NC_VALUE_CHANGED});
    EXPECT_EQ(Codes(name_listener_), std::vector<int32_t>{NC_VALUE_CHANGED});
    EXPECT_EQ(program_listener_.calls[0].argument, 0);
    EXPECT_EQ(Codes(container_listener_), std::vector<int32_t>{NC_CONTENT_CHANGED});
    EXPECT_EQ(control->programs_seen, std::vector<int>{5});
    EXPECT_EQ(inner->CurrentProgram(), 0);  // containers inside keep their own program
    EXPECT_EQ(program_->get_text(), "5");
    // Default names count from 1 while programs count from 0, so program 5 is "Patch 6".
    EXPECT_EQ(program_name_->get_text(), "Patch 6");

    ClearCalls();
    // 5 is already current and the other three lie outside 0 to 127; none of them may change the
    // program or tell a listener.
    for (int program : {5, 128, -1, 200}) {
        root().SetCurrentProgram(program);
        EXPECT_EQ(root().CurrentProgram(), 5) << program;
    }
    EXPECT_TRUE(program_listener_.calls.empty());
    EXPECT_TRUE(container_listener_.calls.empty());
    // The one entry is the 5 from the first change, so the control was not told again either.
    EXPECT_EQ(control->programs_seen.size(), 1u);
}

TEST_F(ProgramSelection, TheProgramParameterAndMenuCommandsSelectOnlyExistingPrograms) {
    program_->set_text("7");
    EXPECT_EQ(root().CurrentProgram(), 7);
    // 128 is one past the last program, so the parameter keeps 7.
    program_->set_text("128");
    EXPECT_EQ(root().CurrentProgram(), 7);
    // The program is the command's distance from CMD_SELECT_PROGRAM_FIRST: an offset of 5 selects
    // program 5.
    root().OnCommand(0, CMD_SELECT_PROGRAM_FIRST + 5);
    EXPECT_EQ(root().CurrentProgram(), 5);
    root().OnCommand(0, CMD_SELECT_PROGRAM_FIRST + 150);  // program 150: there is none
    EXPECT_EQ(root().CurrentProgram(), 5);
}

TEST_F(ProgramSelection, RenamingTellsWhatShowsTheCurrentProgram) {
    root().SetCurrentProgram(2);
    ClearCalls();
    root().SetProgramNameAt(3, "Other");
    // Program 3 is not the current one, so its new name concerns nothing that the "Program"
    // parameter shows.
    EXPECT_TRUE(program_listener_.calls.empty());
    root().SetProgramNameAt(2, "Current");
    EXPECT_EQ(Codes(program_listener_), std::vector<int32_t>{NC_VALUE_CHANGED});
    EXPECT_EQ(Codes(name_listener_), std::vector<int32_t>{NC_VALUE_CHANGED});
    EXPECT_EQ(root().GetProgramName(), "Current");
    root().SetProgramNameAt(128, "Nowhere");  // ignored
    ClearCalls();
    root().SetProgramName("Renamed");
    EXPECT_EQ(Codes(container_listener_), std::vector<int32_t>{NC_CONTENT_CHANGED});
    // Text typed into "Program Name" renames the current program, here 2, and does not select
    // another one.
    program_name_->set_text("Typed");
    EXPECT_EQ(root().ProgramName(2), "Typed");
    EXPECT_EQ(root().ProgramName(3), "Other");
}

TEST_F(ProgramSelection, CopyingAProgramNamesTheTargetsAfterItAndCopiesTheControls) {
    auto* control = Add<TestControl>(root(), "Slider");
    control->SetProgramText(0, "source");
    root().SetProgramNameAt(0, "X");
    // The source is the current program, 0 here, and both ends of the range are included: 3, 4 and
    // 5 are written. The copy number counts targets from 1, whatever program the range starts at.
    root().CopyProgramRange(3, 5);
    EXPECT_EQ(root().ProgramName(2), "Patch 3");
    EXPECT_EQ(root().ProgramName(3), "(Copy 1) X");
    EXPECT_EQ(root().ProgramName(4), "(Copy 2) X");
    EXPECT_EQ(root().ProgramName(5), "(Copy 3) X");
    EXPECT_EQ(root().ProgramName(6), "Patch 7");
    EXPECT_EQ(control->Value(5), "source");
    // Program 6 lies just past the range and still has the value TestControl gave it at
    // construction.
    EXPECT_EQ(control->Value(6), "v6");
}

TEST_F(ProgramSelection, ACopyOverTheCurrentProgramPrefixesTheLaterTargetsTwice) {
    root().SetCurrentProgram(1);
    root().SetProgramNameAt(1, "X");
    // Targets are written in rising order and the source name is read anew for each. Target 1 is
    // the source itself and becomes "(Copy 2) X", so target 2 starts from that name and gets
    // "(Copy 3) (Copy 2) X".
    root().CopyProgramRange(0, 2);
    EXPECT_EQ(root().ProgramName(0), "(Copy 1) X");
    EXPECT_EQ(root().ProgramName(1), "(Copy 2) X");
    EXPECT_EQ(root().ProgramName(2), "(Copy 3) (Copy 2) X");
}

TEST_F(ProgramSelection, CopyRangesAreClampedToThePrograms) {
    root().SetProgramNameAt(0, "X");
    // The end 400 is cut to 127, which leaves two targets, numbered 1 and 2.
    root().CopyProgramRange(126, 400);
    EXPECT_EQ(root().ProgramName(126), "(Copy 1) X");
    EXPECT_EQ(root().ProgramName(127), "(Copy 2) X");
    root().CopyProgramRange(9, 8);  // first after last: nothing
    root().CopyProgramRange(-5, -1);
    EXPECT_EQ(root().ProgramName(8), "Patch 9");
    EXPECT_EQ(root().ProgramName(9), "Patch 10");
}

TEST_F(ProgramSelection, ParametersGoToTheHostAutomatableFirstThenByName) {
    const auto add = [this](const char* title, bool automatable) {
        auto* control = Add<TestControl>(root(), "Slider", title);
        control->automatable = automatable;
        return control;
    };
    // Added in this order, the child list holds them the other way round.
    add("b", false);
    TestControl* second_a = add("a", true);
    add("Z", false);
    add("c", true);
    TestControl* first_a = add("a", true);
    std::vector<std::string> order;
    const std::vector<generic_parameter*> parameters = root().CollectParameters();
    for (generic_parameter* parameter : parameters)
        order.push_back(parameter->get_name());
    // Within each group capitals sort before small letters, so "Z" precedes "b". The five titles
    // are the whole result: the container's own "Program" and "Program Name" are not handed over.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a", "c", "Z", "b"}));
    // Equal names keep their order in the child list.
    EXPECT_EQ(parameters[0], static_cast<generic_parameter*>(first_a));
    EXPECT_EQ(parameters[1], static_cast<generic_parameter*>(second_a));
}

}  // namespace
}  // namespace project_test
