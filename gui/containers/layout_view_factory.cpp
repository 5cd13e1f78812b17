/*
 * Chooses and builds visuals by the run-time type of a document object, and binds the widgets that
 * go inside free-control frames. Wires are settled here and other objects go on to
 * create_layout_visual. The widget maker is not called from that path: InstallHooks hands it to
 * control_frame as a static hook, so it must be installed before frames can obtain widgets through
 * it.
 */
#include "gui/containers/layout_view_factory.h"

#include "document/control_ob.h"
#include "document/line2.h"
#include "document/tab_box.h"
#include "document/view_kinds.h"
#include "gui/containers/bmp_ctrl_tinted.h"
#include "gui/containers/control_frame.h"
#include "gui/containers/layout_visuals.h"
#include "gui/containers/tab_box_wnd.h"
#include "gui/sequencer/ctl_step_seq.h"
#include "gui/structure/line_wnd.h"
#include "gui/structure/panel_page_widgets.h"
#include "gui/structure/properties_page.h"
#include "gui/widgets/my_button.h"

void LayoutViewFactory::AddPropertiesPage(CDocOb& object, CVisualOb* paint_object) {
    add_properties_page(object, paint_object, PanelPageWidgets::instance());
}

CVisualOb* LayoutViewFactory::CreateLayoutVisual(CDocOb& object, int view) {
    // A wire is answered here in either case: outside the structure view it gets null and is not
    // offered to create_layout_visual.
    if (auto* wire = dynamic_cast<CLine2*>(&object))
        return view == VIEW_STRUCTURE ? new CLineWnd(wire) : nullptr;
    return create_layout_visual(object, view);
}

CVisualOb* LayoutViewFactory::CreateSequencerPanel(CDocOb& sequencer, int kind) {
    return new ctl_step_seq(sequencer, kind);
}

namespace {

// A free control's push button, owning the mappers its bindings go through.
class FreeControlButton : public CMyButton {
public:
    FreeControlButton() : CMyButton("", {0, 0, 2, 2}, nullptr) {}
    std::vector<std::unique_ptr<control_mapper_base>>& Mappers() { return mappers_; }

private:
    // Destroyed before the CMyButton base, so the mappers go while the button part still exists.
    std::vector<std::unique_ptr<control_mapper_base>> mappers_;
};

// Widget needs SetFlags and Mappers(). The mappers are kept by the widget, not by the control, so
// the bindings' helpers live with the widget they serve.
template <typename Widget>
CVisualOb* bound(Widget* widget, control_ob& control) {
    widget->SetFlags(VF_OWNED, true);
    control.BindWidget(*widget, widget->Mappers());
    return widget;
}

}  // namespace

CVisualOb* LayoutViewFactory::MakeFreeControlWidget(control_ob& control) {
    switch (control.object_type()) {
        case control_ob::kBitmap:
            return bound(new CMyBmpCtrl2(), control);
        case control_ob::kButton:
            return bound(new FreeControlButton(), control);
        case control_ob::kTintedBitmap:
            return bound(new CMyBmpCtrlTinted(), control);
        default:
            return nullptr;
    }
}

void LayoutViewFactory::InstallHooks(bool installed) {
    if (installed)
        CTabBoxWnd::InstallTabTextMeasure();
    else
        CTabBox::SetTextMeasure(nullptr);
    // Removal stores an empty function, so a later user of the hook must test it before calling.
    control_frame::SetWidgetFactory(installed ? &LayoutViewFactory::MakeFreeControlWidget
                                              : control_frame::WidgetFactory());
}
