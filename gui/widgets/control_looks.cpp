#include "gui/widgets/control_looks.h"

#include "document/generic_parameter.h"
#include "gui/widgets/list_entry_looks.h"
#include "gui/widgets/my_browse_button.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"

namespace vl::gui {

namespace {

// Owned by the paint object, placed at the point at its preferred size; a paint object that
// holds no children takes none (the widget is dropped).
bool adopt_owned(CVisualOb& paint_object, CVisualOb* widget, ui::Point at) {
    if (paint_object.Children() == nullptr) {
        delete widget;
        return false;
    }
    paint_object.AdoptChild(widget, false);
    const ui::Size size = widget->GetPreferredSize();
    widget->SetRect({at.x, at.y, at.x + size.width, at.y + size.height});
    return true;
}

}  // namespace

ControlLooks& ControlLooks::instance() {
    static ControlLooks looks;
    return looks;
}

void ControlLooks::AddListEntryLook(CVisualOb* paint_object, generic_parameter& control,
                                    int appearance) {
    paint_object->SetFlags(VF_SIZE_GRIP, true);
    if (appearance != kComboBoxAppearance) {
        add_list_entry_look(*paint_object, control, appearance);
        return;
    }
    auto* combo = new CMyCombobox({0, 0, 0, 0});
    combo->Watch(&control);
    adopt_owned(*paint_object, combo, {0, 0});
}

void ControlLooks::AddTextEntryLook(CVisualOb* paint_object, generic_parameter& control,
                                    bool file_name) {
    paint_object->SetFlags(VF_SIZE_GRIP, true);
    auto* edit = new CMyEdit(DT_TEXT);
    edit->Watch(&control);
    if (!adopt_owned(*paint_object, edit, {0, 0}) || !file_name)
        return;
    // The button right beside the field, with no gap, as a row of two.
    auto* browse = new CMyBrowseButton();
    browse->Watch(&control);
    adopt_owned(*paint_object, browse, {edit->GetRect().right, 0});
}

}  // namespace vl::gui
