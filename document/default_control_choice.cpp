/*
 * Decides, without touching any GUI, which widget shape suits a parameter. The data type picks the
 * branch, then the choice list or flags refine it; name lists also go through the width
 * measurement, while the other shapes take fixed widths.
 */
#include "document/default_control_choice.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "document/generic_parameter.h"
#include "engine/plug_types.h"
#include "engine/value_list.h"

int combo_width_chars(std::string_view list) {
    // A comma at the very end adds no entry.
    if (!list.empty() && list.back() == ',')
        list.remove_suffix(1);
    size_t longest = 0;
    // Each entry is measured once the comma after it shows it is not the last.
    for (size_t comma = list.find(','); comma != std::string_view::npos; comma = list.find(',')) {
        // The list always starts at the current entry, so the comma's position is its length:
        // "Off,On=1,Longest" measures 3, then 4, and returns 4.
        longest = std::max(longest, comma);
        list.remove_prefix(comma + 1);
    }
    // Capping before the cast keeps a huge length from overflowing int.
    return std::clamp(static_cast<int>(std::min<size_t>(longest, kMaxComboWidthChars)),
                      kMinComboWidthChars, kMaxComboWidthChars);
}

DefaultControlChoice default_control_choice(const generic_parameter& parameter) {
    switch (parameter.datatype()) {
        case DT_ENUM: {
            const std::string list = parameter.choice_list();
            if (is_range_list(list))
                return {DefaultControlKind::edit_with_spin, kDefaultEditWidthChars, nullptr};
            return {DefaultControlKind::combo, combo_width_chars(list), nullptr};
        }
        case DT_TEXT:
        case DT_DOUBLE:
        case DT_AUDIO:
        case DT_FLOAT:
            // Tested before the file-name flag, so a read-only file name gets a label without a
            // browse button.
            if (!parameter.is_editable())
                return {DefaultControlKind::text_label, 0, nullptr};
            if (parameter.is_file_name())
                return {DefaultControlKind::edit_with_browse, kDefaultEditWidthChars, nullptr};
            return {DefaultControlKind::edit, kDefaultEditWidthChars, nullptr};
        case DT_BOOL:
            return {DefaultControlKind::bitmap_button, 0, "button_sm"};
        case DT_HOSTED_NORMALISED:
            return {DefaultControlKind::knob_with_readout, 0, "knob_sm"};
        default:
            return {};
    }
}
