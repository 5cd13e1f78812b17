// Modules: plugs in pin order with the boundary spare last, titles, rectangles, the disabled
// flag and the module commands, the parameter order, deletion, and taking over another module.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/cug.h"
#include "document/engine_edit_hooks.h"
#include "document/line2.h"
#include "document/notification_codes.h"
#include "document/plug_io2.h"
#include "document/view_kinds.h"
#include "document_test_support.h"
#include "module_test_support.h"

namespace {

using doc_test::FakeDocument;
using doc_test::RecordingListener;
using doc_test::TestParameter;
using module_test::InstalledRegistry;
using module_test::TestContainer;

// Keeps the order of the plug list, so the comparisons below check positions as well as names.
std::vector<std::string> plug_names(const CUG& module) {
    std::vector<std::string> names;
    for (const auto& plug : module.Plugs())
        names.push_back(plug->get_name());
    return names;
}

// Walks the same iterator that callers use, so the result shows both which plugs count as
// parameters and their order. The module is not const because the iterator is created from it.
std::vector<std::string> parameter_names(CUG& module) {
    std::vector<std::string> names;
    auto it = module.CreateParameterIterator();
    for (it->first(); !it->is_done(); it->next())
        names.push_back(it->current()->get_name());
    return names;
}

// Records engine calls in order. The test sets running by hand, since stopping and restarting do
// not change it here.
class FakeHooks : public EngineEditHooks {
public:
    bool IsEngineRunning() const override { return running; }
    void StopEngineForChange() override { calls.push_back("stop"); }
    void RestartEngine() override { calls.push_back("restart"); }
    bool running = false;
    std::vector<std::string> calls;
};

// The member order matters: root_ is built from the registry and the document, and members are
// destroyed in reverse, so both are still alive while the container is torn down.
class ModuleTest : public ::testing::Test {
protected:
    InstalledRegistry registry_;
    FakeDocument document_;
    std::unique_ptr<TestContainer> root_ = module_test::make_container(*registry_, &document_);
};

TEST_F(ModuleTest, ANewModuleHasTheTypesNameAndOnePlugPerPin) {
    CUG* tone = root_->Add("Oscillator");
    EXPECT_EQ(tone->GetTitle(), "Oscillator");
    EXPECT_EQ(plug_names(*tone), (std::vector<std::string>{"Signal", "Mode", "Name", "Out", "Gain",
                                                           "File", "Spare In"}));
    for (int i = 0; i < tone->PlugCount(); ++i) {
        EXPECT_EQ(tone->PlugAt(i)->PinIndex(), i);
        EXPECT_EQ(tone->PlugAt(i)->Owner(), tone);
    }
    EXPECT_EQ(tone->FindPlug("Mode")->get_text(), "1");
    EXPECT_EQ(tone->FindPlug("Gain")->get_text(), "2.5");
    EXPECT_EQ(tone->FindPlug("Nothing"), nullptr);
    // The last argument counts matches of direction and type in plug order, not pins. "Signal" is
    // audio input 0 and "Spare In" is audio input 1, although the latter sits at position 6; index
    // 2 finds nothing.
    EXPECT_EQ(tone->FindPlugByKind(DR_IN, DT_AUDIO, 0), tone->FindPlug("Signal"));
    EXPECT_EQ(tone->FindPlugByKind(DR_IN, DT_AUDIO, 1), tone->FindPlug("Spare In"));
    EXPECT_EQ(tone->FindPlugByKind(DR_IN, DT_AUDIO, 2), nullptr);
    EXPECT_EQ(tone->FindPlugByKind(DR_OUT, DT_AUDIO, 0), tone->FindPlug("Out"));
}

TEST_F(ModuleTest, ABoundarySpareStaysLastButParameterPlugsGoAfterIt) {
    // The container's pins: "Spare" (container IO), then two parameter plugs.
    EXPECT_EQ(plug_names(*root_),
              (std::vector<std::string>{"Spare", "Polyphony", "MIDI Automation"}));
    CPlug2* second = root_->AddPlug(0);
    ASSERT_NE(second, nullptr);
    // The new plug follows the existing one for the same pin and moves "Polyphony" to position 2
    // and "MIDI Automation" to 3.
    EXPECT_EQ(root_->IndexOfPlug(second), 1);
    EXPECT_EQ(plug_names(*root_),
              (std::vector<std::string>{"Spare", "Spare", "Polyphony", "MIDI Automation"}));
    EXPECT_NE(dynamic_cast<CPlugIO2*>(second), nullptr);
    EXPECT_EQ(root_->AddPlug(3), nullptr);  // no such pin
}

TEST_F(ModuleTest, PlugsOfLowerPinsGoBeforeATrailingBoundaryPlug) {
    CUG* io = root_->FindOrCreateIoModule();
    ASSERT_EQ(io->PlugCount(), 1);
    CPlug2* spare = io->PlugAt(0);
    // An ordinary plug entered later keeps the boundary plug last.
    auto extra = std::make_unique<CPlug2>(nullptr, 5);
    // The plug is moved into the module, and the returned raw pointer is what the checks use. It
    // was built with a null owner; insertion sets the owner to io. The trailing boundary plug
    // moves from position 0 to 1 to make room.
    CPlug2* added = io->InsertPlugOrdered(std::move(extra));
    EXPECT_EQ(io->IndexOfPlug(added), 0);
    EXPECT_EQ(io->IndexOfPlug(spare), 1);
    EXPECT_EQ(added->Owner(), io);
}

TEST_F(ModuleTest, TitleAndRectangleNotifications) {
    CUG* tone = root_->Add("Oscillator");
    RecordingListener module_listener;
    RecordingListener container_listener;
    tone->AddListener(&module_listener);
    root_->AddListener(&container_listener);

    // One title change reaches three places: the module's listeners get the text, the container's
    // listeners get the module, and the document is marked modified once.
    tone->SetTitle("Lead");
    EXPECT_EQ(tone->GetTitle(), "Lead");
    ASSERT_EQ(module_listener.calls.size(), 1u);
    EXPECT_EQ(module_listener.calls[0].code, NC_TITLE);
    // The argument is the address of the text, so it is read before the title changes again.
    EXPECT_STREQ(reinterpret_cast<const char*>(module_listener.calls[0].argument), "Lead");
    ASSERT_EQ(container_listener.calls.size(), 1u);
    EXPECT_EQ(container_listener.calls[0].code, NC_STRUCTURE_CHANGED);
    EXPECT_EQ(container_listener.calls[0].argument, reinterpret_cast<intptr_t>(tone));
    EXPECT_EQ(document_.events, (std::vector<std::string>{"modified"}));

    // The "Title" parameter reads and writes the same title.
    generic_parameter* title = tone->FindParameter("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_text(), "Lead");
    EXPECT_EQ(title->datatype(), DT_TEXT);
    title->set_text("Bass");
    EXPECT_EQ(tone->GetTitle(), "Bass");

    // Drops the notifications caused by "Bass", so that only rectangle changes are counted from
    // here.
    module_listener.calls.clear();
    EXPECT_EQ(tone->GetRect(VIEW_STRUCTURE), (DocRect{0, 0, 20, 20}));
    EXPECT_EQ(tone->GetRect(VIEW_PANEL), (DocRect{0, 0, 20, 20}));
    tone->SetRect(VIEW_PANEL, DocRect{1, 2, 3, 4});
    // This equals the current rectangle, so nothing is sent. It also shows that the panel call
    // before it was ignored: had {1,2,3,4} been stored as the shared rectangle, setting
    // {0,0,20,20} would have been a change.
    tone->SetRect(VIEW_STRUCTURE, DocRect{0, 0, 20, 20});
    EXPECT_TRUE(module_listener.calls.empty());
    tone->SetRect(VIEW_STRUCTURE, DocRect{10, 20, 110, 70});
    ASSERT_EQ(module_listener.calls.size(), 1u);
    EXPECT_EQ(module_listener.calls[0].code, NC_RECT_CHANGED);
    EXPECT_EQ(module_listener.calls[0].argument, VIEW_STRUCTURE);
    // The panel view reads the structure rectangle, because this module keeps no separate one for
    // the panel.
    EXPECT_EQ(tone->GetRect(VIEW_PANEL), (DocRect{10, 20, 110, 70}));
    tone->RemoveListener(&module_listener);
    root_->RemoveListener(&container_listener);
}

TEST_F(ModuleTest, ParametersArePlugsFirstThenTheModulesOwnList) {
    CUG* tone = root_->Add("Oscillator");
    // Inputs and parameter plugs count; plain outputs do not.
    EXPECT_EQ(parameter_names(*tone), (std::vector<std::string>{"Signal", "Mode", "Name", "Gain",
                                                                "File", "Spare In", "Title"}));
    // The added parameter has the same name as a plug. Lookup goes through the plugs first, so the
    // plug hides it.
    tone->AddParameter(std::make_unique<TestParameter>("Mode", DT_TEXT));
    EXPECT_EQ(tone->FindParameter("Mode"), tone->FindPlug("Mode"));

    CUG* sw = root_->Add("Switch (1->Many)");
    // An output that renames itself counts as a parameter.
    EXPECT_EQ(parameter_names(*sw), (std::vector<std::string>{"In", "Spare Out", "Title"}));
}

TEST_F(ModuleTest, CommandsToggleTheFlagAndSelectPrograms) {
    CUG* tone = root_->Add("Oscillator");
    RecordingListener listener;
    tone->AddListener(&listener);
    FakeHooks hooks;
    // Hooks are installed for the whole program and not per module, so the toggles below reach
    // them without the module knowing about them.
    EngineEditHooks::install(&hooks);

    tone->OnCommand(VIEW_STRUCTURE, CMD_TOGGLE_DISABLED);
    EXPECT_TRUE(tone->IsDisabled());
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].code, NC_DISABLED_TOGGLED);
    // The argument is the address of a bool and not its value, so it is read before the flag is
    // toggled again.
    EXPECT_TRUE(*reinterpret_cast<const bool*>(listener.calls[0].argument));
    EXPECT_TRUE(hooks.calls.empty());  // no engine ran

    hooks.running = true;
    // The direct call takes the same path as the command. With an engine running, the change is
    // expected to bring one stop followed by one restart.
    tone->ToggleDisabled();
    EXPECT_FALSE(tone->IsDisabled());
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"stop", "restart"}));
    // The hooks object is local to this test, so it must be uninstalled before it goes out of
    // scope.
    EngineEditHooks::install(nullptr);

    tone->OnCommand(0, CMD_SELECT_PROGRAM_FIRST + 5);  // no "Program": nothing
    auto* program = static_cast<TestParameter*>(
        tone->AddParameter(std::make_unique<TestParameter>("Program", DT_TEXT)));
    // The program number is the offset from the first command, so first + 5 writes "5" into the
    // parameter named "Program".
    tone->OnCommand(0, CMD_SELECT_PROGRAM_FIRST + 5);
    EXPECT_EQ(program->get_text(), "5");
    // The range includes its last command, which gives program 199, so 200 programs can be
    // selected this way. One command further is ignored and the text stays "199".
    tone->OnCommand(0, CMD_SELECT_PROGRAM_LAST);
    EXPECT_EQ(program->get_text(), "199");
    tone->OnCommand(0, CMD_SELECT_PROGRAM_LAST + 1);
    EXPECT_EQ(program->get_text(), "199");
    tone->OnCommand(0, CMD_MODULE_NOTHING);
    tone->OnCommand(0, CMD_RESET_UNIT);  // no unit: nothing
    tone->RemoveListener(&listener);
}

TEST_F(ModuleTest, DeletingAModuleDeletesItsWiresAndTellsTheContainer) {
    CUG* tone = root_->Add("Oscillator");
    CUG* other = root_->Add("Oscillator");
    // The two wires run in opposite directions, so the deletion has to clear one at the module's
    // output and one at its input.
    ASSERT_NE(tone->FindPlug("Out")->Connect(other->FindPlug("Signal")), nullptr);
    ASSERT_NE(other->FindPlug("Out")->Connect(tone->FindPlug("Signal")), nullptr);
    ASSERT_EQ(root_->WireCount(), 2u);
    RecordingListener container_listener;
    root_->AddListener(&container_listener);
    // Connecting may already have left events, so the list is emptied to make sure the one
    // searched for below comes from the deletion.
    document_.events.clear();

    // After this call tone is used only as an address to compare with, never dereferenced.
    tone->DeleteObject();
    EXPECT_EQ(root_->WireCount(), 0u);
    EXPECT_EQ(root_->children, std::vector<CDocOb*>{other});
    EXPECT_FALSE(other->FindPlug("Signal")->HasWires());
    EXPECT_FALSE(other->FindPlug("Out")->HasWires());
    std::vector<intptr_t> removed;
    // Other codes may arrive in between, so only removals are collected. Their order matters: the
    // two wires come first, at positions 0 and 1, and the module follows at 2 and 3.
    for (const auto& call : container_listener.calls) {
        if (call.code == NC_CHILD_REMOVED)
            removed.push_back(call.argument);
    }
    // Each wire once (leaving the list); the module when it leaves the list and as it goes.
    ASSERT_EQ(removed.size(), 4u);
    EXPECT_EQ(removed[2], reinterpret_cast<intptr_t>(tone));
    EXPECT_EQ(removed[3], reinterpret_cast<intptr_t>(tone));
    EXPECT_NE(std::find(document_.events.begin(), document_.events.end(), "notify 18"),
              document_.events.end());
    root_->RemoveListener(&container_listener);
}

TEST_F(ModuleTest, TakingOverAnotherModule) {
    CUG* old_module = root_->Add("Oscillator");
    CUG* source = root_->Add("Oscillator");
    CUG* replacement = root_->Add("Oscillator");
    source->FindPlug("Out")->Connect(old_module->FindPlug("Signal"));
    // Each value set here differs from that of a new module, where "Mode" is "1", the title is
    // "Oscillator" and the rectangle is {0,0,20,20}. A property that was not taken over would
    // therefore show up.
    old_module->FindPlug("Mode")->SetValueText("0");
    old_module->SetTitle("Old");
    old_module->SetRect(VIEW_STRUCTURE, DocRect{5, 5, 50, 50});
    old_module->SetDisabled(true);

    replacement->TakeOverFrom(*old_module);
    // The output of source now feeds both modules, one wire each, which gives the count of two
    // below.
    EXPECT_TRUE(replacement->FindPlug("Signal")->IsConnectedTo(source->FindPlug("Out")));
    EXPECT_EQ(replacement->FindPlug("Mode")->get_text(), "0");
    EXPECT_EQ(replacement->GetTitle(), "Old");
    EXPECT_EQ(replacement->GetRect(VIEW_STRUCTURE), (DocRect{5, 5, 50, 50}));
    EXPECT_TRUE(replacement->IsDisabled());
    EXPECT_EQ(root_->WireCount(), 2u);  // the old wire stays until the old module goes
}

TEST_F(ModuleTest, DestroyingAModuleWithABoundaryPlugTakesThePartnerAlong) {
    // This container is not created through Add, so the test links it by hand: the unique pointer
    // gives it up, its container is set, and it is entered in the child list.
    CUG* inner = module_test::make_container(*registry_).release();
    inner->SetContainer(root_.get());
    root_->children.insert(root_->children.begin(), inner);
    auto* inner_box = static_cast<TestContainer*>(inner);
    CUG* tone = root_->Add("Oscillator");
    // Wiring to the spare turns it into a real connection. A paired plug appears on the inner IO
    // module, and a fresh spare is provided for the next wire.
    ASSERT_NE(tone->FindPlug("Out")->Connect(inner->PlugAt(0)), nullptr);
    CUG* io = inner_box->FindOrCreateIoModule();
    ASSERT_EQ(io->PlugCount(), 2);  // the paired plug and a new spare
    // Removes the inner half of the pair. Position 0 is the paired plug, since the spare stays
    // last.
    io->RemovePlug(io->PlugAt(0));
    EXPECT_EQ(io->PlugCount(), 1);
    // The partner on the container's outside went with it, and so did its wire.
    EXPECT_EQ(plug_names(*inner),
              (std::vector<std::string>{"Spare", "Polyphony", "MIDI Automation"}));
    EXPECT_FALSE(tone->FindPlug("Out")->HasWires());
    EXPECT_EQ(root_->WireCount(), 0u);
}

}  // namespace
