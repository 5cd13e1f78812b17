// The default widgets built from the panel's widgets, one case per shape: each is owned, bound
// to the parameter, and in a two-cell group the edit comes first in the focus order.
#include "gui/structure/default_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/bitmap_control.h"
#include "gui/panel/group.h"
#include "gui/panel/text_label.h"
#include "gui/widgets/my_browse_button.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_spin_button_ctrl.h"
#include "tests/gui/widgets/widget_rig.h"

namespace {

using widget_rig::RecordingParameter;

// What a widget is, and for a group what its cells are, in cell order.
std::string shape_of(CVisualOb* widget) {
    // A null widget fails every cast and comes out as "other", so a missing spin buddy fails its
    // comparison instead of crashing.
    if (dynamic_cast<CMyEdit*>(widget) != nullptr)
        return "edit";
    if (dynamic_cast<CMySpinButtonCtrl*>(widget) != nullptr)
        return "spin";
    if (dynamic_cast<CMyBrowseButton*>(widget) != nullptr)
        return "browse";
    if (dynamic_cast<CMyCombobox*>(widget) != nullptr)
        return "list";
    if (dynamic_cast<CMyTextLabel*>(widget) != nullptr)
        return "label";
    if (auto* bitmap = dynamic_cast<CMyBmpCtrl*>(widget))
        return "bitmap " + bitmap->ImageName();
    if (auto* group = dynamic_cast<CGroup*>(widget)) {
        std::string cells;
        // Going column by column makes the text follow the cells and not the order in which the
        // children were added. Only columns 0 and 1 are looked at.
        for (int column = 0; column < 2; ++column)
            for (CVisualOb* item : *group->Children()) {
                int r = 0, c = 0;
                if (group->CellOf(item, r, c) && c == column)
                    cells += (cells.empty() ? "" : "+") + shape_of(item);
            }
        return cells;
    }
    return "other";
}

TEST(DefaultWidget, EachShapeIsMadeFromThePanelsWidgetsAndBound) {
    struct Case {
        int type;
        const char* choices;
        bool editable;
        const char* extension;
        const char* shape;
    };
    // The type alone does not decide the shape. A file extension adds a browse button to a text
    // edit, a "range" choice list gives an edit with a spin button where named choices give a
    // list, and a parameter that is not editable gets a label.
    const Case cases[] = {
        {DT_TEXT, "", true, "", "edit"},           {DT_DOUBLE, "", false, "", "label"},
        {DT_TEXT, "", true, "wav", "edit+browse"}, {DT_ENUM, "range 1,16", true, "", "edit+spin"},
        {DT_ENUM, "Sine,Saw", true, "", "list"},   {DT_BOOL, "", true, "", "bitmap button_sm"},
    };
    for (const Case& c : cases) {
        RecordingParameter parameter(c.type, c.choices, "1");
        parameter.editable = c.editable;
        parameter.extension = c.extension;
        // The caller owns the result. The parameter is declared first, so it is destroyed last and
        // outlives the widgets that watch it.
        std::unique_ptr<CVisualOb> widget(vl::gui::make_default_widget(parameter));
        ASSERT_NE(widget, nullptr) << c.shape;
        EXPECT_EQ(shape_of(widget.get()), c.shape);
        EXPECT_TRUE(widget->HasFlags(VF_OWNED)) << c.shape;
        std::vector<CVisualOb*> parts{widget.get()};
        // For a group the children replace the group itself in the list, so more than one part
        // means a two-cell group; the group's own flag was checked above.
        if (auto* group = dynamic_cast<CGroup*>(widget.get()))
            parts.assign(group->Children()->begin(), group->Children()->end());
        for (CVisualOb* part : parts) {
            EXPECT_TRUE(part->HasFlags(VF_OWNED)) << c.shape;
            if (auto* watcher = dynamic_cast<ParamWatcher*>(part)) {
                EXPECT_EQ(watcher->parameter(), &parameter) << c.shape;
            }
            // Labels are asked through their own accessor, since the watcher check above passes
            // over any part that is not a ParamWatcher.
            if (auto* label = dynamic_cast<CMyTextLabel*>(part)) {
                EXPECT_EQ(label->WatchedParameter(), &parameter);
            }
            if (auto* edit = dynamic_cast<CMyEdit*>(part)) {
                EXPECT_TRUE(edit->HasFlags(VF_FILL_WIDTH));
                // In a group the edit has index 1 and the browse button 2, so the edit is reached
                // first. An edit on its own stays at -1, with no place of its own in the order.
                EXPECT_EQ(edit->TabIndex(), parts.size() > 1 ? 1 : -1) << c.shape;
            }
            if (auto* spin = dynamic_cast<CMySpinButtonCtrl*>(part)) {
                EXPECT_EQ(shape_of(spin->Buddy()), "edit");
            }
            if (dynamic_cast<CMyBrowseButton*>(part) != nullptr) {
                EXPECT_EQ(part->TabIndex(), 2);
            }
        }
    }
}

// Null is a regular answer for this type, so code that asks for a default widget has to check
// before using it.
TEST(DefaultWidget, AMidiParameterHasNone) {
    RecordingParameter midi(DT_MIDI, "", "");
    EXPECT_EQ(vl::gui::make_default_widget(midi), nullptr);
}

}  // namespace
