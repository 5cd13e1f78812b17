/*
 * Listens to its module from construction until the label is destroyed or the module announces its
 * own end, after which module_ is null. Selection changes set the colours and disabled changes set
 * a style bit, which GetPreferredSize reads to reserve room. Codes not handled here go on to the
 * base label.
 */
#include "gui/panel/module_title.h"

#include <algorithm>

#include "document/cug.h"
#include "document/notification_codes.h"
#include "document/view_kinds.h"
#include "platform/ui/system_colours.h"

namespace style = vl::gui::label_style;

CUGWndTitle::CUGWndTitle(CUG& module)
    : CMyTextLabel(module.GetTitle(), {0, 0, 2, 2}, false), module_(&module) {
    SetFlags(VF_FILL_WIDTH, true);
    module_->AddListener(this);
}

CUGWndTitle::~CUGWndTitle() {
    Close();
    if (module_ != nullptr)
        module_->RemoveListener(this);
}

void CUGWndTitle::SetDisabledMark(bool on) {
    look_.style = on ? (look_.style | style::disabled_mark) : (look_.style & ~style::disabled_mark);
    Invalidate();
}

void CUGWndTitle::ShowSelection() {
    // In other views the colours set by whoever made the label stay untouched.
    if (module_ == nullptr || ViewKind() != VIEW_STRUCTURE)
        return;
    using vl::ui::SystemColour;
    const bool selected = module_->IsSelected();
    SetTextColour(vl::ui::system_colour(selected ? SystemColour::caption_text
                                                 : SystemColour::inactive_caption_text));
    SetBackColour(vl::ui::system_colour(selected ? SystemColour::active_caption
                                                 : SystemColour::inactive_caption));
}

void CUGWndTitle::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    if (module_ != nullptr && sender == static_cast<Notifier*>(module_)) {
        switch (code) {
            case NC_OBJECT_DYING:
                // Keeps the destructor from calling RemoveListener on a module that is gone.
                module_ = nullptr;
                return;
            case NC_SELECTION:
                ShowSelection();
                return;
            case NC_DISABLED_TOGGLED:
                // The argument is the address of a byte, not the flag itself; a null address
                // counts as not disabled.
                SetDisabledMark(argument != 0 && *reinterpret_cast<const uint8_t*>(argument) != 0);
                return;
            default:
                break;
        }
    }
    CMyTextLabel::OnNotify(sender, code, argument);
}

void CUGWndTitle::Open() {
    CMyTextLabel::Open();
    // Picks up a selection made before the label opened; later changes arrive as NC_SELECTION.
    ShowSelection();
}

vl::ui::Size CUGWndTitle::GetPreferredSize() {
    Size size = CMyTextLabel::GetPreferredSize();
    // The minimum applies before the icon room: a text 2 wide gives 6, or 22 with a mark or an
    // icon. Both together still add 16 only once.
    size.width = std::max(size.width, kMinimumWidth);
    if ((look_.style & style::disabled_mark) != 0 || icon_id_ != 0)
        size.width += kSmallIconWidth;
    return size;
}
