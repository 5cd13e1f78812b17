/*
 * Maps a layout object to its panel visual by trying dynamic casts in turn, the first match
 * winning. A control group is built from the inside out: member visuals go into a control_group,
 * which then becomes the single child of a control_frame.
 */
#include "gui/containers/layout_visuals.h"

#include "document/control_ob.h"
#include "document/panel_box2.h"
#include "document/portal.h"
#include "document/tab_box.h"
#include "document/view_kinds.h"
#include "gui/containers/control_frame.h"
#include "gui/containers/control_group.h"
#include "gui/containers/panel_box_wnd.h"
#include "gui/containers/portal_wnd.h"
#include "gui/containers/tab_box_wnd.h"

CVisualOb* create_layout_visual(CDocOb& object, int view) {
    if (view != VIEW_PANEL)
        return nullptr;
    if (auto* group = dynamic_cast<CPanelBox2*>(&object))
        return new CPanelBoxWnd(group);
    if (auto* portal = dynamic_cast<CPortal*>(&object))
        return new CPortalWnd(portal);
    if (auto* tab_box = dynamic_cast<CTabBox*>(&object)) {
        // A tab box read from a file has its tab list only: the tabs are measured now, in the
        // skin its panel shows.
        tab_box->UpdateTabs();
        return new CTabBoxWnd(tab_box);
    }
    // Must be tested before control_ob: a group is passed to control_frame as a control_ob as
    // well, so the later test would match it and give a frame without its members.
    if (auto* members = dynamic_cast<control_group_ob*>(&object)) {
        auto* group = new control_group(members);
        for (const auto& member : members->members())
            if (CVisualOb* visual = member->CreateVisual(view))
                group->AdoptChild(visual, false);
        auto* frame = new control_frame(members);
        frame->AdoptChild(group, true);
        return frame;
    }
    if (auto* control = dynamic_cast<control_ob*>(&object))
        return new control_frame(control);
    return nullptr;
}
