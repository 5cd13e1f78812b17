/*
 * Makes the concrete widgets and returns them as plain CVisualOb pointers, so callers need not
 * know the widget classes. The Create methods allocate with new and leave the object to the
 * caller, who can pass it to AdoptItem to be given to a parent or deleted. Controls that follow a
 * parameter are configured first and tied to it by Watch last.
 */
#include "gui/panel/panel_visuals.h"

#include "engine/plug_types.h"
#include "gui/controls/bitmap_control.h"
#include "gui/panel/module_title.h"
#include "gui/panel/module_visual.h"
#include "gui/panel/plug_label.h"
#include "gui/panel/text_label.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_slider_ctrl.h"

CVisualOb* PanelVisuals::CreateModuleVisual(CUG& module, int view) {
    return new Ctl_Wnd(module, view);
}

int PanelVisuals::ViewKindOf(CVisualOb* visual) {
    // No visual counts as the panel view, matching how CreateTitleLabel treats a missing parent.
    return visual != nullptr ? visual->ViewKind() : kPanelViewKind;
}

CVisualOb* PanelVisuals::CreatePlugLabel(CPlug2& plug) {
    return new CPlugWnd(plug);
}

void PanelVisuals::AdoptItem(CVisualOb* parent, CVisualOb* item) {
    // The item is given up either way: with no parent to take it, it would leak if it were not
    // deleted here.
    if (parent != nullptr)
        parent->AdoptChild(item, false);
    else
        delete item;
}

CVisualOb* PanelVisuals::CreateTitleLabel(CUG& module, CVisualOb* parent, bool title_shown) {
    const bool panel = parent == nullptr || parent->ViewKind() == kPanelViewKind;
    // A hidden title still yields an item, so the module keeps a blank row in its place. This is a
    // plain label that is not tied to the module, so later title changes do not show in it.
    if (panel && !title_shown)
        return new CMyTextLabel("   ", {0, 0, 2, 2}, true);
    auto* title = new CUGWndTitle(module);
    if (panel) {
        // Only the panel title is made transparent: in the structure view CUGWndTitle shows the
        // selection through its background colour.
        title->SetTransparent(true);
        title->SetCentred(true);
    } else {
        title->SetFontCategory("module_title");
    }
    return title;
}

CVisualOb* PanelVisuals::CreateBitmapControl(const std::string& image,
                                             std::unique_ptr<control_mapper_bmc> mapper,
                                             bool latching, uint32_t extra_flags) {
    // The mapper is moved on into the control; the caller gave it up when making the call.
    auto* control = new CMyBmpCtrl(image, std::move(mapper));
    control->SetLatching(latching);
    control->SetFlags(extra_flags, true);
    return control;
}

CVisualOb* PanelVisuals::CreateTextLabel(generic_parameter* watched, bool transparent,
                                         uint32_t background_colour) {
    auto* label = new CMyTextLabel("", {0, 0, 2, 2}, transparent);
    label->SetBackColour(background_colour);
    // The pointer is passed on unchecked, null included, whereas the methods below take a
    // reference and so expect an existing parameter.
    label->Watch(watched);
    return label;
}

CVisualOb* PanelVisuals::CreatePlatformSlider(generic_parameter& parameter) {
    auto* slider = new CMySliderCtrl();
    slider->Watch(&parameter);
    return slider;
}

CVisualOb* PanelVisuals::CreatePushButton(generic_parameter& parameter) {
    // The 2 x 2 rectangle is only a starting value; a CGroup that holds the button sizes it when
    // it lays out its items.
    auto* button = new CMyButton("", {0, 0, 2, 2}, nullptr);
    button->Watch(&parameter);
    return button;
}

CVisualOb* PanelVisuals::CreateNumericReadout(generic_parameter& parameter, int width_chars) {
    // The readout is made for doubles whatever parameter it is given, and its width is counted in
    // characters, not pixels.
    auto* readout = new CMyEdit(DT_DOUBLE);
    readout->SetWidthInChars(width_chars);
    readout->Watch(&parameter);
    return readout;
}
