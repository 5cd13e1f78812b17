// The structure view's module frames: a label per shown plug in the colour of its data type
// (outputs right-aligned, wires attaching just outside), their positions stored in the plugs,
// hints up to the first full stop as tooltips, and a new wire dragged from one plug label to
// another on an editable view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "document/project_document.h"
#include "document/view_kinds.h"
#include "engine/plug_types.h"
#include "gui/gui_view_factory.h"
#include "gui/panel/group.h"
#include "gui/panel/module_visual.h"
#include "gui/panel/plug_label.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "platform/message_sink.h"
#include "plugin/document_project_services.h"

namespace {

namespace ui = vl::ui;

// Drops every notification and request, and answers IsEditable() with true, which the
// wire-dragging tests need.
class EditableDocument : public ProjectDocument {
public:
    void OnObjectNotification(int32_t, CDocOb*) override {}
    void SetModified() override {}
    bool IsEditable() const override { return true; }
    void OpenObjectView(CDocOb&, int, const std::string&) override {}
    void ShowHelp(const std::string&) override {}
    void RequestIdle(CDocOb&) override {}
    void CancelIdle(CDocOb&) override {}
};

// Fixes the view kind to the structure view, the same kind the fixture uses for the modules'
// rectangles and visuals.
class StructureRoot : public CVelostrumViewVST {
public:
    int ViewKind() override { return VIEW_STRUCTURE; }
};

// Builds a container with two "Level Adj" modules and shows it in a structure view on a headless
// display. The tests then find plug labels by module and name, and compare their geometry or send
// mouse events through the display.
class StructurePlugLabels : public ::testing::Test {
protected:
    void SetUp() override {
        vl::MessageSink::instance().set_echo(false);
        // Installed before any CreateVisual() call below, and removed in TearDown() only after the
        // root is closed.
        GuiViewFactory::Install();
        std::unique_ptr<CDocOb> made = services.Registry().CreateEditorObject("Container");
        // Ownership passes from the returned object to container, cast to the type the tests work
        // with.
        container.reset(dynamic_cast<CContainer*>(made.release()));
        container->SetDocument(&document);
        a = add("Level Adj", 10, 10);
        b = add("Level Adj", 120, 10);
        root.SetDocument(container.get());
        root.SetDisplay(&display);
        root.SetRect({0, 0, 240, 160});
        // The fixture never deletes the panel: it is a plain pointer, handed to root by
        // AdoptChild() once its children are in place.
        panel = new CMyView();
        panel->SetContainer(container.get());
        // A child that has no visual for the structure view returns null and is skipped.
        for (CDocOb* child : container->Children())
            if (CVisualOb* visual = child->CreateVisual(VIEW_STRUCTURE))
                panel->AdoptChild(visual, false);
        root.AdoptChild(panel, true);
        root.Open();
        display.paint_all();
    }
    void TearDown() override {
        root.Close();
        GuiViewFactory::Uninstall();
        // The message sink is one shared instance, so its echo is turned back on for tests that
        // run later.
        vl::MessageSink::instance().set_echo(true);
    }
    // The new object moves into the container, and the returned pointer does not own it. The
    // rectangle gives the position with a size of only 1 x 1, so tests take real sizes from the
    // labels.
    CUG* add(const char* type, int x, int y) {
        auto* module =
            dynamic_cast<CUG*>(container->AddChild(services.Registry().CreateEditorObject(type)));
        module->SetRect(VIEW_STRUCTURE, {x, y, x + 1, y + 1});
        return module;
    }
    // Frames are matched by document object, not by name, because both modules are of the same
    // type. Returns null when the module has no frame or no label for that plug.
    CPlugWnd* label_of(CUG* module, const char* plug) {
        for (CVisualOb* child : *panel->Children())
            if (auto* frame = dynamic_cast<Ctl_Wnd*>(child);
                frame != nullptr && frame->DocumentObject() == module)
                for (CVisualOb* item : *frame->InnerGroup()->Children())
                    if (auto* label = dynamic_cast<CPlugWnd*>(item);
                        label != nullptr && label->Plug()->get_name() == plug)
                        return label;
        return nullptr;
    }

    // Members are destroyed in reverse order: root and display go before the container they show,
    // and the container before the document and services it was set up with.
    DocumentProjectServices services{"", ""};
    EditableDocument document;
    std::unique_ptr<CContainer> container;
    vl::gui::HeadlessDisplay display{240, 160};
    StructureRoot root;
    CMyView* panel = nullptr;
    CUG* a = nullptr;
    CUG* b = nullptr;
};

TEST_F(StructurePlugLabels, EachShownPlugHasALabelInItsTypesColour) {
    CPlugWnd* input = label_of(a, "Input 1");
    CPlugWnd* output = label_of(a, "Output");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(input->TextColour(), CPlug2::Colour(DT_AUDIO, false));
    EXPECT_EQ(input->FontCategory(), "plug");
    EXPECT_TRUE(input->Style() & vl::gui::label_style::transparent);
    EXPECT_FALSE(input->Style() & vl::gui::label_style::right_aligned);
    EXPECT_TRUE(output->Style() & vl::gui::label_style::right_aligned);
    const ui::Rect r = output->GetRect();
    // Points are relative to the label. An output 40 wide and 12 high attaches at (41, 6), one
    // past its right edge, and an input of that height at (-1, 6), one before its left edge.
    EXPECT_EQ(output->ConnectionPoint(), (ui::Point{r.width() + 1, r.height() / 2}));
    EXPECT_EQ(input->ConnectionPoint(), (ui::Point{-1, input->GetRect().height() / 2}));
    // The plug knows where its wires attach, in the view's coordinates.
    const ui::Point at = output->MapPoint(panel, output->ConnectionPoint());
    EXPECT_EQ(output->Plug()->Position().x, at.x);
    EXPECT_EQ(output->Plug()->Position().y, at.y);
    const std::string hint = output->Plug()->description();
    const size_t dot = hint.find('.');
    // "Gain. In volts" gives "Gain". A hint with no full stop, or with one as its first character,
    // is expected whole, so the cut never leaves an empty tooltip.
    EXPECT_EQ(output->GetTooltipText(),
              dot == std::string::npos || dot == 0 ? hint : hint.substr(0, dot));
}

TEST_F(StructurePlugLabels, AWireDraggedFromAPlugToAnotherConnectsThemAndIsSelected) {
    CPlugWnd* from = label_of(a, "Output");
    CPlugWnd* to = label_of(b, "Input 1");
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    // The display takes mouse positions in window coordinates, so WindowRect() is used here and
    // not GetRect().
    const ui::Rect f = from->WindowRect();
    const ui::Rect t = to->WindowRect();
    // Two pixels in from the corner lands inside the label. The press alone must start the drag,
    // before the mouse has moved.
    display.press(f.left + 2, f.top + 2, 0);
    EXPECT_TRUE(panel->DraggingWire());
    display.move((t.left + f.left) / 2, t.top + 2, 0);
    display.release(t.left + 2, t.top + 2, 0);
    EXPECT_FALSE(panel->DraggingWire());
    EXPECT_TRUE(from->Plug()->IsConnectedTo(to->Plug()));
    // Fatal, because front() below needs at least one wire. It also shows that the drag made no
    // duplicate.
    ASSERT_EQ(from->Plug()->WireCount(), 1u);
    EXPECT_TRUE(from->Plug()->Wires().front()->IsSelected());
}

TEST_F(StructurePlugLabels, AWireDroppedBesideEveryPlugMakesNothing) {
    CPlugWnd* from = label_of(a, "Output");
    const ui::Rect f = from->WindowRect();
    display.press(f.left + 2, f.top + 2, 0);
    // The point lies inside the 240 x 160 root but on no plug label, and the release comes without
    // a move in between. The drag must end there without leaving a wire on the output.
    display.release(200, 150, 0);
    EXPECT_EQ(from->Plug()->WireCount(), 0u);
}

}  // namespace
