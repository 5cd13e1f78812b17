// Which default widget a parameter gets where no designed control shows it (the properties
// page), decided from its data type, its choice list and its flags. The GUI's view factory
// builds the widget from this; tests read it headless.
#pragma once

class generic_parameter;

enum class DefaultControlKind {
    none,               // DT_MIDI and unknown data types
    edit_with_spin,     // DT_ENUM with a range list: an edit box and a spin button, in a two-cell
                        // group
    combo,              // DT_ENUM with a name list: a combo box `width_chars` wide
    edit,               // editable text or number: an edit box `width_chars` wide
    edit_with_browse,   // the same for a file name, with a browse button beside it
    text_label,         // a value that is not editable: a label that follows it
    bitmap_button,      // DT_BOOL: the skin image `image` driven through a parameter mapper
    knob_with_readout,  // a hosted plug-in's parameter: the knob `image` and a row showing the
                        // value
};

struct DefaultControlChoice {
    DefaultControlKind kind = DefaultControlKind::none;
    int width_chars = 0;          // combo and edit boxes
    const char* image = nullptr;  // skin image of the bitmap kinds
};

inline constexpr int kDefaultEditWidthChars = 10;
inline constexpr int kMinComboWidthChars = 2;
inline constexpr int kMaxComboWidthChars = 12;

DefaultControlChoice default_control_choice(const generic_parameter& parameter);
