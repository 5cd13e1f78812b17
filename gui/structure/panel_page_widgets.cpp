/*
 * Makes page cells out of the panel's label, button and parameter widgets, for the grid of a page
 * to place and own.
 */
#include "gui/structure/panel_page_widgets.h"

#include "document/control_mapper.h"
#include "document/generic_parameter.h"
#include "gui/panel/param_msg_map.h"
#include "gui/panel/text_label.h"
#include "gui/widgets/my_button.h"

namespace {

// A placeholder the constructors need; the real rectangle comes when the grid lays out its items.
constexpr CVisualOb::Rect kUnplaced{0, 0, 2, 2};

}  // namespace

CVisualOb* PanelPageWidgets::Label(const std::string& text, int32_t style,
                                   vl::ui::ColourRef colour) {
    auto* label = new CMyTextLabel(text, kUnplaced, style == kTransparent);
    label->SetTextColour(colour);
    // Set by hand here, whereas PageLabel and PageButton set it in their constructors; the grid's
    // destructor goes by ownership when it deletes its children.
    label->SetFlags(VF_OWNED, true);
    return label;
}

CVisualOb* PanelPageWidgets::HelpButton(CDocOb& object) {
    // The mapper acts on the release: the module's help topic.
    auto* button = new CMyButton(
        "Help...", kUnplaced,
        new control_mapper_bmc_menu(control_mapper_bmc_menu::kHelp, &object, nullptr, nullptr));
    button->SetFlags(VF_OWNED, true);
    return button;
}

CVisualOb* PanelPageWidgets::NameWidget(ParamMsgMap& name) {
    // Goes through the inherited ValueWidget, as the next two do, so the kind of widget is decided
    // by what is passed in and not here.
    return ValueWidget(name);
}

CVisualOb* PanelPageWidgets::ControllerWidget(ParamMsgMap& controller) {
    return ValueWidget(controller);
}

CVisualOb* PanelPageWidgets::NrpnWidget(ParamMsgMap& nrpn) {
    return ValueWidget(nrpn);
}

PanelPageWidgets& PanelPageWidgets::instance() {
    static PanelPageWidgets widgets;
    return widgets;
}
