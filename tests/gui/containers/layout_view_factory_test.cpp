// The layout view factory: document objects that lay out a panel make their visuals through it
// once it is installed (and none without it), wires make theirs in the structure view only, and
// free controls get the widget of their "Object Type", and sequencers their fixed panel.
#include "gui/gui_view_factory.h"

#include "document/line2.h"
#include "document/plug2.h"
#include "gui/containers/bmp_ctrl_tinted.h"
#include "gui/containers/control_frame.h"
#include "gui/containers/panel_box_wnd.h"
#include "gui/containers/panel_fixture.h"
#include "gui/containers/portal_wnd.h"
#include "gui/containers/tab_box_wnd.h"
#include "gui/sequencer/ctl_step_seq.h"
#include "gui/structure/line_wnd.h"
#include "gui/widgets/my_button.h"

namespace vl::test {
namespace {

class LayoutViews : public PanelFixture {
protected:
    void TearDown() override {
        GuiViewFactory::Uninstall();
        PanelFixture::TearDown();
    }
    GuiViewFactory factory;
};

TEST_F(LayoutViews, EachLayoutObjectMakesItsPanelVisualOnceTheFactoryIsInstalled) {
    CPanelBox2 group;
    EXPECT_EQ(group.CreateVisual(128), nullptr);
    GuiViewFactory::Install();
    std::unique_ptr<CVisualOb> frame(group.CreateVisual(128));
    EXPECT_NE(dynamic_cast<CPanelBoxWnd*>(frame.get()), nullptr);
    EXPECT_EQ(group.CreateVisual(256), nullptr);
    CPortal portal;
    EXPECT_NE(dynamic_cast<CPortalWnd*>(std::unique_ptr<CVisualOb>(portal.CreateVisual(128)).get()),
              nullptr);
    CTabBox tab;
    EXPECT_NE(dynamic_cast<CTabBoxWnd*>(std::unique_ptr<CVisualOb>(tab.CreateVisual(128)).get()),
              nullptr);
    CLine2 wire;
    EXPECT_EQ(wire.CreateVisual(128), nullptr);
    EXPECT_NE(dynamic_cast<CLineWnd*>(std::unique_ptr<CVisualOb>(wire.CreateVisual(256)).get()),
              nullptr);
}

TEST_F(LayoutViews, FreeControlsGetTheWidgetOfTheirObjectType) {
    GuiViewFactory::Install();
    auto control = std::make_unique<control_ob>();
    control->SetRect(128, DocRect{10, 10, 20, 20});
    control->set_object_type(control_ob::kTintedBitmap);
    control_ob* tinted = add(std::move(control));
    auto plain = std::make_unique<control_ob>();
    plain->SetRect(128, DocRect{50, 10, 60, 20});
    control_ob* bitmap = add(std::move(plain));
    auto button = std::make_unique<control_ob>();
    button->set_object_type(control_ob::kButton);
    control_ob* pushbutton = add(std::move(button));
    open_panel();
    auto* frame = dynamic_cast<control_frame*>(visual_of(tinted));
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(dynamic_cast<CMyBmpCtrlTinted*>(frame->Child()), nullptr);
    auto* bitmap_frame = dynamic_cast<control_frame*>(visual_of(bitmap));
    ASSERT_NE(bitmap_frame, nullptr);
    EXPECT_NE(dynamic_cast<CMyBmpCtrl2*>(bitmap_frame->Child()), nullptr);
    EXPECT_EQ(dynamic_cast<CMyBmpCtrlTinted*>(bitmap_frame->Child()), nullptr);
    // Without a picture a bitmap widget asks for 20 x 20.
    EXPECT_EQ(bitmap_frame->GetRect(), (ui::Rect{50, 10, 70, 30}));
    // A button without a caption asks for 20 x 15.
    auto* button_frame = dynamic_cast<control_frame*>(visual_of(pushbutton));
    ASSERT_NE(button_frame, nullptr);
    auto* push = dynamic_cast<CMyButton*>(button_frame->Child());
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->Caption(), "");
    EXPECT_TRUE(push->HasFlags(VF_OWNED));
    EXPECT_EQ(button_frame->GetRect().width(), 20);
    EXPECT_EQ(button_frame->GetRect().height(), 15);
}

TEST_F(LayoutViews, SequencersGetTheirFixedPanelANonZeroKindTheDrumLayout) {
    // What a sequencer's panel view asks for; any document object stands in for it here.
    CPanelBox2 sequencer;
    for (const int kind : {0, 1}) {
        std::unique_ptr<CVisualOb> panel(factory.CreateSequencerPanel(sequencer, kind));
        auto* steps = dynamic_cast<ctl_step_seq*>(panel.get());
        ASSERT_NE(steps, nullptr) << kind;
        EXPECT_EQ(steps->IsDrumLayout(), kind != 0);
        EXPECT_EQ(steps->DocumentObject(), &sequencer);
    }
}

TEST_F(LayoutViews, APanelGroupInTheProjectDrawsItsFrame) {
    GuiViewFactory::Install();
    auto group = std::make_unique<CPanelBox2>();
    group->SetTitle("");
    group->SetRect(128, DocRect{10, 10, 150, 100});
    add(std::move(group));
    open_panel();
    EXPECT_TRUE(shows({10, 10, 150, 100}, kCornerTopLeft));
    EXPECT_TRUE(shows({10, 10, 150, 100}, kSide));
}

}  // namespace
}  // namespace vl::test
