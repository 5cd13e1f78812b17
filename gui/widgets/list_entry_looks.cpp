/*
 * Builds the child widgets of one List Entry appearance and hangs them under a paint object.
 * add_list_entry_look picks the routine, and LookBuilder makes the buttons and labels through the
 * view factory, with a mapper tying each button to the control. Stacks and steppers are assembled
 * in groups first and adopted last. The rotary switch is adopted first, because its parts have to
 * be measured before they can be placed.
 */
#include "gui/widgets/list_entry_looks.h"

#include <memory>
#include <string>
#include <vector>

#include "document/control_mapper.h"
#include "document/document_view_factory.h"
#include "document/generic_parameter.h"
#include "document/it_enum_list.h"
#include "gui/controls/bitmap_control.h"
#include "gui/panel/group.h"
#include "gui/panel/group_loose.h"
#include "gui/panel/text_label.h"
#include "gui/skin_font_info.h"
#include "gui/skins/skin_info.h"
#include "gui/structure/multi_line.h"
#include "gui/widgets/rotary_switch_layout.h"

namespace vl::gui {

namespace {

// The mapper steps back to the previous entry in this mode.
constexpr int kModePrevious = -1;
constexpr uint32_t kGroupFlags = VF_OWNED | VF_FILL_WIDTH;
constexpr uint32_t kLabelFlags = VF_OWNED | VF_FILL_WIDTH;

// One choice of the list, copied out so that callers can use a plain range loop instead of the
// list's iterator.
struct Entry {
    std::string name;
    int value;
};

// The choice list's order is kept: it decides the row of each stack entry and the order of the
// rotary switch's labels.
std::vector<Entry> entries_of(generic_parameter& control) {
    std::vector<Entry> entries;
    it_enum_list list(control.choice_list());
    for (list.first(); !list.is_done(); list.next())
        entries.push_back({list.current_name(), list.current_value()});
    return entries;
}

// Holds references only, so it must not outlive the factory or the control; add_list_entry_look
// keeps it as a local for the length of one call.
class LookBuilder {
public:
    LookBuilder(DocumentViewFactory& factory, generic_parameter& control)
        : factory_(factory), control_(control) {}

    // Stack buttons and LEDs pass mode 0 with their entry's value as decimal text; stepping
    // buttons and the rotary knob pass another mode and an empty text.
    CVisualOb* Button(const std::string& image, int mode, std::string value_text, bool latching,
                      uint32_t flags) {
        return factory_.CreateBitmapControl(
            image,
            std::make_unique<control_mapper_bmc_enum>(&control_, mode, std::move(value_text)),
            latching, flags);
    }

    // A transparent label with the entry's name, or watching the control (empty name).
    CVisualOb* Label(const std::string& name, const char* font_category, bool watching) {
        CVisualOb* label = factory_.CreateTextLabel(watching ? &control_ : nullptr, true, 0);
        // Text and font are set only if the factory returned a CMyTextLabel; the flags below go on
        // whatever type it made. A watching label ignores the name passed in.
        if (auto* text = dynamic_cast<CMyTextLabel*>(label)) {
            if (!watching)
                text->SetText(name);
            text->SetFontCategory(font_category);
        }
        label->SetFlags(kLabelFlags, true);
        return label;
    }

private:
    DocumentViewFactory& factory_;
    generic_parameter& control_;
};

// Takes over the look in either case: it is deleted when the paint object holds no children, so
// callers must not touch it afterwards. The size is asked for only after adoption, when the look
// can reach the skin through its parent.
void adopt(CVisualOb& paint_object, CVisualOb* look) {
    if (paint_object.Children() == nullptr) {
        delete look;
        return;
    }
    paint_object.AdoptChild(look, false);
    const ui::Size size = look->GetPreferredSize();
    look->SetRect({0, 0, size.width, size.height});
}

CGroup* new_group() {
    auto* group = new CGroup();
    group->SetFlags(kGroupFlags, true);
    return group;
}

// Puts one entry in each row, with the button or LED in column 0 and the name in column 1, except
// for kLedStack, which has no names. Rows count up from 0 whatever the values are: entries with
// values 0, 5 and 9 take rows 0, 1 and 2, and their mappers get "0", "5" and "9".
void add_stack(CVisualOb& paint_object, LookBuilder& make, generic_parameter& control,
               int appearance) {
    const bool buttons = appearance == kButtonStack;
    const bool labelled = appearance != kLedStack;
    CGroup* stack = new_group();
    int row = 0;
    for (const Entry& entry : entries_of(control)) {
        stack->AddItem(
            buttons ? make.Button("button_sm", 0, std::to_string(entry.value), true, VF_OWNED)
                    : make.Button("led", 0, std::to_string(entry.value), false,
                                  VF_OWNED | VF_READ_ONLY),
            row, 0);
        if (labelled)
            stack->AddItem(make.Label(entry.name, "selector_text", false), row, 1);
        ++row;
    }
    // A button stack is complete as it is, since each button picks its own entry.
    if (buttons) {
        adopt(paint_object, stack);
        return;
    }
    // The LEDs only show the choice; the button beside them steps to the next entry.
    CGroup* outer = new_group();
    outer->AddItem(
        make.Button("button_sm", control_mapper_bmc_enum::kModeNext, "", false, VF_OWNED), 0, 0);
    outer->AddItem(stack, 0, 1);
    adopt(paint_object, outer);
}

// The selector has one button that steps forward, with the label in column 1; the other form has a
// button for each direction, with the label in column 2. The label watches the control, so it
// needs no link to the buttons.
void add_stepper(CVisualOb& paint_object, LookBuilder& make, int appearance) {
    CGroup* group = new_group();
    CVisualOb* label = make.Label("", "selector_text", true);
    if (appearance == kSelector) {
        group->AddItem(
            make.Button("button_sm", control_mapper_bmc_enum::kModeNext, "", false, VF_OWNED), 0,
            0);
        group->AddItem(label, 0, 1);
    } else {
        group->AddItem(make.Button("arrow_left", kModePrevious, "", false, VF_OWNED), 0, 0);
        group->AddItem(
            make.Button("arrow_right", control_mapper_bmc_enum::kModeNext, "", false, VF_OWNED), 0,
            1);
        group->AddItem(label, 0, 2);
    }
    adopt(paint_object, group);
}

void add_rotary(CVisualOb& paint_object, LookBuilder& make, generic_parameter& control,
                bool with_text) {
    // Checked before anything is created, because the AdoptChild calls below have no branch that
    // deletes a refused widget.
    if (paint_object.Children() == nullptr)
        return;
    SkinInfo* skin = paint_object.GetSkin();
    const SkinFontInfo& font =
        skin != nullptr ? skin->FindFontCategory("switch_label") : fallback_font_category();
    CVisualOb* knob =
        make.Button("switch_rotary", control_mapper_bmc_enum::kModeRange, "", false, VF_OWNED);
    // The knob and the labels are measured where they find the skin: under the paint object.
    GroupLoose* group = nullptr;
    // The group is adopted while still empty, so the knob and the labels added to it are already
    // under the paint object when their sizes are read.
    if (with_text) {
        group = new GroupLoose();
        group->SetFlags(kGroupFlags, true);
        paint_object.AdoptChild(group, false);
        group->AddItem(knob);
    } else {
        paint_object.AdoptChild(knob, false);
    }
    // Both lists follow the order of the entries, and the layout's labels are matched to them by
    // index further down.
    std::vector<CVisualOb*> labels;
    std::vector<ui::Size> label_sizes;
    if (with_text) {
        for (const Entry& entry : entries_of(control)) {
            labels.push_back(make.Label(entry.name, "switch_label", false));
            group->AddItem(labels.back());
            label_sizes.push_back(labels.back()->GetPreferredSize());
        }
    }
    // Without text label_sizes stays empty, and only the knob's offset and scale are used from the
    // layout.
    const ui::Size knob_size = knob->GetPreferredSize();
    const RotarySwitchLayout layout =
        layout_rotary_switch(control.choice_list(), font.size, knob_size, label_sizes);
    if (auto* bitmap = dynamic_cast<CMyBmpCtrl*>(knob))
        bitmap->SetCyclicMapping(layout.knob_offset, layout.knob_scale);
    if (!with_text) {
        knob->SetRect({0, 0, knob_size.width, knob_size.height});
        return;
    }
    knob->SetRect(layout.knob);
    // Stops at the shorter list, so a layout with fewer places than entries is not read past its
    // end.
    for (size_t t = 0; t < labels.size() && t < layout.labels.size(); ++t) {
        const RotarySwitchLayout::Label& place = layout.labels[t];
        labels[t]->SetRect({place.top_left.x, place.top_left.y, 0, 0});
        auto* tick = new MultiLine();
        tick->SetFlags(VF_OWNED, true);
        tick->SetColour(font.colour);
        // Each tick needs at least one point, since front() is undefined on an empty list; the
        // remaining points continue the line from there.
        tick->MoveTo(place.tick.front().x, place.tick.front().y);
        for (size_t p = 1; p < place.tick.size(); ++p)
            tick->LineTo(place.tick[p].x, place.tick[p].y);
        tick->FitToPoints();
        group->AddItem(tick);
    }
    // Has to follow the placing of the knob, labels and ticks; the group's size is read only after
    // it.
    group->NormaliseOrigin();
    const ui::Size size = group->GetPreferredSize();
    group->SetRect({0, 0, size.width, size.height});
}

}  // namespace

void add_list_entry_look(CVisualOb& paint_object, generic_parameter& control, int appearance) {
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    if (factory == nullptr)
        return;
    LookBuilder make(*factory, control);
    switch (appearance) {
        case kLedStack:
        case kLabeledLedStack:
        case kButtonStack:
            add_stack(paint_object, make, control, appearance);
            break;
        case kSelector:
        case kUpDownSelect:
            add_stepper(paint_object, make, appearance);
            break;
        case kRotarySwitch:
        case kRotaryNoText:
            add_rotary(paint_object, make, control, appearance == kRotarySwitch);
            break;
        default:
            break;
    }
}

}  // namespace vl::gui
