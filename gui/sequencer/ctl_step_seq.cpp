/*
 * Builds a sequencer's panel from its parameters, looked up by name, and keeps the panel's
 * rectangle and the sequencer's stored one equal. The first Open builds the groups, takes the
 * stored corner and sizes the panel to its contents; later calls skip the building. Until built_
 * is set, SetRect leaves the sequencer's rectangle alone, so the stored place survives until Open
 * reads it.
 */
#include "gui/sequencer/ctl_step_seq.h"

#include <memory>

#include "document/control_mapper.h"
#include "document/doc_ob.h"
#include "document/generic_parameter.h"
#include "gui/panel/text_label.h"
#include "gui/program_row/parameter_widget.h"
#include "gui/widgets/my_button.h"

// The cast gives null for a sequencer that is no pattern target, and that null is what the pattern
// buttons' mappers then receive.
ctl_step_seq::ctl_step_seq(CDocOb& sequencer, int panel_kind)
    : sequencer_(sequencer),
      patterns_(dynamic_cast<pattern_sequencer_target*>(&sequencer)),
      drum_layout_(panel_kind != 0) {}

CGroup* ctl_step_seq::AddGroup(CGroup& into, int row, int column, int tab) {
    auto* group = new CGroup();
    AddOwned(into, group, row, column, tab);
    return group;
}

// Every widget, label and inner group enters its group here, so each carries VF_OWNED before it is
// added.
void ctl_step_seq::AddOwned(CGroup& group, CVisualOb* item, int row, int column, int tab) {
    item->SetFlags(VF_OWNED, true);
    item->SetTabIndex(tab);
    group.AddItem(item, row, column);
}

void ctl_step_seq::AddWidget(CGroup& group, generic_parameter& parameter, int row, int column,
                             int tab) {
    // A parameter that makes no control leaves its cell empty.
    if (CVisualOb* widget = parameter.create_default_control())
        AddOwned(group, widget, row, column, tab);
}

void ctl_step_seq::AddParameter(CGroup& group, const char* name, int row, int column, int tab) {
    // A sequencer without the parameter shows nothing there.
    if (generic_parameter* parameter = vl::gui::parameter_named(sequencer_, name))
        AddWidget(group, *parameter, row, column, tab);
}

void ctl_step_seq::AddLabel(CGroup& group, const char* text, int row, int column) {
    AddOwned(group, new CMyTextLabel(text, {0, 0, 2, 2}, true), row, column, -1);
}

void ctl_step_seq::AddPatternButton(CGroup& group, const char* caption, int kind, int column,
                                    int tab) {
    // The layout replaces the rectangle the buttons are made with.
    const Rect made{184, 0, 223, 20};
    // The menu widget is null because these buttons open no menu; the mapper gets the pattern
    // target instead.
    auto* mapper = new control_mapper_bmc_menu(kind, &sequencer_, nullptr, patterns_);
    AddOwned(group, new CMyButton(caption, made, mapper), 0, column, tab);
}

void ctl_step_seq::BuildSettings() {
    CGroup& a = *settings_;
    AddParameter(a, "Beat", 0, 0, -1);
    AddLabel(a, "BPM", 1, 0);
    AddParameter(a, "BPM", 1, 1, 1);
    AddLabel(a, "Bar", 1, 2);
    AddParameter(a, "Bar", 1, 3, 2);
    AddParameter(a, "Mode", 1, 4, 3);
    AddLabel(a, "Pattern", 2, 0);
    AddParameter(a, "Pattern", 2, 1, 4);
    AddLabel(a, "Steps", 2, 2);
    AddParameter(a, "StepCount", 2, 3, 5);
    // The buttons sit in a group of their own so that both fit one cell. The group is sixth in the
    // settings' tab order, and the tab indexes 1 and 2 count only inside it.
    CGroup& buttons = *AddGroup(a, 2, 4, 6);
    AddPatternButton(buttons, "Clear", control_mapper_bmc_menu::kClearPattern, 0, 1);
    AddPatternButton(buttons, "Copy", control_mapper_bmc_menu::kCopyPattern, 1, 2);
}

void ctl_step_seq::BuildStepRow() {
    CGroup& b = *steps_;
    AddLabel(b, "Note", 0, 2);
    AddLabel(b, "Vel", 0, 3);
    AddLabel(b, "Mod", 0, 4);
    AddLabel(b, "Slide", 0, 5);
    AddLabel(b, "Step", 1, 0);
    AddParameter(b, "StepNum", 1, 1, 1);
    AddParameter(b, "Note", 1, 2, 2);
    AddParameter(b, "Velocity", 1, 3, 3);
    AddParameter(b, "Modulation", 1, 4, 4);
    AddParameter(b, "Slide", 1, 5, -1);
}

// Several parameters share the names "BB" and "DB", so a lookup by name could not tell them apart.
// Their order in the iterator decides their place, and without an iterator both groups stay empty.
void ctl_step_seq::BuildDrumRows() {
    std::unique_ptr<GenericIterator<generic_parameter>> it = sequencer_.CreateParameterIterator();
    if (!it)
        return;
    int row = 0;
    int step = 0;
    for (it->first(); !it->is_done(); it->next()) {
        generic_parameter& parameter = *it->current();
        const std::string name = parameter.get_name();
        // With 17 drums the half is 8: rows 0 to 8 fill columns 0 to 8 of the top line, while row
        // 9 goes to column 1 and row 16 to column 8 of the second. Column 0 of the second line
        // stays empty under the first entry.
        if (name == "BB") {
            // The first nine on the top line, the other eight under the last eight of them.
            const bool top = row <= kDrumCount / 2;
            AddWidget(*steps_, parameter, top ? 0 : 1, top ? row : row - kDrumCount / 2, row);
            ++row;
        } else if (name == "DB") {
            AddWidget(*drum_steps_, parameter, 0, step, step + 1);
            ++step;
        }
    }
}

void ctl_step_seq::Build() {
    SetFlags(VF_OWNED | VF_DRAGGABLE | VF_SELECTABLE, true);
    // Where no widget is hit, the panel is hit as a whole.
    SetFlags(VF_HIT_CHILDREN, false);
    settings_ = AddGroup(*this, 0, 0, 1);
    steps_ = AddGroup(*this, 1, 0, 2);
    BuildSettings();
    // In the step layout drum_steps_ stays null.
    if (drum_layout_) {
        drum_steps_ = AddGroup(*this, 2, 0, 3);
        // Neighbouring steps overlap by two pixels.
        drum_steps_->SetSpacing(-2, 0);
        BuildDrumRows();
    } else {
        BuildStepRow();
    }
    // Set last, so that a SetRect arriving during the build neither lays out half a grid nor
    // reaches the sequencer.
    built_ = true;
}

void ctl_step_seq::Open() {
    if (!built_)
        Build();
    // Read before the panel is placed, because SetRect writes this same rectangle. Only its corner
    // is used: stored at 40, 30 with a preferred size of 300 by 120, the panel opens at 40, 30,
    // 340, 150. The 1 by 1 rectangle goes straight to CPaintObject, so the sequencer never sees
    // it.
    const DocRect stored = sequencer_.GetRect(ViewKind());
    const Size size = GetPreferredSize();
    // From a rectangle of another size, so that the real one always lays the grid out.
    CPaintObject::SetRect({0, 0, 1, 1});
    SetRect({stored.left, stored.top, stored.left + size.width, stored.top + size.height});
    CGroup::Open();
}

void ctl_step_seq::SetRect(const Rect& rect) {
    // Before it is built the panel has nothing to lay out, and the sequencer's stored place
    // is still the one to open at.
    if (!built_) {
        CPaintObject::SetRect(rect);
        return;
    }
    CGroup::SetRect(rect);
    // Read back instead of reusing the argument, so the sequencer gets the rectangle the panel
    // really has after layout.
    const Rect placed = GetRect();
    sequencer_.SetRect(ViewKind(), {placed.left, placed.top, placed.right, placed.bottom});
}
