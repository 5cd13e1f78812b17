#include "gui/widgets/default_widget.h"

#include <algorithm>
#include <memory>

#include "document/control_mapper.h"
#include "document/default_control_choice.h"
#include "document/generic_parameter.h"
#include "gui/controls/bitmap_control.h"
#include "gui/panel/group.h"
#include "gui/panel/param_msg_map.h"
#include "gui/panel/text_button.h"
#include "gui/panel/text_label.h"
#include "gui/skins/skin_info.h"
#include "gui/skins/skin_manager.h"
#include "gui/widgets/my_browse_button.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_spin_button_ctrl.h"

namespace vl::gui {

namespace {

// Inside a two-cell group the edit comes first in the focus order, the browse button next.
constexpr int kEditTab = 1;
constexpr int kBrowseTab = 2;
constexpr int kKnobTab = 0;

constexpr CVisualOb::Rect kUnplaced{0, 0, 2, 2};
constexpr CVisualOb::Rect kTextButtonRect{0, 0, 10, 10};

template <class Widget>
Widget* owned(Widget* widget) {
    widget->SetFlags(VF_OWNED, true);
    return widget;
}

CMyEdit* bound_edit(generic_parameter& parameter, int width_chars) {
    auto* edit = owned(new CMyEdit(parameter.datatype()));
    edit->SetFlags(VF_FILL_WIDTH, true);
    edit->SetWidthInChars(width_chars);
    edit->Watch(&parameter);
    return edit;
}

CGroup* pair_group(CVisualOb* first, CVisualOb* second) {
    auto* group = owned(new CGroup());
    group->AddItem(first, 0, 0);
    group->AddItem(second, 0, 1);
    return group;
}

CVisualOb* edit_with_spin(generic_parameter& parameter, int width_chars) {
    CMyEdit* edit = bound_edit(parameter, width_chars);
    edit->SetTabIndex(kEditTab);
    auto* spin = owned(new CMySpinButtonCtrl());
    spin->SetBuddy(edit);
    spin->Watch(&parameter);
    return pair_group(edit, spin);
}

CVisualOb* edit_with_browse(generic_parameter& parameter, int width_chars) {
    CMyEdit* edit = bound_edit(parameter, width_chars);
    edit->SetTabIndex(kEditTab);
    auto* browse = owned(new CMyBrowseButton());
    browse->Watch(&parameter);
    browse->SetTabIndex(kBrowseTab);
    return pair_group(edit, browse);
}

CVisualOb* combo(generic_parameter& parameter, int width_chars) {
    auto* list = owned(new CMyCombobox(kUnplaced));
    list->SetWidthInChars(width_chars);
    list->Watch(&parameter);
    return list;
}

// A value readout that asks for the room of the widest value it expects, not only of the one it
// shows now: the row it stands in is laid out once, and a longer value would be cut.
class ValueReadout : public CMyTextLabel {
public:
    static constexpr const char* kWidest = "-0000.000 ";

    ValueReadout() : CMyTextLabel("", kUnplaced, true) { SetTextColour(vl::ui::rgb(0, 0, 0)); }

    Size GetPreferredSize() override {
        const Size shown = CMyTextLabel::GetPreferredSize();
        SkinInfo* skin = GetSkin();
        if (skin == nullptr)
            return shown;
        TextLabelLook widest = look_;
        widest.text = kWidest;
        const Size room =
            widest.preferred_size(skin->manager().fonts(), skin->FindFontCategory(FontCategory()));
        return {std::max(shown.width, room.width), std::max(shown.height, room.height)};
    }
};

CVisualOb* text_label(generic_parameter& parameter) {
    auto* label = owned(new CMyTextLabel("", kUnplaced, true));
    label->SetTextColour(vl::ui::rgb(0, 0, 0));
    label->Watch(&parameter);
    return label;
}

CVisualOb* bitmap_control(generic_parameter& parameter, const char* image) {
    return owned(new CMyBmpCtrl(image, std::make_unique<control_mapper_bmc_param>(&parameter)));
}

// The knob, and the parameter's value text through a map the group owns, in a readout with room
// for any value. The knob is the group's one focus stop, so the keys that reach the row step it.
CVisualOb* knob_with_readout(generic_parameter& parameter, const char* image) {
    auto* value = new ParamMsgMap(&parameter, ParamMsgMap::kValue);
    auto* readout = owned(new ValueReadout());
    readout->Watch(value);
    CVisualOb* knob = bitmap_control(parameter, image);
    knob->SetTabIndex(kKnobTab);
    CGroup* group = pair_group(knob, readout);
    group->AdoptChild(value, false);
    return group;
}

// Off, the text keeps the label's own white on its blue, so only the parameter's "on" shows in
// the shape's colour.
CVisualOb* text_button(generic_parameter& parameter, const DefaultControlChoice& shape) {
    constexpr vl::ui::ColourRef kOff = vl::ui::rgb(255, 255, 255);
    auto* button =
        owned(new CMyTextButton(shape.caption, kTextButtonRect, shape.colour, kOff, nullptr));
    button->Watch(&parameter);
    return button;
}

}  // namespace

CVisualOb* make_default_widget(generic_parameter& parameter, const DefaultControlChoice& shape) {
    switch (shape.kind) {
        case DefaultControlKind::edit:
            return bound_edit(parameter, shape.width_chars);
        case DefaultControlKind::edit_with_spin:
            return edit_with_spin(parameter, shape.width_chars);
        case DefaultControlKind::edit_with_browse:
            return edit_with_browse(parameter, shape.width_chars);
        case DefaultControlKind::combo:
            return combo(parameter, shape.width_chars);
        case DefaultControlKind::text_label:
            return text_label(parameter);
        case DefaultControlKind::bitmap_button:
            return bitmap_control(parameter, shape.image);
        case DefaultControlKind::knob_with_readout:
            return knob_with_readout(parameter, shape.image);
        case DefaultControlKind::text_button:
            return text_button(parameter, shape);
        case DefaultControlKind::none:
            break;
    }
    return nullptr;
}

}  // namespace vl::gui
