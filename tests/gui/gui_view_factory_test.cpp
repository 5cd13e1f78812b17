// The GUI's view factory: one install gives document objects both the modules' panel looks and
// the layout visuals, and removing it takes them away again without removing a factory that
// something else installed since.
#include "gui/gui_view_factory.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/line2.h"
#include "document/panel_box2.h"
#include "document/view_kinds.h"
#include "gui/containers/panel_box_wnd.h"
#include "gui/panel/text_label.h"
#include "gui/structure/line_wnd.h"

namespace {

// The tests fill and clear the one slot that holds the installed view factory, and check what
// document objects then create. CreateVisual gives null while the slot is empty, and visuals of
// the GUI classes once GuiViewFactory is installed. NoVisuals merely occupies the slot as a
// different factory.
class NoVisuals : public DocumentViewFactory {
public:
    void AdoptItem(CVisualOb*, CVisualOb*) override {}
};

class GuiViews : public ::testing::Test {
protected:
    void TearDown() override {
        // Uninstall leaves a foreign factory alone, so the null install is needed too: after the
        // last test the slot still holds the address of a local NoVisuals that no longer exists.
        GuiViewFactory::Uninstall();
        DocumentViewFactory::install(nullptr);
    }
};

TEST_F(GuiViews, OneInstallServesThePanelLooksAndTheLayoutObjects) {
    CPanelBox2 group;
    CLine2 wire;
    EXPECT_EQ(group.CreateVisual(VIEW_PANEL), nullptr);
    GuiViewFactory::Install();
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    ASSERT_NE(factory, nullptr);
    // The caller owns each created visual. Declared after group and wire, the pointers release the
    // visuals before the document objects go.
    std::unique_ptr<CVisualOb> frame(group.CreateVisual(VIEW_PANEL));
    EXPECT_NE(dynamic_cast<CPanelBoxWnd*>(frame.get()), nullptr);
    std::unique_ptr<CVisualOb> line(wire.CreateVisual(VIEW_STRUCTURE));
    EXPECT_NE(dynamic_cast<CLineWnd*>(line.get()), nullptr);
    std::unique_ptr<CVisualOb> label(factory->CreateTextLabel(nullptr, true, 0));
    auto* text = dynamic_cast<CMyTextLabel*>(label.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "");
    EXPECT_EQ(factory->ViewKindOf(nullptr), VIEW_PANEL);
}

TEST_F(GuiViews, UninstallingLeavesAFactoryInstalledSinceInPlace) {
    GuiViewFactory::Install();
    GuiViewFactory::Uninstall();
    EXPECT_EQ(DocumentViewFactory::installed(), nullptr);
    CPanelBox2 group;
    EXPECT_EQ(group.CreateVisual(VIEW_PANEL), nullptr);
    GuiViewFactory::Install();
    NoVisuals other;
    DocumentViewFactory::install(&other);
    GuiViewFactory::Uninstall();
    EXPECT_EQ(DocumentViewFactory::installed(), &other);
}

}  // namespace
