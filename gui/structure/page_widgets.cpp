/*
 * Makes the plain widgets for a page's cells, mostly labels whose text function reads the
 * parameter anew whenever the label is measured or painted. The widgets are allocated here and
 * handed to the caller, which places them in its grid. They hold references to the parameter or
 * module, so those must outlive them.
 */
#include "gui/structure/page_widgets.h"

#include <memory>

#include "document/control_mapper.h"
#include "document/generic_parameter.h"
#include "gui/structure/page_label.h"
#include "platform/text_number.h"

namespace {

// The assignment as a number, empty for none.
std::string assignment_text(int value) {
    // Zero is a valid assignment and shows as "0"; only negative values give an empty text.
    return value < 0 ? std::string() : vl::format_int(value);
}

}  // namespace

CVisualOb* PropertyPageWidgets::Label(const std::string& text, int32_t style,
                                      vl::ui::ColourRef colour) {
    // The lambda holds its own copy of the text, so the caller's string may go away.
    return new PageLabel([text] { return text; }, style, colour);
}

CVisualOb* PropertyPageWidgets::HelpButton(CDocOb& object) {
    // The help mapper, released over the button: the module's help topic.
    auto mapper = std::make_shared<control_mapper_bmc_menu>(control_mapper_bmc_menu::kHelp, &object,
                                                            nullptr, nullptr);
    // std::function needs a copyable callable, hence the shared pointer; the mapper lives as long
    // as the button's action. PageButton calls it on release, and the 0 passed on stands for that
    // release.
    return new PageButton("Help...", [mapper] { mapper->on_control_value(0.0f); });
}

CVisualOb* PropertyPageWidgets::ValueWidget(generic_parameter& parameter) {
    // May be null, so callers test the result before placing it.
    return parameter.create_default_control();
}

CVisualOb* PropertyPageWidgets::NameWidget(generic_parameter& parameter) {
    return new PageLabel([&parameter] { return parameter.get_name(); }, kTransparent, 0);
}

CVisualOb* PropertyPageWidgets::ControllerWidget(generic_parameter& parameter) {
    return new PageLabel([&parameter] { return assignment_text(parameter.midi_controller_id()); },
                         kTransparent, 0);
}

CVisualOb* PropertyPageWidgets::NrpnWidget(generic_parameter& parameter) {
    return new PageLabel([&parameter] { return assignment_text(parameter.midi_nrpn()); },
                         kTransparent, 0);
}

// Built at the first call and shared by all pages, which works because the set has no state of its
// own.
PropertyPageWidgets& PropertyPageWidgets::plain() {
    static PropertyPageWidgets widgets;
    return widgets;
}
