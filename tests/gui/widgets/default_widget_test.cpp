// The default widgets built from the panel's widgets, one case per shape: each is owned, bound
// to the parameter, as wide as its shape says, and in a two-cell group the edit comes first in
// the focus order; a drum row's text button presses its parameter.
#include "gui/widgets/default_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/default_control_choice.h"
#include "gui/controls/bitmap_control.h"
#include "gui/panel/group.h"
#include "gui/panel/param_msg_map.h"
#include "gui/panel/text_button.h"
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
    // The first cast that succeeds names the widget, so a class derived from another one in this
    // chain would have to be tested before its base.
    if (dynamic_cast<CMyEdit*>(widget) != nullptr)
        return "edit";
    if (dynamic_cast<CMySpinButtonCtrl*>(widget) != nullptr)
        return "spin";
    if (dynamic_cast<CMyBrowseButton*>(widget) != nullptr)
        return "browse";
    if (dynamic_cast<CMyCombobox*>(widget) != nullptr)
        return "list";
    if (dynamic_cast<CMyTextButton*>(widget) != nullptr)
        return "text button";
    if (dynamic_cast<CMyTextLabel*>(widget) != nullptr)
        return "label";
    if (auto* bitmap = dynamic_cast<CMyBmpCtrl*>(widget))
        return "bitmap " + bitmap->ImageName();
    // A group is named after its cells: each one goes back through shape_of and the names are
    // joined with "+", so an edit beside a browse button reads "edit+browse".
    if (auto* group = dynamic_cast<CGroup*>(widget)) {
        std::string cells;
        // Going column by column makes the name follow the positions in the group and not the
        // order of the child list. A child in a column past 1, or one CellOf finds no cell for,
        // adds nothing to the name.
        for (int column = 0; column < 2; ++column)
            for (CVisualOb* item : *group->Children()) {
                int r = 0, c = 0;
                if (group->CellOf(item, r, c) && c == column)
                    cells += (cells.empty() ? "" : "+") + shape_of(item);
            }
        return cells;
    }
    // A null widget ends here as well, because a dynamic_cast of a null pointer gives null.
    return "other";
}

// The width in characters of an edit or a list; 0 for any other widget.
int width_of(CVisualOb* widget) {
    if (auto* edit = dynamic_cast<CMyEdit*>(widget))
        return edit->WidthInChars();
    if (auto* list = dynamic_cast<CMyCombobox*>(widget))
        return list->WidthInChars();
    // The 0 doubles as "has no width to compare": the table test below skips such parts.
    return 0;
}

TEST(DefaultWidget, EachShapeIsMadeFromThePanelsWidgetsBoundAndAsWideAsItSays) {
    struct Case {
        int type;
        const char* choices;
        bool editable;
        const char* extension;
        const char* shape;
        int width;  // of the edit or the list
    };
    // A width of 0 marks a row without an edit or list. The two DT_TEXT rows differ only in the
    // extension, and the DT_ENUM rows only in their choices, so those fields alone decide between
    // the shapes.
    const Case cases[] = {
        {DT_TEXT, "", true, "", "edit", 10},
        {DT_DOUBLE, "", false, "", "label", 0},
        {DT_TEXT, "", true, "wav", "edit+browse", 10},
        {DT_ENUM, "range 1,16", true, "", "edit+spin", 10},
        {DT_ENUM, "Sine,Saw", true, "", "list", 4},
        {DT_ENUM, "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", true, "", "list", 6},
        {DT_BOOL, "", true, "", "bitmap button_sm", 0},
        {DT_HOSTED_NORMALISED, "", true, "", "bitmap knob_sm+label", 0},
    };
    for (const Case& c : cases) {
        // Two rows share the shape "list", so the trace alone does not tell them apart.
        SCOPED_TRACE(c.shape);
        // Declared before the widget and so destroyed after it: the widget bound to this parameter
        // never outlives it.
        RecordingParameter parameter(c.type, c.choices, "1");
        // The fields have to be set before the widget is made, since the choice is taken from the
        // parameter once, at that moment.
        parameter.editable = c.editable;
        parameter.extension = c.extension;
        std::unique_ptr<CVisualOb> widget(
            vl::gui::make_default_widget(parameter, default_control_choice(parameter)));
        // A failed ASSERT leaves the whole test, so the rows after this one would not run.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(shape_of(widget.get()), c.shape);
        EXPECT_TRUE(widget->HasFlags(VF_OWNED));
        // A lone widget is its own single part. For a group the children replace it, which is why
        // the group's own ownership is checked above and not in the loop.
        std::vector<CVisualOb*> parts{widget.get()};
        if (auto* group = dynamic_cast<CGroup*>(widget.get()))
            parts.assign(group->Children()->begin(), group->Children()->end());
        for (CVisualOb* part : parts) {
            EXPECT_TRUE(part->HasFlags(VF_OWNED));
            if (auto* map = dynamic_cast<ParamMsgMap*>(part)) {
                // The knob's readout shows the value through a map of the parameter.
                EXPECT_EQ(map->Watched(), &parameter);
                continue;
            }
            if (auto* watcher = dynamic_cast<ParamWatcher*>(part)) {
                // The knob's readout is bound to the map, every other part to the parameter.
                if (dynamic_cast<ParamMsgMap*>(watcher->parameter()) == nullptr) {
                    // A watcher bound to nothing fails here too: the cast of its null parameter is
                    // null, so this comparison is still made.
                    EXPECT_EQ(watcher->parameter(), &parameter);
                }
            }
            if (auto* list = dynamic_cast<CMyCombobox*>(part)) {
                EXPECT_TRUE(list->HasFlags(VF_FILL_WIDTH));
            }
            if (auto* edit = dynamic_cast<CMyEdit*>(part)) {
                EXPECT_TRUE(edit->HasFlags(VF_FILL_WIDTH));
                // Two parts mean the edit shares a group and expects 1, below the browse button's
                // 2; an edit standing alone expects -1.
                EXPECT_EQ(edit->TabIndex(), parts.size() > 1 ? 1 : -1);
            }
            if (auto* spin = dynamic_cast<CMySpinButtonCtrl*>(part)) {
                // A spin button without a buddy fails cleanly, as shape_of turns null into
                // "other".
                EXPECT_EQ(shape_of(spin->Buddy()), "edit");
            }
            if (dynamic_cast<CMyBrowseButton*>(part) != nullptr) {
                EXPECT_EQ(part->TabIndex(), 2);
            }
            // The size check leaves out the lone bitmap button of the DT_BOOL row, which has no
            // group to be ordered in.
            if (dynamic_cast<CMyBmpCtrl*>(part) != nullptr && parts.size() > 1) {
                EXPECT_EQ(part->TabIndex(), 0);  // the knob takes the row's keys
            }
            if (const int width = width_of(part); width != 0) {
                EXPECT_EQ(width, c.width);
            }
        }
    }
}

// Here the choices are written by hand in place of default_control_choice, so the width and the
// image have to come from them: the edit of a range, 10 wide in the table above, becomes 2.
TEST(DefaultWidget, ChosenShapesSetTheWidthsTheyName) {
    RecordingParameter number(DT_ENUM, "range 0,99", "5");
    std::unique_ptr<CVisualOb> spin(
        vl::gui::make_default_widget(number, {DefaultControlKind::edit_with_spin, 2, nullptr}));
    EXPECT_EQ(shape_of(spin.get()), "edit+spin");
    auto* group = dynamic_cast<CGroup*>(spin.get());
    ASSERT_NE(group, nullptr);
    // This also pins the child order: width_of gives 0 for a spin button, so the edit has to be
    // the first child.
    EXPECT_EQ(width_of(group->Children()->front()), 2);
    RecordingParameter mode(DT_ENUM, "Patt Mode,Song Mode", "0");
    std::unique_ptr<CVisualOb> list(
        vl::gui::make_default_widget(mode, {DefaultControlKind::combo, 8, nullptr}));
    EXPECT_EQ(width_of(list.get()), 8);
    // The same two-name parameter that just gave a list now gives a bitmap, so the kind in the
    // choice decides and not the parameter's type.
    std::unique_ptr<CVisualOb> led(
        vl::gui::make_default_widget(mode, {DefaultControlKind::bitmap_button, 0, "led"}));
    EXPECT_EQ(shape_of(led.get()), "bitmap led");
}

TEST(DefaultWidget, ATextButtonShowsItsCaptionInItsColourWhileOnAndPressesTheParameter) {
    RecordingParameter row(DT_BOOL, "", "0");
    const vl::ui::ColourRef red = vl::ui::rgb(255, 30, 30);
    std::unique_ptr<CVisualOb> widget(
        vl::gui::make_default_widget(row, DefaultControlChoice::TextButton("BD", red)));
    auto* button = dynamic_cast<CMyTextButton*>(widget.get());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->HasFlags(VF_OWNED));
    EXPECT_EQ(button->Text(), "BD");
    EXPECT_EQ(button->GetRect(), (vl::ui::Rect{0, 0, 10, 10}));
    EXPECT_EQ(button->WatchedParameter(), &row);
    EXPECT_EQ(button->TextColour(), vl::ui::rgb(255, 255, 255));
    // The key handlers are called directly, without a surface or focus. Key down writes "1" and
    // key up writes "0", and the colour follows each write.
    button->HandleKeyDown(CMyTextButton::kKeySpace, 1, 0);
    EXPECT_EQ(row.texts, std::vector<std::string>{"1"});
    EXPECT_EQ(button->TextColour(), red);
    button->HandleKeyUp(CMyTextButton::kKeySpace, 1, 0);
    EXPECT_EQ(row.texts, (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(button->TextColour(), vl::ui::rgb(255, 255, 255));
}

// Null is a valid result of make_default_widget, so a caller has to test the pointer before using
// it.
TEST(DefaultWidget, AMidiParameterHasNone) {
    RecordingParameter midi(DT_MIDI, "", "");
    EXPECT_EQ(vl::gui::make_default_widget(midi, default_control_choice(midi)), nullptr);
}

}  // namespace
