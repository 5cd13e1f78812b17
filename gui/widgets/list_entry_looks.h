// The List Entry's looks other than the drop-down list, built from the panel's skinned bitmap
// controls, labels and groups: stacks of LEDs or buttons (one per entry of the control's choice
// list), a selector or up/down arrows that step through the entries beside a label showing the
// chosen one, and a rotary switch with its entries' labels around the knob. Every control writes
// the chosen entry's value to the List Entry. Made through the installed view factory;
// without one nothing is added. GUI thread only.
#pragma once

class CVisualOb;
class generic_parameter;

namespace vl::gui {

enum ListEntryAppearance {
    kLedStack = 1,
    kLabeledLedStack = 2,
    kSelector = 3,
    kButtonStack = 4,
    kRotarySwitch = 5,
    kRotaryNoText = 6,
    kUpDownSelect = 7,
};

// Adds the look of an appearance 1 to 7 under the paint object; other values add nothing.
void add_list_entry_look(CVisualOb& paint_object, generic_parameter& control, int appearance);

}  // namespace vl::gui
