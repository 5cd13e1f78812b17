/*
 * Open builds the visual from its module: it starts listening, puts a group into the border, lets
 * the module fill it through AddPanelVisuals and sizes itself around the result. From then on
 * SetRect writes the rectangle back to the module and tells the plug labels, while notifications
 * from the module pass down to the labels and on to the border.
 */
#include "gui/panel/module_visual.h"

#include <algorithm>

#include "document/cug.h"
#include "document/generic_parameter.h"
#include "document/notification_codes.h"
#include "document/view_kinds.h"
#include "gui/displays/owner_drawn_displays.h"
#include "gui/panel/group.h"
#include "gui/panel/plug_label.h"
#include "platform/ui/system_colours.h"

Ctl_Wnd::Ctl_Wnd(CUG& module, int view) : module_(&module) {
    SetFlags(VF_UNLINK_ON_DESTROY | VF_OWNED | VF_DRAGGABLE | VF_SELECTABLE | VF_TOOLTIP |
                 VF_HIT_CHILDREN_WHEN_LOCKED,
             true);
    if (view == VIEW_STRUCTURE)
        SetFlags(VF_FILL_BACKGROUND, true);
}

Ctl_Wnd::~Ctl_Wnd() {
    Close();
}

CGroup* Ctl_Wnd::InnerGroup() const {
    // Null before Open has set the group, and for a child of another class, so callers have to
    // test it.
    return dynamic_cast<CGroup*>(Child());
}

CDocOb* Ctl_Wnd::DocumentObject() {
    return module_;
}

// The child is given up to this call: without an inner group it is deleted, and the caller must
// not touch it again. RowCount is one past the highest row used, so children stack downwards in
// column 0.
void Ctl_Wnd::AddChild(CVisualOb* child, bool) {
    if (CGroup* group = InnerGroup())
        group->AddItem(child, group->RowCount(), 0);
    else
        delete child;
}

void Ctl_Wnd::NotifyPlugLabels(int32_t code) {
    CGroup* group = InnerGroup();
    if (group == nullptr)
        return;
    // Walks a copy of the list, so a label that changes the children while handling the code does
    // not upset the loop.
    for (CVisualOb* item : ChildList(*group->Children()))
        if (auto* label = dynamic_cast<CPlugWnd*>(item))
            label->OnNotify(module_, code, 0);
}

void Ctl_Wnd::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    if (code == NC_TITLE)
        return;
    if (code == NC_OBJECT_DYING && sender == static_cast<Notifier*>(module_)) {
        module_ = nullptr;
        return;
    }
    // There is no return here: the labels hear of the selection first, then the border handles the
    // same code.
    if (code == NC_SELECTION)
        NotifyPlugLabels(CPlugWnd::kModuleSelectionChanged);
    CBorder::OnNotify(sender, code, argument);
}

void Ctl_Wnd::Open() {
    if (module_ == nullptr || HasFlags(VF_OPEN))
        return;
    module_->AddListener(this);
    auto* group = new CGroup();
    group->SetSpacing(0, 0);
    group->SetFlags(VF_TOOLTIP_FROM_PARENT | VF_OWNED, true);
    // The group has to be in place before the module adds its visuals, since AddChild deletes
    // whatever arrives without one.
    SetChild(group);
    module_->AddPanelVisuals(this);
    // A module that paints its own display shows it below its items; some also become resizable.
    vl::gui::AddOwnerDrawnDisplay(*module_, this);
    const DocRect stored = module_->GetRect(ViewKind());
    // Measured only now, because the items just added count towards it and a size grip raises the
    // margin from 1 to 3. With a grip, a stored width of 100 against a preferred 80 stays 100;
    // without one it becomes 80.
    Size size = GetPreferredSize();
    if (HasFlags(VF_SIZE_GRIP)) {
        size.width = std::max(size.width, stored.width());
        size.height = std::max(size.height, stored.height());
    }
    SetRect({stored.left, stored.top, stored.left + size.width, stored.top + size.height});
    CPaintObject::Open();
}

void Ctl_Wnd::SetRect(const Rect& rect) {
    CBorder::SetRect(rect);
    // Stores rect_ and not the argument, as CBorder may have enlarged the request to fit the
    // group.
    if (module_ != nullptr)
        module_->SetRect(ViewKind(), {rect_.left, rect_.top, rect_.right, rect_.bottom});
    // Wires attached to the plug labels follow.
    NotifyPlugLabels(CPlugWnd::kPositionChanged);
}

void Ctl_Wnd::Paint(DC& dc) {
    // The fill comes before the border's painting, or it would cover the frame.
    if (HasFlags(VF_FILL_BACKGROUND))
        dc.fill_solid_rect(GetBounds(), vl::ui::system_colour(vl::ui::SystemColour::button_face));
    CBorder::Paint(dc);
}

void Ctl_Wnd::HandleKeyDown(int key, int repeat, int flags) {
    Point nudge{0, 0};
    switch (key) {
        case kKeyLeft:
            nudge = {-1, 0};
            break;
        case kKeyUp:
            nudge = {0, -1};
            break;
        case kKeyRight:
            nudge = {1, 0};
            break;
        case kKeyDown:
            nudge = {0, 1};
            break;
        default:
            break;
    }
    // A nudge moves by exactly one pixel: the grid the drags snap to does not apply.
    if ((nudge.x != 0 || nudge.y != 0) && Parent() != nullptr && IsEditable())
        if (CVisualOb::ChildList* siblings = Parent()->Children())
            for (CVisualOb* sibling : CVisualOb::ChildList(*siblings))
                if (sibling->IsSelected())
                    sibling->OffsetBy(nudge);
    // The key goes on to the border even after a nudge.
    CBorder::HandleKeyDown(key, repeat, flags);
}

std::string Ctl_Wnd::GetTooltipText() {
    // A panel control is its own parameter: its description is the hint.
    auto* control = dynamic_cast<generic_parameter*>(module_);
    if (control == nullptr)
        return {};
    const std::string hint = control->description();
    // A description "Cutoff" with the value text "0.5" gives "Cutoff : 0.5"; an empty description
    // gives just "0.5".
    return hint.empty() ? control->get_text() : hint + " : " + control->get_text();
}
