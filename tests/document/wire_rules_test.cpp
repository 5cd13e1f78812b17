// Wires: which connections are refused and with which message, the order of the ends, what a
// connection does to the document and a running engine, highlighting, selection, and what a
// wire does when it goes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/cug.h"
#include "document/engine_edit_hooks.h"
#include "document/line2.h"
#include "document_test_support.h"
#include "module_test_support.h"

namespace {

using doc_test::FakeDocument;
using doc_test::RecordingListener;
using module_test::InstalledRegistry;
using module_test::QuietMessages;
using module_test::TestContainer;

// Builds a small patch for the wire tests: a root container holding seven modules, and a nested
// container whose plugs stand on a boundary. A test picks plugs by name, calls Connect on the plug
// where the drag starts, then reads the outcome from the returned wire, the wire counts, the fake
// document's events and the message sink. The containers, modules and plugs refer to one another
// through raw pointers, so a test must not use a wire or plug after deleting it.
class WireTest : public ::testing::Test {
protected:
    WireTest() {
        // The member initialisers have already run, so root_ holds its seven modules by now. The
        // nested container is released from its unique_ptr because the children list takes a raw
        // pointer, and its parent is set by hand as Add is not used. Inserting at begin() puts it
        // ahead of the modules.
        inner_ = module_test::make_container(*registry_).release();
        inner_->SetContainer(root_.get());
        root_->children.insert(root_->children.begin(), inner_);
    }
    // EXPECT reports a wrong name but lets the function return, so null reaches the caller. The
    // tests call Connect straight on the result, so the name has to be one the module really has.
    CPlug2* plug(CUG* module, const char* name) {
        CPlug2* p = module->FindPlug(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }

    QuietMessages quiet_;
    // Declared ahead of root_, as is document_, because root_'s initialiser uses both. The reverse
    // order of destruction then keeps them alive until the container has gone.
    InstalledRegistry registry_;
    FakeDocument document_;
    std::unique_ptr<TestContainer> root_ = module_test::make_container(*registry_, &document_);
    TestContainer* inner_ = nullptr;
    // These initialisers call root_->Add, so they have to stay below root_ in the class.
    CUG* a_ = root_->Add("Oscillator");
    CUG* b_ = root_->Add("Oscillator");
    CUG* c_ = root_->Add("Oscillator");
    CUG* list1_ = root_->Add("List Entry");
    CUG* list2_ = root_->Add("List Entry");
    CUG* midi1_ = root_->Add("MIDI In");
    CUG* midi2_ = root_->Add("MIDI In");
};

// One row of the rule table. The setup function works on a fresh patch: it lists the wires to be
// made beforehand and sets the two plugs of the connection under test. The order of those two
// matters, since some rules answer differently depending on the end where the drag starts.
struct RuleCase {
    const char* what;
    // Wires made first, then the connection tried; both as (plug that starts the drag, other).
    std::function<void(WireTest&, std::vector<std::pair<CPlug2*, CPlug2*>>&, CPlug2*&, CPlug2*&)>
        setup;
    const char* message;  // "" when the connection is made (or refused without a message)
    // Kept apart from the message because a refusal can be silent: the row that joins a plug with
    // itself has an empty message and false here.
    bool made;
};

// Turns the fixture into an object that the table test can create by hand, one for each row. The
// accessors open the protected members to the setup lambdas, which are not part of the class.
class WireRules : public WireTest {
public:
    using WireTest::plug;
    CUG* a() { return a_; }
    CUG* b() { return b_; }
    CUG* c() { return c_; }
    CUG* list1() { return list1_; }
    CUG* list2() { return list2_; }
    CUG* midi1() { return midi1_; }
    CUG* midi2() { return midi2_; }
    TestContainer* inner() { return inner_; }
    // Counts both containers, so a row that joins a root module to a boundary plug need not know
    // which of the two holds the wire.
    size_t all_wires() const { return root_->WireCount() + inner_->WireCount(); }
    // testing::Test leaves TestBody pure virtual; without this empty body a WireRules could not be
    // created as a local variable.
    void TestBody() override {}
};

// Runs each row on its own patch, so no wire from one row can influence the next. The rig is not
// started by the test framework, so SetUp would not be called on it; its preparation has to stay
// in the constructor.
TEST(WireRulesTable, EachRuleWithItsMessage) {
    using Wires = std::vector<std::pair<CPlug2*, CPlug2*>>;
    const std::vector<RuleCase> cases = {
        {"a plug with itself",
         [](WireTest& t, Wires&, CPlug2*& from, CPlug2*& to) {
             // RuleCase is declared before WireRules and therefore passes the base class. The
             // downcast is valid because the loop below hands each setup a WireRules; another
             // caller would have to do the same.
             auto& r = static_cast<WireRules&>(t);
             from = to = r.plug(r.a(), "Out");
         },
         "", false},
        {"two inputs",
         [](WireTest& t, Wires&, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             from = r.plug(r.a(), "Signal");
             to = r.plug(r.b(), "Signal");
         },
         kRefusedSameDirection, false},
        {"two outputs",
         [](WireTest& t, Wires&, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             from = r.plug(r.a(), "Out");
             to = r.plug(r.b(), "Out");
         },
         kRefusedSameDirection, false},
        {"audio into an enum input",
         [](WireTest& t, Wires&, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             from = r.plug(r.a(), "Out");
             to = r.plug(r.b(), "Mode");
         },
         kRefusedDifferentTypes, false},
        {"a text output into an audio input",
         [](WireTest& t, Wires&, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             // This drag starts at the input, while the enum row above starts at the output. Both
             // give the same message, so the type check does not depend on the direction.
             from = r.plug(r.b(), "Signal");
             to = r.plug(r.list1(), "Text");
         },
         kRefusedDifferentTypes, false},
        {"a boundary plug takes any type",
         [](WireTest& t, Wires&, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             from = r.plug(r.list1(), "Text");
             // Text is accepted here although the audio input above refuses it, because the other
             // end is a boundary plug of the nested container.
             to = r.inner()->PlugAt(0);
         },
         "", true},
        {"a second wire into a text input",
         [](WireTest& t, Wires& wires, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             // The first wire occupies the text input. The tried wire comes from a different
             // module, so the refusal is about the occupied input and not about a repeated pair.
             wires.push_back({r.plug(r.list1(), "Text"), r.plug(r.a(), "Name")});
             from = r.plug(r.list2(), "Text");
             to = r.plug(r.a(), "Name");
         },
         kRefusedSecondInput, false},
        {"a second wire into a text input, dragged from the input",
         [](WireTest& t, Wires& wires, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             wires.push_back({r.plug(r.list1(), "Text"), r.plug(r.a(), "Name")});
             from = r.plug(r.a(), "Name");
             to = r.plug(r.list2(), "Text");
         },
         kRefusedSecondInput, false},
        {"a second wire into an audio input",
         [](WireTest& t, Wires& wires, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             wires.push_back({r.plug(r.a(), "Out"), r.plug(r.c(), "Signal")});
             // Audio inputs take several wires: c's input already has one from a, and the one from
             // b is added, so the count goes from 1 to 2.
             from = r.plug(r.b(), "Out");
             to = r.plug(r.c(), "Signal");
         },
         "", true},
        {"a second wire into a MIDI input",
         [](WireTest& t, Wires& wires, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             wires.push_back({r.plug(r.midi1(), "MIDI Out"), r.plug(r.midi2(), "MIDI In")});
             // Besides being the second wire into this input, the tried one joins a module's
             // output to its own input, and that is accepted too.
             from = r.plug(r.midi2(), "MIDI Out");
             to = r.plug(r.midi2(), "MIDI In");
         },
         "", true},
        {"a list output on to an input with the same choices",
         [](WireTest& t, Wires& wires, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             // The first wire ties the list output to the choices of a's Mode input. The tried
             // wire goes to the same input of another Oscillator, whose choices match, so it is
             // made.
             wires.push_back({r.plug(r.list1(), "Choice"), r.plug(r.a(), "Mode")});
             from = r.plug(r.list1(), "Choice");
             to = r.plug(r.b(), "Mode");
         },
         "", true},
        {"a list output on to other choices, dragged from the output",
         [](WireTest& t, Wires& wires, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             wires.push_back({r.plug(r.list1(), "Choice"), r.plug(r.a(), "Mode")});
             from = r.plug(r.list1(), "Choice");
             to = r.plug(r.list2(), "Select");  // "Off=0,On=1": the same values, another text
         },
         kRefusedWrongListbox, false},
        {"a list output on to other choices, dragged from the input",
         [](WireTest& t, Wires& wires, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             wires.push_back({r.plug(r.list1(), "Choice"), r.plug(r.a(), "Mode")});
             // The same two plugs as in the row above with the drag reversed. The connection is
             // refused either way, but the message differs with the starting end.
             from = r.plug(r.list2(), "Select");
             to = r.plug(r.list1(), "Choice");
         },
         kRefusedIncompatibleChoices, false},
        {"plugs already joined, dragged from the output",
         [](WireTest& t, Wires& wires, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             // An audio input accepts further wires, as an earlier row shows, so what is refused
             // here is the repeated pair of plugs.
             wires.push_back({r.plug(r.a(), "Out"), r.plug(r.b(), "Signal")});
             from = r.plug(r.a(), "Out");
             to = r.plug(r.b(), "Signal");
         },
         kRefusedAlreadyConnected, false},
        {"plugs already joined, dragged from the input",
         [](WireTest& t, Wires& wires, CPlug2*& from, CPlug2*& to) {
             auto& r = static_cast<WireRules&>(t);
             wires.push_back({r.plug(r.a(), "Out"), r.plug(r.b(), "Signal")});
             from = r.plug(r.b(), "Signal");
             to = r.plug(r.a(), "Out");
         },
         kRefusedAlreadyConnected, false},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        WireRules rig;
        Wires wires;
        CPlug2* from = nullptr;
        CPlug2* to = nullptr;
        c.setup(rig, wires, from, to);
        // The preparatory wires have to succeed, or the tried connection would be judged against
        // the wrong patch. They are made before the count is taken.
        for (const auto& [x, y] : wires)
            ASSERT_NE(x->Connect(y), nullptr);
        const size_t wires_before = rig.all_wires();
        // Drops what the preparation may have shown, so that the list read below belongs to the
        // tried connection alone.
        vl::MessageSink::instance().clear();
        CLine2* wire = from->Connect(to);
        EXPECT_EQ(wire != nullptr, c.made);
        const std::vector<std::string> shown = vl::MessageSink::instance().messages();
        if (c.message[0] == '\0') {
            EXPECT_TRUE(shown.empty());
        } else {
            // Comparing whole lists also fails when the right message is shown twice or comes with
            // another.
            EXPECT_EQ(shown, std::vector<std::string>{c.message});
        }
        const size_t wires_after = rig.all_wires();
        // A refusal must leave no wire behind. With a second wire into a text input the count is 1
        // before and stays 1.
        EXPECT_EQ(wires_after, wires_before + (c.made ? 1 : 0));
    }
}

TEST_F(WireTest, TheOutputIsAlwaysTheFromEnd) {
    CLine2* dragged_from_input = plug(b_, "Signal")->Connect(plug(a_, "Out"));
    ASSERT_NE(dragged_from_input, nullptr);
    EXPECT_EQ(dragged_from_input->From(), plug(a_, "Out"));
    EXPECT_EQ(dragged_from_input->To(), plug(b_, "Signal"));
    EXPECT_EQ(dragged_from_input->OtherEnd(plug(a_, "Out")), plug(b_, "Signal"));
    // A plug that is not on the wire gets null, not one of the two ends.
    EXPECT_EQ(dragged_from_input->OtherEnd(plug(c_, "Out")), nullptr);
    EXPECT_EQ(dragged_from_input->GetParent(), root_.get());
    EXPECT_EQ(root_->children.back(), dragged_from_input);
    EXPECT_EQ(dragged_from_input->ModuleType(), registry_->TypeAtPosition(42));
    EXPECT_EQ(dragged_from_input->GetTitle(), "Line");

    // Two boundary plugs keep the order given.
    CPlug2* x = inner_->PlugAt(0);
    CPlug2* y = inner_->FindOrCreateIoModule()->PlugAt(0);
    // OrderEnds may exchange its arguments in place, so it gets copies, and x and y keep the
    // original order for the comparison.
    CPlug2* first = x;
    CPlug2* second = y;
    CLine2::OrderEnds(first, second);
    EXPECT_EQ(first, x);
    EXPECT_EQ(second, y);
}

TEST_F(WireTest, AConnectionMarksTheDocumentAndRestartsARunningEngine) {
    struct Hooks : EngineEditHooks {
        bool IsEngineRunning() const override { return true; }
        void StopEngineForChange() override { calls->push_back("stop"); }
        void RestartEngine() override { calls->push_back("restart"); }
        // A member function of a local struct cannot use the test's local variables, so the list
        // is reached through a pointer that must be set before the hooks are installed.
        std::vector<std::string>* calls;
    } hooks;
    std::vector<std::string> calls;
    hooks.calls = &calls;
    EngineEditHooks::install(&hooks);
    // Adding the modules may have left events behind; clearing them makes front() below the first
    // event of the new wire.
    document_.events.clear();
    EXPECT_EQ(plug(a_, "Out")->Connect(plug(b_, "Mode")), nullptr);
    EXPECT_TRUE(calls.empty());  // refused before anything stops
    EXPECT_TRUE(document_.events.empty());
    ASSERT_NE(plug(a_, "Out")->Connect(plug(b_, "Signal")), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "restart"}));
    EXPECT_EQ(document_.events.front(), "modified");
    // The hooks object lives on this test's stack, so it must be uninstalled before the test
    // returns, or a later connection would call into a dead object.
    EngineEditHooks::install(nullptr);
}

// Both plugs exist and would fit each other, as the other tests show, but their modules have no
// parent container to hold a wire. The refusal gives null without a message.
TEST_F(WireTest, AModuleOutsideAnyContainerCannotBeWired) {
    CUG loose_a(registry_->TypeAtPosition(0));
    CUG loose_b(registry_->TypeAtPosition(0));
    EXPECT_EQ(loose_a.FindPlug("Out")->Connect(loose_b.FindPlug("Signal")), nullptr);
    EXPECT_TRUE(quiet_.messages().empty());
}

TEST_F(WireTest, HighlightingAndSelection) {
    CLine2* wire = plug(a_, "Out")->Connect(plug(b_, "Signal"));
    // Both wires end at the same input, so only their starting modules tell them apart in the
    // checks below.
    CLine2* other = plug(c_, "Out")->Connect(plug(b_, "Signal"));
    RecordingListener listener;
    wire->AddListener(&listener);
    EXPECT_TRUE(a_->HighlightWiresTo(b_));
    // No wire joins a and c. This call returns false, leaves the earlier highlight in place and
    // sends the listener nothing, which is why the count below is still 2.
    EXPECT_FALSE(a_->HighlightWiresTo(c_));
    EXPECT_TRUE(wire->IsHighlighted());
    EXPECT_FALSE(other->IsHighlighted());
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[0].code, NC_RECT_CHANGED);
    EXPECT_EQ(listener.calls[1].code, NC_HIGHLIGHT);
    // The listener is a local object while the wire lives on in the container, so it has to be
    // taken off before it goes out of scope.
    wire->RemoveListener(&listener);

    EXPECT_FALSE(wire->IsEffectivelySelected());
    a_->SetSelected(true, false);
    // One selected end is not enough; the wire counts as selected once the modules at both ends
    // are.
    EXPECT_FALSE(wire->IsEffectivelySelected());
    b_->SetSelected(true, false);
    EXPECT_TRUE(wire->IsEffectivelySelected());
    EXPECT_FALSE(other->IsEffectivelySelected());
    a_->SetSelected(false, false);
    // Selecting the container is enough by itself: the other wire starts at c, which was never
    // selected, and still counts as selected.
    root_->SetSelected(true, false);
    EXPECT_TRUE(other->IsEffectivelySelected());
}

TEST_F(WireTest, AWireThatGoesLeavesBothPlugsAndTheContainer) {
    CLine2* wire = plug(a_, "Out")->Connect(plug(b_, "Signal"));
    RecordingListener container_listener;
    root_->AddListener(&container_listener);
    document_.events.clear();
    // After this call the wire pointer is dead, so the checks go through the plugs, the container
    // and the document.
    wire->DeleteObject();
    EXPECT_FALSE(plug(a_, "Out")->HasWires());
    EXPECT_FALSE(plug(b_, "Signal")->HasWires());
    EXPECT_EQ(root_->WireCount(), 0u);
    ASSERT_EQ(container_listener.calls.size(), 1u);
    EXPECT_EQ(container_listener.calls[0].code, NC_CHILD_REMOVED);
    // The whole list is compared: the document is marked modified before it is notified, and
    // nothing else happens.
    EXPECT_EQ(document_.events, (std::vector<std::string>{"modified", "notify 18"}));
    root_->RemoveListener(&container_listener);
}

TEST_F(WireTest, APlugThatGoesTakesItsWiresAlong) {
    ASSERT_NE(plug(a_, "Out")->Connect(plug(b_, "Signal")), nullptr);
    ASSERT_NE(plug(a_, "Out")->Connect(plug(c_, "Signal")), nullptr);
    // The output feeds two inputs on different modules. Removing it has to detach both far ends as
    // well, or b and c would keep pointers to wires that no longer exist.
    a_->RemovePlug(plug(a_, "Out"));
    EXPECT_EQ(root_->WireCount(), 0u);
    EXPECT_FALSE(plug(b_, "Signal")->HasWires());
    EXPECT_FALSE(plug(c_, "Signal")->HasWires());
}

}  // namespace
