/*
 * Builds a row of program widgets from whichever parameters the container has and stacks it above
 * a panel that is added later through AddItem. Each item is kept twice: as a child, for ownership
 * and focus, and in a list with its role, for layout. FlowRow measures the row widgets and
 * FlowLayout places them; GetPreferredSize and SetRect both use that result, so the measured and
 * the actual row wrap alike at the same width.
 */
#include "gui/program_row/patch_sel_decorator.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "document/control_mapper.h"
#include "document/doc_ob.h"
#include "document/generic_parameter.h"
#include "gui/panel/group.h"
#include "gui/panel/text_label.h"
#include "gui/program_row/parameter_widget.h"
#include "gui/program_row/program_row_button.h"
#include "gui/program_row/program_row_text_button.h"
#include "gui/widgets/my_edit.h"

namespace {

using vl::gui::parameter_named;

// The program name's field: 15 characters wide, as a text field is.
constexpr int kNameWidthInChars = 15;

}  // namespace

CPatchSelDecorator::CPatchSelDecorator(CDocOb& container) {
    SetFlags(VF_OWNED | VF_HIT_CHILDREN, true);
    SetTabIndex(1);
    std::vector<CVisualOb*> row;
    // The parameter is only tested for presence; the buttons are given the container.
    if (parameter_named(container, "Program") != nullptr) {
        row.push_back(
            new ProgramRowButton("<", control_mapper_bmc_menu::kPreviousProgram, container));
        row.push_back(new ProgramRowButton(">", control_mapper_bmc_menu::kNextProgram, container));
    }
    if (generic_parameter* name = parameter_named(container, "Program Name")) {
        // The default widget may be missing; the list button below is added all the same.
        if (CVisualOb* widget = name->create_default_control()) {
            if (auto* edit = dynamic_cast<CMyEdit*>(widget))
                edit->SetWidthInChars(kNameWidthInChars);
            row.push_back(widget);
        }
        row.push_back(new ProgramRowButton("v", control_mapper_bmc_menu::kProgramMenu, container));
    }
    if (generic_parameter* channel = parameter_named(container, "Channel")) {
        auto* label = new CMyTextLabel("Chan", {0, 0, 2, 2}, true);
        // Black rather than the initial white, which opening would replace by the category's
        // colour.
        label->SetTextColour(0);
        auto* group = new CGroup();
        // No row gap: the pair stays as high as the list, within the row's line.
        group->SetSpacing(4, 0);
        group->AddItem(label, 0, 0);
        if (CVisualOb* widget = channel->create_default_control())
            group->AddItem(widget, 0, 1);
        // Both items are in the group by now, so this marks the label and the channel widget as
        // its owned children.
        for (CVisualOb* item : *group->Children())
            item->SetFlags(VF_OWNED, true);
        row.push_back(group);
    }
    row.push_back(new ProgramRowTextButton("FILE", control_mapper_bmc_menu::kBankMenu, container));
    row.push_back(
        new ProgramRowTextButton(" COPY", control_mapper_bmc_menu::kCopyPrograms, container));
    // Numbered by position after the optional parts are settled, so there are no gaps: with FILE
    // and COPY alone they get 0 and 1.
    for (int index = 0; index < int(row.size()); ++index) {
        row[size_t(index)]->SetTabIndex(index);
        AddItem(row[size_t(index)], kRowWidget, index);
    }
}

CPatchSelDecorator::~CPatchSelDecorator() {
    // Must happen while the child list, a member of this class, still exists.
    DeleteOwnedChildren();
}

void CPatchSelDecorator::AddItem(CVisualOb* object, int role, int index) {
    if (object == nullptr)
        return;
    // The list here decides its children's lifetime: none leaves it on its own.
    object->SetFlags(VF_UNLINK_ON_DESTROY, false);
    AdoptChild(object, false);
    // Order matters here: row widgets are flowed in the order they were added, not by their index.
    items_.push_back({object, role, index});
}

std::vector<CVisualOb*> CPatchSelDecorator::RowWidgets() const {
    std::vector<CVisualOb*> row;
    for (const Item& item : items_)
        if (item.role == kRowWidget)
            row.push_back(item.object);
    return row;
}

CVisualOb* CPatchSelDecorator::Panel() const {
    for (const Item& item : items_)
        if (item.role == kPanel)
            return item.object;
    return nullptr;
}

CPatchSelDecorator::Flow CPatchSelDecorator::FlowLayout(const std::vector<Size>& sizes, int width,
                                                        int column_gap, int row_gap) {
    // With width 100, no gaps and three items of 40 by 20, the first two go to x 0 and 40 at top
    // 2. The third would reach 120, so it wraps to x 0 at top 26, and bottom becomes 46. An item
    // that ends exactly at the width does not wrap.
    Flow flow;
    int x = 0;
    int y = 0;
    for (const Size& size : sizes) {
        // An item wider than the whole line still starts a new one.
        if (x + size.width > width) {
            y += kLineHeight + row_gap;
            x = 0;
        }
        const int top = y + (kLineHeight - size.height) / 2;
        flow.rects.push_back({x, top, x + size.width, top + size.height});
        x += column_gap + size.width;
        // Measured from the items and not the line, so the panel may start slightly above the
        // line's end, at 46 instead of 48 in that case.
        flow.bottom = std::max(flow.bottom, top + size.height);
    }
    return flow;
}

CPatchSelDecorator::Flow CPatchSelDecorator::FlowRow(int width) {
    std::vector<Size> sizes;
    // SetRect pairs the resulting rectangles with the row widgets by position, so both loops must
    // use the same filter and order.
    for (const Item& item : items_)
        if (item.role == kRowWidget)
            sizes.push_back(item.object->GetPreferredSize());
    return FlowLayout(sizes, width, column_gap_, row_gap_);
}

vl::ui::Size CPatchSelDecorator::GetPreferredSize() {
    // Without its panel the decorator measures the row against nothing.
    CVisualOb* panel = Panel();
    const Size inner = panel != nullptr ? panel->GetPreferredSize() : Size{0, 0};
    // The panel's width decides the wrapping: a panel of 100 by 200 under a row with bottom 46
    // gives 100 by 246.
    return {inner.width, inner.height + FlowRow(inner.width).bottom};
}

void CPatchSelDecorator::SetRect(const Rect& rect) {
    // Compared before the base class takes the new rectangle. A mere move needs no new flow, as
    // the children's rectangles are relative to the decorator.
    if (rect.width() == rect_.width() && rect.height() == rect_.height()) {
        CPaintObject::SetRect(rect);
        return;
    }
    CPaintObject::SetRect(rect);
    const Flow flow = FlowRow(rect.width());
    size_t next = 0;
    for (const Item& item : items_)
        if (item.role == kRowWidget)
            item.object->SetRect(flow.rects[next++]);
    // The maximum keeps the panel's height from going negative: a row ending at 46 in a height of
    // 30 leaves it zero high.
    if (CVisualOb* panel = Panel())
        panel->SetRect({0, flow.bottom, rect.width(), std::max(flow.bottom, rect.height())});
}

void CPatchSelDecorator::SetFocus() {
    // The decorator takes the focus itself only when no child accepts it.
    if (!focus_first_in_tab_order(children_))
        CPaintObject::SetFocus();
}
