// Copy, paste, insert and containerise on trees made through the document API: where the
// objects land, which wires come along, and that a containerised patch sounds as before.
#include <algorithm>

#include "document/view_kinds.h"
#include "project_fixture.h"

namespace project_test {
namespace {

// Builds small module trees in the root container, edits them through selection, clipboard, insert
// and view commands, and checks the resulting children, wires and positions. Edits act on whatever
// is selected, and a paste leaves its copies selected, so the selection is how the tests find what
// an edit produced. The containerise test also runs an engine before and after the edit and
// compares the recorded samples. The static helpers only read the tree, apart from the one that
// positions a module.
class ContainerEditing : public ProjectFixture {
protected:
    static constexpr int kRenderSamples = 640;

    // Looks at direct children alone, so wires inside a nested container are not counted. The
    // containerise test relies on this to count inside and outside separately.
    static std::vector<CLine2*> WiresOf(const CContainer& container) {
        std::vector<CLine2*> wires;
        for (CDocOb* child : container.Children()) {
            if (auto* wire = dynamic_cast<CLine2*>(child))
                wires.push_back(wire);
        }
        return wires;
    }
    static std::vector<CUG*> SelectedModules(const CContainer& container) {
        std::vector<CUG*> selected;
        for (CUG* module : container.ChildModules()) {
            if (module->IsSelected())
                selected.push_back(module);
        }
        return selected;
    }
    // Returns the first match, or null when there is none. Pasted copies keep their titles, so
    // callers pass the selected modules rather than all children, where an original could match
    // first.
    static CUG* Titled(const std::vector<CUG*>& modules, std::string_view title) {
        for (CUG* module : modules) {
            if (module->GetTitle() == title)
                return module;
        }
        return nullptr;
    }
    // Accepts either direction, so a check does not depend on which end the wire was started from.
    static bool Joins(const CLine2* wire, const CPlug2* a, const CPlug2* b) {
        return (wire->From() == a && wire->To() == b) || (wire->From() == b && wire->To() == a);
    }
    static void Place(CUG* module, int32_t x, int32_t y) {
        module->SetRect(VIEW_STRUCTURE, DocRect{x, y, x + 20, y + 20});
    }
    // Builds the root's engine, runs it and answers what the recorder heard; the units go.
    std::vector<float> Render(CUG* recorder) {
        // An EXPECT is used because the fatal ASSERT macros cannot return from a function that has
        // a result. After a failed build the code still carries on.
        EXPECT_TRUE(BuildAndStart());
        Run(kRenderSamples);
        std::vector<float> heard;
        if (auto* unit = UnitOf<recorder_unit>(recorder))
            heard = unit->samples_;
        // The samples are copied out before this point, because modules forget their units when
        // the engine goes. The engine must also be gone before the next build, as two cannot exist
        // at once.
        engine_.reset();
        return heard;
    }

    // Ramp -> A (gain 2) -> B (gain 3) -> recorder, all in the root.
    struct Chain {
        CUG* ramp;
        CUG* a;
        CUG* b;
        CUG* recorder;
    };
    Chain MakeChain() {
        // Braced initialisers run left to right, so the modules join the root in signal order.
        Chain chain{Add(root(), "1 KHz Tone", "Ramp"), Add(root(), "Level Adj", "A"),
                    Add(root(), "Level Adj", "B"), Add(root(), "Audio Out", "Rec")};
        // The gains differ so that a copy with lost or swapped settings shows up; together they
        // multiply the ramp by 6.
        Plug(chain.a, "Gain")->SetValueText("2");
        Plug(chain.b, "Gain")->SetValueText("3");
        Place(chain.ramp, 40, 40);
        Place(chain.a, 100, 100);
        Place(chain.b, 200, 100);
        Place(chain.recorder, 300, 40);
        Wire(chain.ramp, "Out", chain.a, "In");
        Wire(chain.a, "Out", chain.b, "In");
        Wire(chain.b, "Out", chain.recorder, "In");
        return chain;
    }
};

TEST_F(ContainerEditing, PasteCentresTheCopiesOnThePointGiven) {
    CUG* a = Add(root(), "Level Adj", "A");
    CUG* b = Add(root(), "Level Adj", "B");
    Place(a, 100, 100);
    Place(b, 200, 100);
    a->SetSelected(true, false);
    // A has to stay selected here, as the test expects two copies.
    b->SetSelected(true, false);
    ASSERT_TRUE(root().CopySelection());

    root().PasteObjects(400, 300, VIEW_STRUCTURE);

    const std::vector<CUG*> pasted = SelectedModules(root());
    ASSERT_EQ(pasted.size(), 2u);
    // The midpoint of the two top-left corners, (150, 100), moves to (400, 300), a shift of (250,
    // 200): A goes from 100 to 350 and B from 200 to 450. Centring the union of the rectangles,
    // (160, 110), would give A a left edge of 340 instead.
    EXPECT_EQ(Titled(pasted, "A")->GetRect(VIEW_STRUCTURE), (DocRect{350, 300, 370, 320}));
    EXPECT_EQ(Titled(pasted, "B")->GetRect(VIEW_STRUCTURE), (DocRect{450, 300, 470, 320}));
    // Pasting must deselect the sources, or the selection would hold four modules instead of two.
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(a->GetRect(VIEW_STRUCTURE), (DocRect{100, 100, 120, 120}));
}

TEST_F(ContainerEditing, PasteBringsOnlyTheWiresBetweenCopiedModulesEachTime) {
    const Chain chain = MakeChain();
    chain.a->SetSelected(true, false);
    chain.b->SetSelected(true, false);
    ASSERT_TRUE(root().CopySelection());
    // The copy wrote the selection only: the source keeps its three wires.
    ASSERT_EQ(WiresOf(root()).size(), 3u);

    root().PasteObjects(-1, -1, VIEW_STRUCTURE);
    // Taken before the second paste, which moves the selection on to its own copies.
    const std::vector<CUG*> first = SelectedModules(root());
    root().PasteObjects(-1, -1, VIEW_STRUCTURE);
    const std::vector<CUG*> second = SelectedModules(root());

    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // Three original wires plus one A to B wire per paste. The wires to the ramp and the recorder
    // have an end outside the selection and are not copied.
    EXPECT_EQ(WiresOf(root()).size(), 5u);
    for (const std::vector<CUG*>* set : {&first, &second}) {
        CUG* a = Titled(*set, "A");
        CUG* b = Titled(*set, "B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, chain.a);
        EXPECT_FALSE(Plug(a, "In")->HasWires());
        EXPECT_FALSE(Plug(b, "Out")->HasWires());
        ASSERT_EQ(Plug(a, "Out")->WireCount(), 1u);
        EXPECT_EQ(Plug(a, "Out")->ConnectedPlug(), Plug(b, "In"));
        EXPECT_EQ(Plug(a, "Gain")->ValueText(), "2");
        EXPECT_EQ(Plug(b, "Gain")->ValueText(), "3");
    }
    EXPECT_NE(Titled(first, "A"), Titled(second, "A"));
    // The originals are wired as before.
    EXPECT_EQ(Plug(chain.a, "In")->ConnectedPlug(), Plug(chain.ramp, "Out"));
    EXPECT_EQ(Plug(chain.b, "Out")->ConnectedPlug(), Plug(chain.recorder, "In"));
}

TEST_F(ContainerEditing, CopyAndCutRefuseASelectedIoModule) {
    CUG* a = Add(root(), "Level Adj", "A");
    a->SetSelected(true, false);
    root().FindOrCreateIoModule()->SetSelected(true, false);
    // Counted after the IO module has been requested, since that call may itself add a child.
    const size_t children = root().Children().size();

    messages_.clear();
    EXPECT_FALSE(root().CopySelection());
    root().OnCommand(VIEW_STRUCTURE, CMD_EDIT_CUT);

    EXPECT_EQ(root().Children().size(), children);
    // One message comes from the copy and one from the cut. The cut must stop there without
    // deleting A, although A alone could be copied.
    EXPECT_EQ(messages_.all(),
              (std::vector<std::string>{kCantCopyIoModuleMessage, kCantCopyIoModuleMessage}));
}

TEST_F(ContainerEditing, CutCopiesThenDeletesTheSelection) {
    const Chain chain = MakeChain();
    chain.b->SetSelected(true, false);
    root().OnCommand(VIEW_STRUCTURE, CMD_EDIT_CUT);
    EXPECT_EQ(root().ChildModules().size(), 4u);  // the IO module, ramp, A and the recorder
    EXPECT_FALSE(Plug(chain.a, "Out")->HasWires());

    root().OnCommand(VIEW_STRUCTURE, CMD_EDIT_PASTE);
    // The cut removed B from the root, so the copy is found by title and chain.b is not used
    // again.
    CUG* pasted = Titled(SelectedModules(root()), "B");
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(Plug(pasted, "Gain")->ValueText(), "3");
}

TEST_F(ContainerEditing, ContaineriseRoutesEachCrossingWireThroughAPlugPairOfItsOwn) {
    const Chain chain = MakeChain();
    // Recorded before the edit as the reference; this render's engine is already gone when the
    // tree changes.
    const std::vector<float> before = Render(chain.recorder);
    chain.a->SetSelected(true, false);
    chain.b->SetSelected(true, false);

    CContainer* box = root().ContaineriseSelection();

    ASSERT_NE(box, nullptr);
    // The same module objects move into the container, so the pointers in chain stay usable for
    // the checks below.
    EXPECT_EQ(chain.a->GetParent(), box);
    EXPECT_EQ(chain.b->GetParent(), box);
    CUG* io = box->FindOrCreateIoModule();
    const std::vector<CLine2*> inside = WiresOf(*box);
    // A to B, the IO module to A, and B to the IO module.
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_TRUE(std::any_of(inside.begin(), inside.end(), [&](const CLine2* wire) {
        return Joins(wire, Plug(chain.a, "Out"), Plug(chain.b, "In"));
    }));
    const CPlug2* into_a = Plug(chain.a, "In")->ConnectedPlug();
    const CPlug2* out_of_b = Plug(chain.b, "Out")->ConnectedPlug();
    ASSERT_NE(into_a, nullptr);
    ASSERT_NE(out_of_b, nullptr);
    EXPECT_EQ(into_a->Owner(), io);
    EXPECT_EQ(out_of_b->Owner(), io);
    EXPECT_NE(into_a, out_of_b);

    // Outside: the ramp feeds the container's plug paired with A's, the recorder hears the one
    // paired with B's; the two old crossing wires are gone.
    const std::vector<CLine2*> outside = WiresOf(root());
    ASSERT_EQ(outside.size(), 2u);
    // LinkedPlug steps across the boundary, from the IO module's plug inside to its partner on the
    // container.
    EXPECT_EQ(Plug(chain.ramp, "Out")->ConnectedPlug(), into_a->LinkedPlug());
    EXPECT_EQ(Plug(chain.recorder, "In")->ConnectedPlug(), out_of_b->LinkedPlug());
    EXPECT_EQ(into_a->LinkedPlug()->Owner(), box);

    // The union of A and B is (100, 100)-(220, 120): the container's centre lands on its
    // centre and the modules start at (20, 80) inside.
    const DocRect frame = box->GetRect(VIEW_STRUCTURE);
    EXPECT_EQ((frame.left + frame.right) / 2, 160);
    EXPECT_EQ((frame.top + frame.bottom) / 2, 110);
    EXPECT_EQ(chain.a->GetRect(VIEW_STRUCTURE), (DocRect{20, 80, 40, 100}));
    // Both modules shift by (-80, -20), which keeps their spacing of 100: B goes from (200, 100)
    // to (120, 80).
    EXPECT_EQ(chain.b->GetRect(VIEW_STRUCTURE), (DocRect{120, 80, 140, 100}));

    const std::vector<float> after = Render(chain.recorder);
    // Two empty recordings would also compare equal, so the length is asserted first; this also
    // guards the index 100 below.
    ASSERT_EQ(after.size(), static_cast<size_t>(kRenderSamples));
    EXPECT_EQ(after, before);
    EXPECT_FLOAT_EQ(after[100], ramp_unit::sample_at(100) * 6.0f);
}

TEST_F(ContainerEditing, InsertModulePlacesTheNewModuleAndSelectsItAlone) {
    CUG* other = Add(root(), "Level Adj", "Other");
    other->SetSelected(true, false);
    document_.events.clear();

    CDocOb* inserted = root().InsertModule(VIEW_STRUCTURE, registry_.IndexOf("Level Adj"), 40, 56);

    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetParent(), &root());
    EXPECT_EQ(inserted->ModuleType()->Name(), "Level Adj");
    const DocRect rect = inserted->GetRect(VIEW_STRUCTURE);
    // The point given becomes the top-left corner, whereas a paste centres on its point.
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 56);
    EXPECT_TRUE(inserted->IsSelected());
    EXPECT_FALSE(other->IsSelected());
    // Searches the log rather than comparing all of it, so other events may accompany the
    // insertion.
    EXPECT_NE(std::find(document_.events.begin(), document_.events.end(), "modified"),
              document_.events.end());
}

TEST_F(ContainerEditing, InsertModuleRefusesAnIoModuleAtTheTopLevel) {
    const size_t children = root().Children().size();
    messages_.clear();
    EXPECT_EQ(root().InsertModule(VIEW_STRUCTURE, registry_.IndexOf("IO Mod"), 10, 10), nullptr);
    EXPECT_EQ(root().Children().size(), children);
    EXPECT_EQ(messages_.all(), std::vector<std::string>{kIoModuleAtTopLevelMessage});

    // Inside a container it goes in.
    CContainer* box = AddContainer(root(), "Box");
    EXPECT_NE(box->InsertModule(VIEW_STRUCTURE, registry_.IndexOf("IO Mod"), 10, 10), nullptr);
}

TEST_F(ContainerEditing, ViewCommandsOpenViewsAndSelectAll) {
    CUG* a = Add(root(), "Level Adj", "A");
    document_.events.clear();
    root().OnCommand(VIEW_STRUCTURE, CMD_OPEN_STRUCTURE_VIEW);
    root().OnCommand(VIEW_STRUCTURE, CMD_OPEN_PANEL_VIEW);
    EXPECT_EQ(document_.events, (std::vector<std::string>{"view 256 Main", "view 128 Main"}));

    root().OnCommand(VIEW_PANEL, CMD_SELECT_ALL);
    EXPECT_TRUE(a->IsSelected());
    // Select all includes the IO module, so a copy straight afterwards would be refused.
    EXPECT_TRUE(root().FindOrCreateIoModule()->IsSelected());
}

TEST_F(ContainerEditing, RandomPlacementIsTheMiddleOfTheCanvasWithAFewPixelsOfPlay) {
    root().SetCanvasRect(VIEW_STRUCTURE, DocRect{10, 20, 410, 320});
    root().SetScroll(VIEW_STRUCTURE, 5, 7);
    // The result is random, so many draws are tested against the limits.
    for (int i = 0; i < 64; ++i) {
        const DocPoint point = root().RandomPlacement(VIEW_STRUCTURE);
        // Half the canvas width of 400 is 200, plus the scroll of 5, so x lies in 198 to 213. The
        // canvas origin of 10 is not added. Likewise y is 150 plus 7, giving 150 to 165.
        EXPECT_GE(point.x, 200 + 5 - 7);
        EXPECT_LE(point.x, 200 + 5 + 8);
        EXPECT_GE(point.y, 150 + 7 - 7);
        EXPECT_LE(point.y, 150 + 7 + 8);
    }
}

}  // namespace
}  // namespace project_test
