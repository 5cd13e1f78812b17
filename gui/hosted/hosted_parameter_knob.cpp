#include "gui/hosted/hosted_parameter_knob.h"

#include <algorithm>
#include <memory>

#include "document/control_mapper.h"
#include "document/generic_parameter.h"
#include "gui/controls/bitmap_control.h"
#include "gui/panel/text_label.h"
#include "gui/skins/skin_info.h"
#include "gui/skins/skin_manager.h"

namespace {

constexpr vl::ui::ColourRef kReadoutColour = vl::ui::rgb(0, 0, 0);

// A value readout that asks for the room of the widest value it expects, not just of the one it
// shows now: the row it stands in is laid out once.
class ValueReadout : public CMyTextLabel {
public:
    ValueReadout() : CMyTextLabel("", {0, 0, 2, 2}, true) { SetTextColour(kReadoutColour); }

    Size GetPreferredSize() override {
        const Size shown = CMyTextLabel::GetPreferredSize();
        vl::gui::SkinInfo* skin = GetSkin();
        if (skin == nullptr)
            return shown;
        vl::gui::TextLabelLook widest = look_;
        widest.text = HostedParameterKnob::kWidestReadout;
        const Size room =
            widest.preferred_size(skin->manager().fonts(), skin->FindFontCategory(FontCategory()));
        return {std::max(shown.width, room.width), std::max(shown.height, room.height)};
    }
};

}  // namespace

HostedParameterKnob::HostedParameterKnob(generic_parameter& parameter)
    : knob_(new CMyBmpCtrl(kKnobImage, std::make_unique<control_mapper_bmc_param>(&parameter))),
      readout_(new ValueReadout()) {
    SetFlags(VF_OWNED, true);
    knob_->SetFlags(VF_OWNED, true);
    knob_->SetTabIndex(0);
    AddItem(knob_, 0, 0);
    readout_->SetFlags(VF_OWNED, true);
    readout_->Watch(&parameter);
    AddItem(readout_, 0, 1);
}
