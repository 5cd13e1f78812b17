// Panel controls copied and pasted: a pasted control keeps its control id where no control of
// its new container has it, and takes a new one only where it would clash.
#include <gtest/gtest.h>

#include "controls_rig.h"
#include "document/view_kinds.h"
#include "module_docs/controls/ctl_slider.h"

namespace controls_test {
namespace {

class ControlEditing : public ControlsProject {
protected:
    static Ctl_Slider* PastedSlider(const CContainer& container) {
        for (CUG* module : container.ChildModules()) {
            if (module->IsSelected())
                return dynamic_cast<Ctl_Slider*>(module);
        }
        return nullptr;
    }
};

TEST_F(ControlEditing, PastedControlsAreRenumberedOnlyWhereTheirIdClashes) {
    Ctl_Slider* first = Add<Ctl_Slider>("Slider", "First");
    Ctl_Slider* second = Add<Ctl_Slider>("Slider", "Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const int first_id = first->ControlId();
    const int second_id = second->ControlId();
    ASSERT_NE(first_id, second_id);

    first->SetSelected(true, false);
    ASSERT_TRUE(root().CopySelection());
    // Copying leaves the copied control's id alone.
    EXPECT_EQ(first->ControlId(), first_id);

    root().PasteObjects(-1, -1, VIEW_STRUCTURE);
    Ctl_Slider* beside = PastedSlider(root());
    ASSERT_NE(beside, nullptr);
    ASSERT_NE(beside, first);
    EXPECT_EQ(beside->ControlId(), std::max(first_id, second_id) + 1);
    EXPECT_EQ(beside->GetTitle(), "First");

    CContainer* box = AddTo<CContainer>(root(), "Container", "Box");
    box->PasteObjects(-1, -1, VIEW_STRUCTURE);
    Ctl_Slider* elsewhere = PastedSlider(*box);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(elsewhere->ControlId(), first_id);
}

}  // namespace
}  // namespace controls_test
