// The panel root's container commands: a skin chosen by its place in the skin manager's list
// (past the end: "default") becomes the container's skin, and the panel shows it.
#include <gtest/gtest.h>

#include <memory>

#include "tests/gui/skinned_panel.h"

namespace {

using namespace skinned_panel;

class PanelRootCommands : public SkinnedPanel {};

TEST_F(PanelRootCommands, TheSkinCommandsChooseASkinByItsPlaceInTheList) {
    vl::gui::SkinManager& manager = *vl::gui::SkinManager::instance();
    manager.AddSkin(std::make_unique<vl::gui::SkinInfo>(manager, "metal", 1));
    panel->OnCommand(35129, 0, 0);
    EXPECT_EQ(container.SkinName(), "metal");
    EXPECT_EQ(panel->GetSkin()->name(), "metal");
    panel->OnCommand(35177, 0, 0);
    EXPECT_EQ(container.SkinName(), "default");
    panel->OnCommand(35128, 0, 0);
    EXPECT_EQ(container.SkinName(), "default");
}

}  // namespace
