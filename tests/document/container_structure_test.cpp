// The container's child list and what it tells about it, its IO module, its boundary plugs,
// control ids, views and skins, and its destruction.
#include <gtest/gtest.h>

#include "document/skin_catalogue.h"
#include "document/view_kinds.h"
#include "project_fixture.h"

namespace project_test {
namespace {

using doc_test::RecordingListener;

// Tests work either on a Bare() container, which the test owns and which starts with no children,
// or on one placed under root(), which already holds an IO module. Expected child counts depend on
// which of the two is used.
class ContainerStructure : public ProjectFixture {
protected:
    // A container made directly with its type: no IO module yet.
    std::unique_ptr<CContainer> Bare() {
        auto box = std::make_unique<CContainer>(registry_.TypeAtPosition(kContainerRow));
        // The box has no parent to reach a document through, so it is given one directly.
        box->SetDocument(&document_);
        return box;
    }
    // Keeps the order of the child list, so one comparison checks both which children exist and
    // where they stand.
    static std::vector<std::string> Titles(const CContainer& box) {
        std::vector<std::string> titles;
        for (CDocOb* child : box.Children())
            titles.push_back(child->GetTitle());
        return titles;
    }
};

TEST_F(ContainerStructure, ModulesGoToTheHeadAndWiresToTheTail) {
    std::unique_ptr<CContainer> box = Bare();
    RecordingListener listener;
    box->AddListener(&listener);
    CUG* first = Add(*box, "1 KHz Tone", "First");
    CUG* second = Add(*box, "Level Adj", "Second");
    CLine2* wire = Wire(first, "Out", second, "In");
    Add(*box, "Audio Out", "Third");
    // Step by step the list is {First}, {Second, First}, {Second, First, Line}, then {Third,
    // Second, First, Line}.
    EXPECT_EQ(Titles(*box), (std::vector<std::string>{"Third", "Second", "First", "Line"}));
    EXPECT_EQ(box->Children().back(), wire);
    EXPECT_EQ(wire->GetParent(), box.get());
    // Code 17 for each child, with the child.
    std::vector<intptr_t> added;
    // Other notices are filtered out, so the count below is of additions alone.
    for (const RecordingListener::Call& call : listener.calls) {
        if (call.code == NC_CHILD_ADDED)
            added.push_back(call.argument);
    }
    ASSERT_EQ(added.size(), 4u);
    // The wire was added third, hence index 2. It is cast to CDocOb* first because a base part can
    // have another address than the whole object, and reinterpret_cast makes no adjustment.
    EXPECT_EQ(added[2], reinterpret_cast<intptr_t>(static_cast<CDocOb*>(wire)));
    // The listener is declared after the box and so is destroyed before it; it has to be taken off
    // while both are alive.
    box->RemoveListener(&listener);
}

TEST_F(ContainerStructure, RemoveChildTellsAndKeepsTheObject) {
    std::unique_ptr<CContainer> box = Bare();
    CUG* module = Add(*box, "Level Adj", "Gain");
    RecordingListener listener;
    // Listening starts after the module is in, so the only call expected below is the removal.
    box->AddListener(&listener);
    box->RemoveChild(module);
    EXPECT_TRUE(box->Children().empty());
    // Removal takes the module off the list but leaves its parent pointer as it was.
    EXPECT_EQ(module->GetParent(), box.get());
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].code, NC_CHILD_REMOVED);
    box->RemoveChild(module);  // not a child any more: nothing
    EXPECT_EQ(listener.calls.size(), 1u);
    box->RemoveListener(&listener);
    // The removed module is still alive and still points at the box, so the test cuts that link
    // and frees the module itself.
    module->SetContainer(nullptr);
    delete module;
}

TEST_F(ContainerStructure, AProgramSelectorTellsTheDocumentAndTheParent) {
    CContainer* top = AddContainer(root(), "Top");
    RecordingListener parent_listener;
    root().AddListener(&parent_listener);
    // Making Top may have left events of its own; without this the exact comparison below would
    // include them.
    document_.events.clear();
    EXPECT_FALSE(top->HasPatchSelect());
    CUG* selector = Add(*top, "Patch Select");
    EXPECT_TRUE(top->HasPatchSelect());
    // Comparing the whole list also proves that the document is told once, not repeatedly.
    EXPECT_EQ(document_.events, std::vector<std::string>{"notify 39"});
    EXPECT_EQ(document_.notified.back(), top);
    // An assertion that stops the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(parent_listener.calls.empty());
    EXPECT_EQ(parent_listener.calls.back().code, NC_STRUCTURE_CHANGED);
    // The argument is the container whose structure changed, not the selector that caused it.
    EXPECT_EQ(parent_listener.calls.back().argument,
              reinterpret_cast<intptr_t>(static_cast<CDocOb*>(top)));
    document_.events.clear();
    top->RemoveChild(selector);
    EXPECT_FALSE(top->HasPatchSelect());
    EXPECT_EQ(document_.events, std::vector<std::string>{"notify 39"});
    root().RemoveListener(&parent_listener);
    selector->SetContainer(nullptr);
    delete selector;
}

TEST_F(ContainerStructure, ANewContainerHasOneIoModuleMovedIntoView) {
    CContainer* box = AddContainer(root(), "Box");
    ASSERT_EQ(box->Children().size(), 1u);
    // The module made with the container is found, not a new one: the child count is 1 before this
    // call and still 1 after the second.
    CUG* io = box->FindOrCreateIoModule();
    EXPECT_EQ(box->Children().front(), io);
    EXPECT_EQ(io->Type()->TypeId(), "IO Mod");
    // Rectangles are left, top, right, bottom, so this one is 20 by 20 with its corner at 20, 20.
    EXPECT_EQ(io->GetRect(VIEW_STRUCTURE), (DocRect{20, 20, 40, 40}));
    EXPECT_EQ(box->FindOrCreateIoModule(), io);
    EXPECT_EQ(box->Children().size(), 1u);
    // The container's plugs: the spare boundary plug last before the parameters.
    std::vector<std::string> names;
    for (const auto& plug : box->Plugs())
        names.push_back(plug->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"Spare", "Polyphony", "MIDI Automation"}));
}

struct ControlIdCase {
    std::vector<int> ids;  // of the controls already inside, in child-list order
    int wanted;
    int expected;
};

TEST_F(ContainerStructure, FreeControlIdNeverHandsOutAnIdInUse) {
    // A free id is returned as wanted; a taken or negative one is replaced by the highest id plus
    // one, with 0 as the highest of an empty box. So 5 among 7 and 5 gives 7 + 1 = 8, and -1 in an
    // empty box gives 1. Having 7 and 5 in both orders shows that the position of the highest id
    // does not matter.
    const ControlIdCase cases[] = {
        {{7, 5}, 5, 8},                  // taken: one more than the highest
        {{5, 7}, 5, 8}, {{5, 7}, 6, 6},  // free: the wanted one
        {{}, 0, 0},     {{3}, -1, 4},    // a negative id always gets a new one
        {{}, -1, 1},
    };
    for (const ControlIdCase& c : cases) {
        // A new box for each case, so ids from the case before are not in use.
        std::unique_ptr<CContainer> box = Bare();
        // Modules go in at the head, so adding from the last id to the first leaves the list in
        // the order the case gives.
        for (auto it = c.ids.rbegin(); it != c.ids.rend(); ++it)
            Add<TestControl>(*box, "Slider")->SetId(*it);
        EXPECT_EQ(box->FreeControlId(c.wanted), c.expected)
            << "wanted " << c.wanted << " among " << c.ids.size();
    }
}

TEST_F(ContainerStructure, BoundaryPlugsAreCountedByKind) {
    CContainer* box = AddContainer(root(), "Box");
    CUG* ramp = Add(root(), "1 KHz Tone");
    CUG* second = Add(root(), "1 KHz Tone");
    CUG* midi = Add(root(), "MIDI In");
    CUG* recorder = Add(root(), "Audio Out");
    CUG* gain = Add(*box, "Level Adj");
    CUG* source = Add(*box, "Midi to CV");
    WireInto(ramp, "Out", box, gain, "In");
    WireInto(second, "Out", box, gain, "In");
    WireInto(midi, "MIDI Out", box, source, "MIDI In");
    WireOut(gain, "Out", box, recorder, "In");
    // Both tones end at the same inner input, yet each crosses the boundary through a plug of its
    // own. The MIDI wire is not counted here.
    EXPECT_EQ(box->CountAudioPlugs(DR_IN), 2);
    EXPECT_EQ(box->CountAudioPlugs(DR_OUT), 1);
    ASSERT_NE(box->MidiInputPlug(), nullptr);
    // The boundary plug is named like the output wired to it from outside, not like the "MIDI In"
    // it feeds inside.
    EXPECT_EQ(box->MidiInputPlug()->get_name(), "MIDI Out");
    EXPECT_EQ(box->MidiOutputPlug(), nullptr);
}

TEST_F(ContainerStructure, DeleteSelectionDeletesSelectedChildrenOnlyWhenEditable) {
    CUG* a = Add(root(), "1 KHz Tone", "A");
    CUG* b = Add(root(), "Level Adj", "B");
    Add(root(), "Audio Out", "C");
    Wire(a, "Out", b, "In");
    // The second argument is false so that selecting B afterwards does not deselect A.
    a->SetSelected(true, false);
    b->SetSelected(true, false);
    document_.editable = false;
    root().DeleteSelection();
    // The three modules, the wire and the IO module of the root: nothing was deleted.
    EXPECT_EQ(root().Children().size(), 5u);
    document_.editable = true;
    root().DeleteSelection();
    // The wire was never selected but goes with the modules at its ends.
    EXPECT_EQ(Titles(root()), (std::vector<std::string>{"C", "IO Mod"}));
}

TEST_F(ContainerStructure, ViewsReopenStructureFirstAndOnlyUnderOpenContainers) {
    CContainer* inner = AddContainer(root(), "Inner");
    inner->SetViewFlags(CContainer::kPanelViewOpen);
    // 0x180 is 0x100 and 0x80 together: the structure view, 256, and the panel view, 128.
    root().SetViewFlags(0x180);
    document_.events.clear();
    root().ReopenViews();
    // A container opens its own views before those of the containers inside it.
    EXPECT_EQ(document_.events,
              (std::vector<std::string>{"view 256 Main", "view 128 Main", "view 128 Inner"}));
    // A container whose flags are 0 opens nothing, and nothing inside it either.
    root().SetViewFlags(0);
    document_.events.clear();
    root().ReopenViews();
    EXPECT_TRUE(document_.events.empty());
    // Flags of a single-object window only: no view of this container, but those inside open.
    root().SetViewFlags(0x200);
    // Whether to go inside depends on the flags as a whole being non-zero, not on the two view
    // bits. The event list is still empty from the check above, so it needs no clearing.
    root().ReopenViews();
    EXPECT_EQ(document_.events, std::vector<std::string>{"view 128 Inner"});
    root().ClearViewFlags(0x200);
    EXPECT_EQ(root().ViewFlags(), 0u);
}

TEST_F(ContainerStructure, CanvasesAndScrollsAreKeptPerView) {
    EXPECT_EQ(root().GetCanvasRect(VIEW_PANEL), (DocRect{30, 30, 530, 330}));
    EXPECT_EQ(root().GetCanvasRect(VIEW_STRUCTURE), (DocRect{0, 0, 500, 400}));
    // The object view has no canvas, which shows as an empty rectangle rather than as a failure.
    EXPECT_EQ(root().GetCanvasRect(VIEW_OBJECT), DocRect{});
    root().SetScroll(VIEW_PANEL, 3, 4);
    root().SetScroll(VIEW_OBJECT, 7, 8);  // any other view is the structure's
    EXPECT_EQ(root().GetScroll(VIEW_PANEL), (DocPoint{3, 4}));
    EXPECT_EQ(root().GetScroll(VIEW_STRUCTURE), (DocPoint{7, 8}));
    // The value set for the object view went to the structure's scroll; reading the object view
    // gives the empty point.
    EXPECT_EQ(root().GetScroll(VIEW_OBJECT), DocPoint{});
}

// A catalogue with two fixed names that notes each release, so a test can see which skin was let
// go.
class TwoSkins : public SkinCatalogue {
public:
    std::vector<std::string> SkinNames() const override { return {"default", "blue"}; }
    void ReleaseSkin(const std::string& name) override { released.push_back(name); }
    std::vector<std::string> released;
};

TEST_F(ContainerStructure, TheSkinParameterPicksASkinByPosition) {
    TwoSkins skins;
    SkinCatalogue::install(&skins);
    RecordingListener listener;
    root().AddListener(&listener);
    generic_parameter* skin = root().FindParameter("Skin");
    ASSERT_NE(skin, nullptr);
    // The parameter's text is the position in the list of names, not the name: "0" is "default"
    // and "1" is "blue".
    EXPECT_EQ(skin->get_text(), "0");
    EXPECT_EQ(skin->choice_list(), "default,blue");
    skin->set_text("1");
    EXPECT_EQ(root().SkinName(), "blue");
    EXPECT_EQ(skin->get_text(), "1");
    ASSERT_FALSE(listener.calls.empty());
    // The skin notice has to come first; others may follow it.
    EXPECT_EQ(listener.calls.front().code, NC_SKIN_CHANGED);
    // The skin being left is released, not the one being taken up.
    EXPECT_EQ(skins.released, std::vector<std::string>{"default"});
    skin->set_text("9");  // outside the list: the default skin
    EXPECT_EQ(root().SkinName(), "default");
    root().RemoveListener(&listener);
    // The catalogue is a local of this test, so it is uninstalled before it goes out of scope.
    SkinCatalogue::install(nullptr);
}

TEST_F(ContainerStructure, ParametersAreTheModulesThenThePublishedControls) {
    auto* control = Add<TestControl>(root(), "Slider", "Knob");
    std::vector<std::string> names;
    std::unique_ptr<GenericIterator<generic_parameter>> it = root().CreateParameterIterator();
    for (it->first(); !it->is_done(); it->next())
        names.push_back(it->current()->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"Polyphony", "MIDI Automation", "Title", "Skin",
                                               "Program", "Program Name", "Knob"}));
    // Looked up with the per-program flag the control answers.
    EXPECT_EQ(root().FindParameter("Knob"), nullptr);
    // The control is itself the parameter, so the lookup has to return that same object.
    EXPECT_EQ(root().FindParameter("Knob", true), static_cast<generic_parameter*>(control));
}

TEST_F(ContainerStructure, DeletingAContainerDeletesEverythingInsideAndTellsTheDocument) {
    CContainer* box = AddContainer(root(), "Box");
    CUG* a = Add(*box, "1 KHz Tone", "A");
    CUG* b = Add(*box, "Level Adj", "B");
    Wire(a, "Out", b, "In");
    CUG* outside = Add(root(), "Audio Out", "Outside");
    WireOut(b, "Out", box, outside, "In");
    // Makes sure the wire across the boundary exists, or the check after the deletion would prove
    // nothing.
    ASSERT_TRUE(Plug(outside, "In")->HasWires());
    document_.notified.clear();
    box->DeleteObject();
    EXPECT_FALSE(Plug(outside, "In")->HasWires());
    for (CDocOb* child : root().Children())
        EXPECT_NE(child->GetTitle(), "Box");
    // Code 18 for the container and for what was inside it (possibly more than once each).
    const auto told = [&](const CDocOb* object) {
        return std::find(document_.notified.begin(), document_.notified.end(), object) !=
               document_.notified.end();
    };
    EXPECT_TRUE(told(box));
    EXPECT_TRUE(told(a));
    EXPECT_TRUE(told(b));
}

}  // namespace
}  // namespace project_test
