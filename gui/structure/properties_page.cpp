/*
 * Builds two kinds of parameter page on PageGrid, each filled once in its constructor. The
 * constructor walks the module's parameters, chooses those that belong, adds a row of widgets for
 * each and finally calls SetRect to lay them out. The running row and tab numbers are passed by
 * reference through the helpers, so rows and tab order continue from one section to the next.
 * Parameters added to the module later do not appear on an existing page.
 */
#include "gui/structure/properties_page.h"

#include <memory>
#include <string>

#include "document/doc_ob.h"
#include "document/generic_parameter.h"
#include "document/plug2.h"
#include "engine/plug_types.h"
#include "gui/containers/scroll_decorator.h"
#include "gui/text_label_look.h"

namespace {

// Keeps a plug out of the Plugs section only; the tests for Options and Automation do not look at
// it.
constexpr uint32_t kHiddenPin = 0x100;

// Matches the exact names, case included; both pages use it.
bool left_out(generic_parameter& parameter) {
    const std::string name = parameter.get_name();
    return name == "Program" || name == "Program Name";
}

// Each call makes its own iterator, so several passes over one module are independent. A module
// without an iterator has no parameters to visit, and null entries are skipped.
template <class Visit>
void for_each_parameter(CDocOb& object, Visit visit) {
    std::unique_ptr<GenericIterator<generic_parameter>> it = object.CreateParameterIterator();
    if (it == nullptr)
        return;
    for (it->first(); !it->is_done(); it->next())
        if (generic_parameter* parameter = it->current())
            visit(*parameter);
}

}  // namespace

// The widget set is kept by reference and must outlive the page.
CControlClient_properties::CControlClient_properties(CDocOb& object, PropertyPageWidgets& widgets)
    : widgets_(widgets) {
    SetRowLines(true);
    SetFlags(VF_OWNED, true);
    int row = 0;
    int tab = 0;
    // Takes row 0 without advancing row, so the button shares the line with the "Module" title.
    AddItem(widgets_.HelpButton(object), 0, 2);

    AddTitle("Module", row);
    if (generic_parameter* title = object.FindParameter("Title")) {
        // A title parameter without a control adds no row.
        if (CVisualOb* widget = title->create_default_control()) {
            widget->SetTabIndex(tab++);
            AddItem(widget, row, kValueColumn);
            AddItem(widgets_.NameWidget(*title), row, kNameColumn);
            ++row;
        }
    }

    // A first pass finds out whether Automation would have any rows, so that its title and header
    // are not added for nothing. It applies left_out as the rows do: a module where just "Program"
    // can be automated gets no such section. Plugs and Options are titled even when empty.
    bool automatable = false;
    for_each_parameter(object, [&](generic_parameter& p) {
        automatable = automatable || (p.can_be_automated() && !left_out(p));
    });
    for (Section section : {Section::plugs, Section::options, Section::automation}) {
        if (section == Section::automation && !automatable)
            continue;
        AddTitle(section == Section::plugs     ? "Plugs"
                 : section == Section::options ? "Options"
                                               : "Automation",
                 row);
        AddHeader(section, row);
        // A parameter may pass for two sections, such as an automatable plug of direction
        // DR_PARAMETER under Options and Automation; each row then has a control of its own.
        for_each_parameter(object, [&](generic_parameter& p) {
            if (!left_out(p) && InSection(p, section))
                AddParameterRow(p, section == Section::automation, row, tab);
        });
    }
    // An empty rectangle makes the grid grow to what its items need, so this must come after the
    // last AddItem.
    SetRect({0, 0, 0, 0});
}

// Plugs are divided by direction: DR_PARAMETER goes to Options, the others to Plugs if they are
// visible and either exposed or editable. A parameter that is no plug goes to Options unless it
// can be automated. Automation is tested separately and may overlap with both.
bool CControlClient_properties::InSection(generic_parameter& parameter, Section section) {
    auto* plug = dynamic_cast<CPlug2*>(&parameter);
    switch (section) {
        case Section::plugs:
            return plug != nullptr && !plug->PinHasFlag(kHiddenPin) &&
                   (plug->is_exposed() || plug->is_editable()) && plug->Direction() != DR_PARAMETER;
        case Section::options:
            // The title already has its row under "Module".
            if (parameter.get_name() == "Title")
                return false;
            if (plug != nullptr)
                return plug->Direction() == DR_PARAMETER;
            return !parameter.can_be_automated();
        case Section::automation:
            return parameter.can_be_automated();
    }
    return false;
}

void CControlClient_properties::AddTitle(const char* title, int& row) {
    AddItem(widgets_.Label(title, PropertyPageWidgets::kOpaque, vl::gui::kUnchosenLabelColour), row,
            kNameColumn);
    ++row;
}

void CControlClient_properties::AddHeader(Section section, int& row) {
    // Captures the value of row, so all headings land on the same line and the increment comes
    // after the last one.
    auto header = [this, row](const char* text, int column) {
        AddItem(widgets_.Label(text, PropertyPageWidgets::kTransparent, kHeaderColour), row,
                column);
    };
    header("Label", kNameColumn);
    header("Default", kValueColumn);
    if (section == Section::automation) {
        header("Ctrlr", kControllerColumn);
        header("RPN", kNrpnColumn);
    } else {
        header("Units", kUnitColumn);
    }
    ++row;
}

void CControlClient_properties::AddParameterRow(generic_parameter& parameter, bool automation,
                                                int& row, int& tab) {
    CVisualOb* widget = parameter.create_default_control();
    // A parameter with neither a control nor exposure takes no row at all; an exposed one without
    // a control still gets a row with its name.
    if (widget == nullptr && !parameter.is_exposed())
        return;
    if (widget != nullptr) {
        // Only value controls use up a tab number, so tabbing moves down the value column.
        widget->SetTabIndex(tab++);
        AddItem(widget, row, kValueColumn);
        if (!automation)
            AddItem(widgets_.Label(parameter.unit_label(), PropertyPageWidgets::kTransparent, 0),
                    row, kUnitColumn);
        // Depends on the parameter and not on the section, so an automatable parameter gets these
        // two cells under Plugs and Options as well.
        if (parameter.can_be_automated()) {
            AddItem(widgets_.ControllerWidget(parameter), row, kControllerColumn);
            AddItem(widgets_.NrpnWidget(parameter), row, kNrpnColumn);
        }
    }
    AddItem(widgets_.NameWidget(parameter), row, kNameColumn);
    ++row;
}

// Lists only what is stored per program, in three fixed columns with the headings in row 0. The
// widget set is used during construction alone and is not kept.
CControlClient_vst1::CControlClient_vst1(CDocOb& plugin_module, PropertyPageWidgets& widgets) {
    SetRowLines(true);
    SetFlags(VF_OWNED, true);
    AddItem(widgets.Label("Name", PropertyPageWidgets::kTransparent, 0), 0, 0);
    AddItem(widgets.Label("Value", PropertyPageWidgets::kTransparent, 0), 0, 1);
    AddItem(widgets.Label("Units", PropertyPageWidgets::kTransparent, 0), 0, 2);
    int row = 1;
    int tab = 0;
    for_each_parameter(plugin_module, [&](generic_parameter& p) {
        if (!p.is_per_program() || left_out(p))
            return;
        // Asks the widget set for the control, where the other page asks the parameter directly.
        CVisualOb* widget = widgets.ValueWidget(p);
        if (widget == nullptr && !p.is_exposed())
            return;
        if (widget != nullptr) {
            widget->SetTabIndex(tab++);
            AddItem(widget, row, 1);
            AddItem(widgets.Label(p.unit_label(), PropertyPageWidgets::kTransparent, 0), row, 2);
        }
        AddItem(widgets.NameWidget(p), row, 0);
        // Reached only when something was placed, so skipped parameters leave no gaps.
        ++row;
    });
    SetRect({0, 0, 0, 0});
}

// Without a paint object nothing is created. The page takes the size its items need whatever room
// paint_object has, hence the scroll decorator between the two.
void add_properties_page(CDocOb& object, CVisualOb* paint_object) {
    if (paint_object == nullptr)
        return;
    auto* decorator = new ScrollDecorator();
    decorator->SetScrollMode(ScrollDecorator::kModeLimited);
    decorator->AdoptChild(new CControlClient_properties(object), true);
    paint_object->AdoptChild(decorator, false);
}
