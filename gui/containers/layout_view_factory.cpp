#include "gui/containers/layout_view_factory.h"

#include "document/control_ob.h"
#include "document/line2.h"
#include "document/tab_box.h"
#include "document/view_kinds.h"
#include "gui/containers/bmp_ctrl_tinted.h"
#include "gui/containers/control_frame.h"
#include "gui/containers/layout_visuals.h"
#include "gui/containers/tab_box_wnd.h"
#include "gui/structure/line_wnd.h"
#include "gui/structure/properties_page.h"

void LayoutViewFactory::AddPropertiesPage(CDocOb& object, CVisualOb* paint_object) {
    add_properties_page(object, paint_object);
}

CVisualOb* LayoutViewFactory::CreateLayoutVisual(CDocOb& object, int view) {
    if (auto* wire = dynamic_cast<CLine2*>(&object))
        return view == VIEW_STRUCTURE ? new CLineWnd(wire) : nullptr;
    return create_layout_visual(object, view);
}

CVisualOb* LayoutViewFactory::MakeFreeControlWidget(control_ob& control) {
    CMyBmpCtrl2* widget = nullptr;
    switch (control.object_type()) {
        case control_ob::kBitmap:
            widget = new CMyBmpCtrl2();
            break;
        case control_ob::kTintedBitmap:
            widget = new CMyBmpCtrlTinted();
            break;
        default:
            return nullptr;
    }
    widget->SetFlags(VF_OWNED, true);
    control.BindWidget(*widget, widget->Mappers());
    return widget;
}

void LayoutViewFactory::Install(LayoutViewFactory* factory) {
    DocumentViewFactory::install(factory);
    if (factory != nullptr)
        CTabBoxWnd::InstallTabTextMeasure();
    else
        CTabBox::SetTextMeasure(nullptr);
    control_frame::SetWidgetFactory(factory != nullptr ? &LayoutViewFactory::MakeFreeControlWidget
                                                       : control_frame::WidgetFactory());
}
