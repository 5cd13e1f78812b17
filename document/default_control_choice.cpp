#include "document/default_control_choice.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "document/generic_parameter.h"
#include "engine/plug_types.h"
#include "engine/value_list.h"

namespace {

// The combo box is as wide as the longest entry name, within its limits.
int combo_width(std::string_view list) {
    size_t longest = 0;
    ValueListCursor cursor(list);
    std::string_view name;
    int value = 0;
    while (cursor.next(name, value))
        longest = std::max(longest, name.size());
    return std::clamp(static_cast<int>(std::min<size_t>(longest, kMaxComboWidthChars)),
                      kMinComboWidthChars, kMaxComboWidthChars);
}

}  // namespace

DefaultControlChoice default_control_choice(const generic_parameter& parameter) {
    switch (parameter.datatype()) {
        case DT_ENUM: {
            const std::string list = parameter.choice_list();
            if (is_range_list(list))
                return {DefaultControlKind::edit_with_spin, kDefaultEditWidthChars, nullptr};
            return {DefaultControlKind::combo, combo_width(list), nullptr};
        }
        case DT_TEXT:
        case DT_DOUBLE:
        case DT_AUDIO:
        case DT_FLOAT:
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
