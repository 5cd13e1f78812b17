// Plugs that multiply and plugs of container boundaries: the spare of an auto-duplicating pin,
// pairing across the boundary on the first wire, the describing plug at the end of a chain of
// boundary plugs, messages sent upstream, and spares that go with their last wire.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/cug.h"
#include "document/line2.h"
#include "document/plug_io2.h"
#include "module_test_support.h"

namespace {

using module_test::InstalledRegistry;
using module_test::TestContainer;

std::vector<std::string> plug_names(const CUG& module) {
    std::vector<std::string> names;
    for (const auto& plug : module.Plugs())
        names.push_back(plug->get_name());
    return names;
}

// A list module that records the messages reaching its outputs.
class ListenerModule : public CUG {
public:
    using CUG::CUG;
    void OnPlugMessage(CPlug2* output, CPlug2* plug, int code) override {
        messages.push_back({output, plug, code});
    }
    struct Message {
        CPlug2* output;
        CPlug2* plug;
        int code;
    };
    std::vector<Message> messages;
};

std::unique_ptr<CDocOb> make_listener_module(Module_Info* type) {
    return std::make_unique<ListenerModule>(type);
}

Module_Registry::Options options_with_listening_lists() {
    Module_Registry::Options options = module_test::test_registry_options();
    options.document_classes = {{module_test::kListRow, &make_listener_module}};
    return options;
}

class BoundaryTest : public ::testing::Test {
protected:
    BoundaryTest() {
        inner_ = module_test::make_container(*registry_).release();
        inner_->SetContainer(root_.get());
        root_->children.insert(root_->children.begin(), inner_);
    }

    InstalledRegistry registry_{options_with_listening_lists()};
    std::unique_ptr<TestContainer> root_ = module_test::make_container(*registry_);
    TestContainer* inner_ = nullptr;
};

TEST_F(BoundaryTest, WiringTheSpareAddsExactlyOneNewSpare) {
    CUG* sw = root_->Add("Switch (1->Many)");
    CUG* a = root_->Add("Oscillator");
    CUG* b = root_->Add("Oscillator");
    ASSERT_EQ(plug_names(*sw), (std::vector<std::string>{"In", "Spare Out"}));
    CPlug2* first = sw->PlugAt(1);
    ASSERT_NE(first->Connect(a->FindPlug("Signal")), nullptr);
    EXPECT_EQ(plug_names(*sw), (std::vector<std::string>{"In", "Signal", "Spare Out"}));
    // A second wire on the plug that is no longer the spare adds none.
    ASSERT_NE(first->Connect(b->FindPlug("Signal")), nullptr);
    EXPECT_EQ(sw->PlugCount(), 3);
    EXPECT_TRUE(sw->PlugAt(2)->IsSpareAutoPlug());

    // Losing one of two wires keeps the plug; losing the last removes it.
    first->Wires().back()->DeleteObject();
    EXPECT_EQ(sw->PlugCount(), 3);
    first->Wires().front()->DeleteObject();
    EXPECT_EQ(plug_names(*sw), (std::vector<std::string>{"In", "Spare Out"}));
}

TEST_F(BoundaryTest, TheFirstWirePairsABoundaryPlugWithTheSpareAcrossTheBoundary) {
    CUG* source = root_->Add("Oscillator");
    CPlug2* outside = inner_->PlugAt(0);
    ASSERT_EQ(outside->Direction(), DR_CONTAINER_IO);
    ASSERT_NE(source->FindPlug("Out")->Connect(outside), nullptr);

    CUG* io = inner_->FindOrCreateIoModule();
    auto* outside_io = dynamic_cast<CPlugIO2*>(outside);
    ASSERT_NE(outside_io, nullptr);
    ASSERT_NE(outside_io->Partner(), nullptr);
    CPlugIO2* inside = outside_io->Partner();
    EXPECT_EQ(inside->Owner(), io);
    EXPECT_EQ(inside->Partner(), outside_io);
    // The far end is an output: the outside plug is an input, its partner an output.
    EXPECT_EQ(outside->Direction(), DR_IN);
    EXPECT_EQ(inside->Direction(), DR_OUT);
    EXPECT_EQ(outside->get_name(), "Out");
    EXPECT_EQ(inside->get_name(), "Out");
    // Both sides got a new spare: the container's before its parameter plugs.
    EXPECT_EQ(plug_names(*inner_),
              (std::vector<std::string>{"Out", "Spare", "Polyphony", "MIDI Automation"}));
    EXPECT_EQ(plug_names(*io), (std::vector<std::string>{"Out", "Spare"}));
    EXPECT_FALSE(outside->IsSpareAutoPlug());
    EXPECT_FALSE(inside->IsSpareAutoPlug());  // its partner has a wire

    // Inside, the paired plug feeds a module: the chain describes the outside plug by that
    // module's input.
    CUG* tone = inner_->Add("Oscillator");
    ASSERT_NE(inside->Connect(tone->FindPlug("Signal")), nullptr);
    EXPECT_EQ(outside_io->TraceSource(), tone->FindPlug("Signal"));
    EXPECT_EQ(outside->DescribingPlug(), tone->FindPlug("Signal"));
    EXPECT_EQ(outside->Datatype(), DT_AUDIO);
    EXPECT_EQ(outside->choice_list(), "100, 0, 10, 0");
    EXPECT_EQ(outside->description(), "Signal in");
    EXPECT_EQ(inside->description(), "Signal in");
}

TEST_F(BoundaryTest, AnInputBeyondTheBoundaryGivesItsValueToThePartner) {
    CUG* tone = root_->Add("Oscillator");
    tone->FindPlug("Mode")->SetValueText("0");
    CUG* io = inner_->FindOrCreateIoModule();
    CPlug2* inside = io->PlugAt(0);
    // Wiring the IO module's spare to an input outside? No: the container's outside plug to an
    // input of the outer level makes the outside plug an output and its partner an input.
    CPlug2* outside = inner_->PlugAt(0);
    ASSERT_NE(outside->Connect(tone->FindPlug("Mode")), nullptr);
    auto* paired = dynamic_cast<CPlugIO2*>(outside)->Partner();
    ASSERT_EQ(paired, inside);
    EXPECT_EQ(outside->Direction(), DR_OUT);
    EXPECT_EQ(inside->Direction(), DR_IN);
    EXPECT_EQ(inside->get_text(), "0");
    EXPECT_EQ(inside->get_name(), "Mode");
}

TEST_F(BoundaryTest, AChainThatEndsNowhereDescribesItself) {
    CPlug2* outside = inner_->PlugAt(0);
    EXPECT_EQ(outside->TraceSource(), outside);
    EXPECT_EQ(outside->Datatype(), DT_AUDIO);  // its own pin's
    CUG* source = root_->Add("Oscillator");
    ASSERT_NE(source->FindPlug("Out")->Connect(outside), nullptr);
    // Paired, but nothing inside: the first pass ends at the unwired partner, a boundary plug,
    // so the second pass follows the wire upstream to the module that feeds the plug.
    EXPECT_EQ(outside->TraceSource(), source->FindPlug("Out"));
}

TEST_F(BoundaryTest, ASpareGoesWithItsLastWireUnlessItsPartnerIsStillWired) {
    CUG* source = root_->Add("Oscillator");
    CUG* io = inner_->FindOrCreateIoModule();
    CPlug2* outside = inner_->PlugAt(0);
    CLine2* outer_wire = source->FindPlug("Out")->Connect(outside);
    ASSERT_NE(outer_wire, nullptr);
    CPlug2* inside = io->PlugAt(0);
    CUG* tone = inner_->Add("Oscillator");
    CLine2* inner_wire = inside->Connect(tone->FindPlug("Signal"));
    ASSERT_NE(inner_wire, nullptr);

    outer_wire->DeleteObject();
    // The outside plug has no wire but its partner has: both stay.
    EXPECT_EQ(inner_->PlugCount(), 4);
    EXPECT_EQ(io->PlugCount(), 2);
    inner_wire->DeleteObject();
    // Now both are unwired: the pair goes, one spare stays on each side.
    EXPECT_EQ(plug_names(*inner_),
              (std::vector<std::string>{"Spare", "Polyphony", "MIDI Automation"}));
    EXPECT_EQ(plug_names(*io), (std::vector<std::string>{"Spare"}));
}

TEST_F(BoundaryTest, AnEnumInputAsksItsSourceToAnnounceItsChoices) {
    auto* list = dynamic_cast<ListenerModule*>(root_->Add("List Entry"));
    ASSERT_NE(list, nullptr);
    CUG* tone = root_->Add("Oscillator");
    CPlug2* choice = list->FindPlug("Choice");
    CPlug2* mode = tone->FindPlug("Mode");
    ASSERT_NE(mode->Connect(choice), nullptr);
    // The output's own AddWire reaches the module once, the input's once more upstream.
    ASSERT_EQ(list->messages.size(), 2u);
    EXPECT_EQ(list->messages[0].output, choice);
    EXPECT_EQ(list->messages[0].plug, choice);
    EXPECT_EQ(list->messages[0].code, CPlug2::kChoicesMessage);
    EXPECT_EQ(list->messages[1].output, choice);
    EXPECT_EQ(list->messages[1].plug, mode);
    // The list's output shows the choices of the input it feeds.
    EXPECT_EQ(choice->choice_list(), "On=1,Off=0");
}

TEST_F(BoundaryTest, MessagesCrossTheBoundaryToTheModuleOutside) {
    auto* list = dynamic_cast<ListenerModule*>(root_->Add("List Entry"));
    CPlug2* outside = inner_->PlugAt(0);
    ASSERT_NE(list->FindPlug("Choice")->Connect(outside), nullptr);
    CUG* io = inner_->FindOrCreateIoModule();
    CUG* tone = inner_->Add("Oscillator");
    list->messages.clear();
    ASSERT_NE(io->PlugAt(0)->Connect(tone->FindPlug("Mode")), nullptr);
    // From the input inside, across the pair, to the list outside.
    ASSERT_FALSE(list->messages.empty());
    EXPECT_EQ(list->messages.back().plug, tone->FindPlug("Mode"));
    EXPECT_EQ(list->messages.back().code, CPlug2::kChoicesMessage);
}

}  // namespace
