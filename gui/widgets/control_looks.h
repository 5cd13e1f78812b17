// The panel GUI's looks of the list and text controls: the List Entry as a drop-down list (its
// "Combo Box" appearance) or its other appearances, and the Text Entry as a one-line edit field
// with, when its text is a file name, the browse button beside it. Each widget is owned by the
// module's paint object and bound to the control; the paint object gets its size grip. GUI thread
// only.
#pragma once

#include "document/control_look_factory.h"

namespace vl::gui {

class ControlLooks : public ControlLookFactory {
public:
    static constexpr int kComboBoxAppearance = 0;

    // The one factory of the process, installed while any editor wants it.
    static ControlLooks& instance();

    // Appearances other than the combo box are made of bitmap controls, labels and groups.
    void AddListEntryLook(CVisualOb* paint_object, generic_parameter& control,
                          int appearance) override;
    void AddTextEntryLook(CVisualOb* paint_object, generic_parameter& control,
                          bool file_name) override;
};

}  // namespace vl::gui
