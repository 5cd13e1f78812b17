// Which default widget a parameter gets where no designed control shows it (the properties
// page, the sequencer panel, the program row), decided from its data type, its choice list and
// its flags; a parameter class with widgets of its own (the sequencer's settings) chooses its
// own shapes. The GUI's view factory builds the widget from this; tests read it headless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
    text_button,        // a text button showing `caption`, in `colour` while the parameter is
                        // on, that presses the parameter
};

struct DefaultControlChoice {
    DefaultControlChoice() = default;
    DefaultControlChoice(DefaultControlKind kind, int width_chars, const char* image = nullptr)
        : kind(kind), width_chars(width_chars), image(image) {}
    static DefaultControlChoice TextButton(std::string caption, uint32_t colour) {
        DefaultControlChoice shape(DefaultControlKind::text_button, 0);
        shape.caption = std::move(caption);
        shape.colour = colour;
        return shape;
    }

    DefaultControlKind kind = DefaultControlKind::none;
    int width_chars = 0;          // combo and edit boxes
    const char* image = nullptr;  // skin image of the bitmap kinds
    std::string caption;          // text button
    uint32_t colour = 0;          // text button, 0x00BBGGRR
};

inline constexpr int kDefaultEditWidthChars = 10;
inline constexpr int kMinComboWidthChars = 2;
inline constexpr int kMaxComboWidthChars = 12;

// The combo box of a name list is as wide as the longest entry as written, its "=value" part
// counted, among every entry but the last, within the limits above.
int combo_width_chars(std::string_view list);

DefaultControlChoice default_control_choice(const generic_parameter& parameter);
