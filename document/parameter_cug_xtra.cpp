/*
 * Maps a kind number to one container setting and turns that setting into text and back through
 * ContainerSettings. The object stores just the owner and the kind, so each read reflects the
 * container's present state. A null owner is tolerated throughout: reads give "error", an empty
 * list or a default, and writes do nothing.
 */
#include "document/parameter_cug_xtra.h"

#include <climits>

#include "engine/plug_types.h"
#include "platform/text_number.h"

namespace {

// Clamps instead of wrapping: "3000000000" becomes INT_MAX, which set_text then ignores as a
// program and passes on as a skin position outside the list.
int text_to_int(std::string_view text) {
    const long long value = vl::parse_int(text);
    return value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : static_cast<int>(value));
}

}  // namespace

std::string parameter_cug_xtra::get_name() const {
    switch (kind_) {
        case XTRA_SKIN:
            return "Skin";
        case XTRA_PROGRAM:
            return "Program";
        case XTRA_PROGRAM_NAME:
            return "Program Name";
        default:
            return "error";
    }
}

std::string parameter_cug_xtra::get_text() const {
    if (owner_ == nullptr)
        return "error";
    switch (kind_) {
        case XTRA_SKIN:
            return vl::format_int(owner_->SkinIndex());
        case XTRA_PROGRAM:
            return vl::format_int(owner_->CurrentProgram());
        case XTRA_PROGRAM_NAME:
            return owner_->ProgramName(owner_->CurrentProgram());
        default:
            return "error";
    }
}

void parameter_cug_xtra::set_text(std::string_view text) {
    if (owner_ == nullptr)
        return;
    switch (kind_) {
        case XTRA_SKIN:
            owner_->SelectSkinAt(text_to_int(text));
            break;
        case XTRA_PROGRAM: {
            // Program numbers reach here from menus and hosts; names exist for 128 only.
            const int program = text_to_int(text);
            if (program >= 0 && program < ContainerSettings::kProgramCount)
                owner_->SetCurrentProgram(program);
            break;
        }
        case XTRA_PROGRAM_NAME:
            // The name goes to whichever program is current now, so a caller that wants another
            // program must select it first.
            owner_->SetProgramName(owner_->CurrentProgram(), text);
            break;
        default:
            break;
    }
}

int parameter_cug_xtra::datatype() const {
    return kind_ == XTRA_SKIN ? DT_ENUM : DT_TEXT;
}

std::string parameter_cug_xtra::choice_list() const {
    if (owner_ == nullptr)
        return {};
    std::string list;
    if (kind_ == XTRA_SKIN) {
        const std::vector<std::string> names = owner_->SkinNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                list += ',';
            list += names[i];
        }
    } else if (kind_ == XTRA_PROGRAM_NAME) {
        // Only the first entry carries a number. With the names A, B and C in front, the list
        // starts "A=0,B,C".
        list = owner_->ProgramName(0) + "=0";
        for (int program = 1; program < ContainerSettings::kProgramCount; ++program)
            list += "," + owner_->ProgramName(program);
    }
    return list;
}

int parameter_cug_xtra::maximum() const {
    // An empty skin list gives 0 - 1 = -1, the same answer as a missing owner, so callers must
    // expect a maximum below 0.
    if (kind_ == XTRA_SKIN)
        return owner_ != nullptr ? static_cast<int>(owner_->SkinNames().size()) - 1 : -1;
    return ContainerSettings::kProgramCount - 1;
}
