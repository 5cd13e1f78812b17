/*
 * Binds a text label to a plug in both directions. From the plug the label takes its text, colour
 * and alignment when it opens; back to the plug go the position of its connection point and
 * selection changes meant for the wires. The plug pointer is cleared when the plug dies, and the
 * label then lives on without it.
 */
#include "gui/panel/plug_label.h"

#include "document/notification_codes.h"
#include "document/plug2.h"
#include "engine/plug_types.h"
#include "gui/visual/panel_root.h"

namespace style = vl::gui::label_style;

CPlugWnd::CPlugWnd(CPlug2& plug)
    : CMyTextLabel(plug.get_name(), {0, 0, 2, 2}, false), plug_(&plug) {
    plug_->AddListener(this);
    SetFontCategory("plug");
    SetFlags(VF_OWNED | VF_MENU_FROM_PARENT | VF_TOOLTIP, true);
    SetFlags(VF_HIT_CHILDREN, false);
}

CPlugWnd::~CPlugWnd() {
    // Closed here, while this class's overrides are still in force; in the base destructor they no
    // longer would be.
    Close();
    if (plug_ != nullptr)
        plug_->RemoveListener(this);
}

vl::ui::Point CPlugWnd::ConnectionPoint() {
    const bool output = plug_ != nullptr && plug_->Direction() == DR_OUT;
    // A label 40 wide and 15 high gives {41, 7} for an output and {-1, 7} otherwise, also when the
    // plug is gone.
    return {output ? rect_.width() + 1 : -1, rect_.height() / 2};
}

void CPlugWnd::UpdatePlugPosition() {
    if (plug_ == nullptr)
        return;
    // The climb ends at the nearest enclosing view, or at the topmost object when there is none.
    CVisualOb* root = this;
    while (root->Parent() != nullptr && dynamic_cast<CMyView*>(root) == nullptr)
        root = root->Parent();
    const Point p = MapPoint(root, ConnectionPoint());
    plug_->SetPosition(p.x, p.y);
}

void CPlugWnd::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    if (plug_ != nullptr && sender == static_cast<Notifier*>(plug_) && code == NC_OBJECT_DYING) {
        plug_ = nullptr;
        return;
    }
    switch (code) {
        case NC_HIGHLIGHT:
            SetTextColour(static_cast<vl::ui::ColourRef>(argument));
            return;
        case kPositionChanged:
            UpdatePlugPosition();
            return;
        case kModuleSelectionChanged:
            if (plug_ != nullptr)
                plug_->NotifyWires(NC_SELECTION, 0);
            return;
        default:
            break;
    }
    CMyTextLabel::OnNotify(sender, code, argument);
}

void CPlugWnd::Open() {
    if (plug_ != nullptr) {
        if (plug_->Direction() == DR_OUT)
            look_.style |= style::right_aligned;
        look_.style |= style::transparent;
        // Set before the base class opens, because that gives a text still white its font
        // category's colour.
        look_.text_colour = CPlug2::Colour(plug_->Datatype(), false);
        look_.text = plug_->get_name();
    }
    CMyTextLabel::Open();
}

void CPlugWnd::HandleLButtonDown(int flags, int x, int y) {
    // Read before the base class handles the press, so nothing that handler changes can alter the
    // decision.
    const bool editable = IsEditable();
    CMyTextLabel::HandleLButtonDown(flags, x, y);
    if (!editable || plug_ == nullptr)
        return;
    for (CVisualOb* up = Parent(); up != nullptr; up = up->Parent())
        if (auto* view = dynamic_cast<CMyView*>(up)) {
            view->StartWireDrag(this);
            return;
        }
}

std::string CPlugWnd::GetTooltipText() {
    if (plug_ == nullptr)
        return {};
    const std::string text = plug_->description();
    // "Audio input. Mono" gives "Audio input", while a text without a dot is shown whole.
    const size_t dot = text.find('.');
    return dot != std::string::npos && dot > 0 ? text.substr(0, dot) : text;
}
