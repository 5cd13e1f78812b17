// "Switch (1->Many)" and "Switch (Many->1)" modules: the names of their wired routes are the
// choices of "Choice" (and of a list wired to it), and every change of the routes asks the list
// feeding "Choice" to read its choices again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_docs/switch_document.h"
#include "module_docs_project_rig.h"

namespace editor_test {
namespace {

class SwitchDocument : public EditorProject {
protected:
    CSwitch* AddSwitch(const char* type) {
        auto* made = Add<CSwitch>(type, "Switch");
        return made;
    }
    static std::string Choices(CUG* module, std::string_view plug) {
        return Plug(module, plug)->choice_list();
    }
};

TEST_F(SwitchDocument, AnUnwiredSwitchOffersNone) {
    for (const char* type : {"Switch (1->Many)", "Switch (Many->1)"}) {
        SCOPED_TRACE(type);
        CSwitch* unwired = AddSwitch(type);
        ASSERT_NE(unwired, nullptr);
        EXPECT_EQ(Choices(unwired, "Choice"), "<none>");
        // Whatever plug of the switch is asked.
        EXPECT_EQ(unwired->PlugChoiceList(unwired->PlugAt(1), "1,2,3"), "<none>");
    }
}

TEST_F(SwitchDocument, ThreeWiredRoutesOfferTheirNamesToTheListOnChoice) {
    CSwitch* fan_out = AddSwitch("Switch (1->Many)");
    CUG* probe = Add("SV Filter", "Targets");
    auto* list = Add<ListProbe>("List Entry", "List");
    Wire(list, "Choice", fan_out, "Choice");
    EXPECT_EQ(Choices(list, "Choice"), "<none>");
    for (const char* target : {"a", "b", "c"})
        Wire(fan_out, "Spare Output", probe, target);

    EXPECT_EQ(Choices(fan_out, "Choice"), "a,b,c");
    // The list's output traces to "Choice": it offers the routes, values 0 to 2.
    CPlug2* list_out = Plug(list, "Choice");
    EXPECT_EQ(list_out->choice_list(), "a,b,c");
    EXPECT_EQ(list_out->ListMinimum(), 0);
    EXPECT_EQ(list_out->ListMaximum(), 2);
    // The unwired spare route stays out of the list.
    EXPECT_EQ(fan_out->PlugCount(), 2 + 4);
    EXPECT_FALSE(fan_out->PlugAt(5)->HasWires());
}

TEST_F(SwitchDocument, EveryChangeOfTheRoutesAsksTheListToReadItsChoicesAgain) {
    CSwitch* fan_out = AddSwitch("Switch (1->Many)");
    CUG* probe = Add("SV Filter", "Targets");
    auto* list = Add<ListProbe>("List Entry", "List");
    Wire(list, "Choice", fan_out, "Choice");
    for (const char* target : {"a", "b", "c"})
        Wire(fan_out, "Spare Output", probe, target);
    list->messages.clear();

    // A fourth route: asked once more, and the list names it.
    Wire(fan_out, "Spare Output", probe, "d");
    EXPECT_FALSE(list->messages.empty());
    EXPECT_EQ(list->messages, std::vector<int>(list->messages.size(), CPlug2::kChoicesMessage));
    EXPECT_EQ(Plug(list, "Choice")->choice_list(), "a,b,c,d");

    // A route that loses its wire goes: asked again, and the list closes up.
    list->messages.clear();
    CPlug2* route_b = Plug(fan_out, "b");
    ASSERT_EQ(route_b->WireCount(), 1u);
    route_b->Wires().front()->DeleteObject();
    EXPECT_EQ(fan_out->FindPlug("b"), nullptr);
    EXPECT_FALSE(list->messages.empty());
    EXPECT_EQ(Plug(list, "Choice")->choice_list(), "a,c,d");
}

TEST_F(SwitchDocument, TheManyToOneSwitchNamesItsWiredInputs) {
    CSwitch* fan_in = AddSwitch("Switch (Many->1)");
    CUG* first = Add("Level Adj", "First");
    CUG* second = Add("1 KHz Tone", "Second");
    Wire(first, "Out", fan_in, "Spare Input");
    Wire(second, "Out", fan_in, "Spare Input");
    EXPECT_EQ(Choices(fan_in, "Choice"), "Out,Out");
    // Renaming a route is a change of the routes too.
    auto* list = Add<ListProbe>("List Entry", "List");
    Wire(list, "Choice", fan_in, "Choice");
    list->messages.clear();
    fan_in->PlugAt(2)->set_name("Left");
    EXPECT_EQ(list->messages, std::vector<int>{CPlug2::kChoicesMessage});
    EXPECT_EQ(Choices(fan_in, "Choice"), "Left,Out");
}

TEST_F(SwitchDocument, ASavedSwitchLoadsAsOneWithItsRoutes) {
    CSwitch* fan_out = AddSwitch("Switch (1->Many)");
    CUG* probe = Add("SV Filter", "Targets");
    for (const char* target : {"a", "b", "c"})
        Wire(fan_out, "Spare Output", probe, target);
    Reload();
    auto* loaded = dynamic_cast<CSwitch*>(Titled("Switch"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetRuntimeClass().name(), "CSwitch");
    EXPECT_EQ(loaded->Type(), registry_.TypeAtPosition(38));
    EXPECT_EQ(Choices(loaded, "Choice"), "a,b,c");
}

}  // namespace
}  // namespace editor_test
