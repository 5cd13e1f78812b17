// A hosted plug-in parameter's knob with its readout: the readout asks for the room of the widest
// value it expects, so the row it is laid out in once does not cut a longer value later.
#include <gtest/gtest.h>

#include <memory>

#include "document/default_control_choice.h"
#include "engine/plug_types.h"
#include "gui/panel/group.h"
#include "gui/panel/text_label.h"
#include "gui/widgets/default_widget.h"
#include "tests/gui/containers/panel_fixture.h"
#include "tests/gui/widgets/widget_rig.h"

namespace vl::test {
namespace {

using widget_rig::RecordingParameter;

class KnobReadout : public PanelFixture {};

TEST_F(KnobReadout, KeepsRoomForAValueLongerThanTheOneShown) {
    RecordingParameter parameter(DT_HOSTED_NORMALISED, "", "0");
    auto* group = dynamic_cast<CGroup*>(
        vl::gui::make_default_widget(parameter, default_control_choice(parameter)));
    ASSERT_NE(group, nullptr);
    auto* plain = new CMyTextLabel("0", {0, 0, 2, 2}, true);
    open_panel();
    panel->AdoptChild(group, false);
    panel->AdoptChild(plain, false);
    group->Open();
    plain->Open();

    CMyTextLabel* readout = nullptr;
    for (const CGroup::Cell& cell : group->Cells())
        if (auto* label = dynamic_cast<CMyTextLabel*>(cell.item))
            readout = label;
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->Text(), "0");
    const int room = readout->GetPreferredSize().width;
    // A "0" alone needs far less than the room kept for "-0000.000".
    EXPECT_GT(room, 4 * plain->GetPreferredSize().width);

    parameter.set_text("-1000.250");
    EXPECT_EQ(readout->Text(), "-1000.250");
    EXPECT_EQ(readout->GetPreferredSize().width, room);
}

}  // namespace
}  // namespace vl::test
