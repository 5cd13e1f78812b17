// The panel rectangle a layout object's visual keeps in step with: read from the document object
// for the panel view, given back to it when the visual moves or is sized.
#pragma once

#include "document/doc_ob.h"
#include "document/view_kinds.h"
#include "platform/ui/geometry.h"

namespace vl::gui {

inline ui::Rect panel_rect_of(CDocOb& object) {
    const DocRect r = object.GetRect(VIEW_PANEL);
    return {r.left, r.top, r.right, r.bottom};
}

inline void store_panel_rect(CDocOb& object, const ui::Rect& rect) {
    object.SetRect(VIEW_PANEL, DocRect{rect.left, rect.top, rect.right, rect.bottom});
}

}  // namespace vl::gui
