// The properties pages. CControlClient_properties lists a document object's settings in rows:
// the "Module" section (the title and the "Help..." button), then "Plugs", "Options" and, when
// anything can be automated, "Automation", each row with the parameter's name, its default
// widget, its unit and, for automatable parameters, its controller and NRPN assignments; the
// value widgets are in the Tab order row by row. The name, controller and NRPN cells show their
// parameter's property through a ParamMsgMap, an invisible child the page owns. The widgets come
// from a PropertyPageWidgets set (the editor gives the panel's own). CControlClient_vst1 is the
// parameter table of a hosted plug-in without an editor of its own. Both are built whole by their
// constructors and do not follow later changes of the parameter list.
#pragma once

#include "gui/panel/group.h"
#include "gui/structure/page_widgets.h"

class CDocOb;
class generic_parameter;

class CControlClient_properties : public CGroup {
public:
    enum Column {
        kNameColumn = 0,
        kValueColumn = 1,
        kUnitColumn = 2,
        kControllerColumn = 3,
        kNrpnColumn = 4
    };
    static constexpr vl::ui::ColourRef kHeaderColour = vl::ui::rgb(100, 100, 150);

    explicit CControlClient_properties(CDocOb& object,
                                       PropertyPageWidgets& widgets = PropertyPageWidgets::plain());

private:
    enum class Section { plugs, options, automation };
    static bool InSection(generic_parameter& parameter, Section section);
    void AddTitle(const char* title, int& row);
    void AddHeader(Section section, int& row);
    // The parameter's row when it gets one; tab is the next value widget's tab index.
    void AddParameterRow(generic_parameter& parameter, bool automation, int& row, int& tab);

    PropertyPageWidgets& widgets_;
};

class CControlClient_vst1 : public CGroup {
public:
    explicit CControlClient_vst1(CDocOb& plugin_module,
                                 PropertyPageWidgets& widgets = PropertyPageWidgets::plain());
};

// The view of a window on a single object: its properties page in a scroll decorator that asks
// for the page's size up to the largest panel, adopted by the paint object.
void add_properties_page(CDocOb& object, CVisualOb* paint_object,
                         PropertyPageWidgets& widgets = PropertyPageWidgets::plain());
