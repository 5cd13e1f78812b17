#include "gui/program_row/program_row_button.h"

#include "document/cug_with_patches.h"
#include "document/doc_ob.h"
#include "document/generic_parameter.h"
#include "gui/menus/choice_menu.h"
#include "gui/program_row/parameter_widget.h"
#include "gui/visual/wnd_ob.h"

namespace {

// The window menus of the row open on: the top of the tree, where the editor's menu choice
// arrives.
CWndOb* top_window(CVisualOb& from) {
    CWndOb* top = from.Window();
    for (CVisualOb* level = from.Parent(); level != nullptr; level = level->Parent())
        if (CWndOb* window = level->Window())
            top = window;
    return top;
}

// The menu bases are whole by the time CMyButton is built, so the mapper may point at them.
control_mapper_bmc* make_mapper(int kind, CDocOb& container, bitmap_control_target* control,
                                menu_widget_target* menus) {
    auto* mapper = new control_mapper_bmc_menu(kind, &container, menus, nullptr);
    mapper->set_bitmap_control(control);
    return mapper;
}

}  // namespace

ProgramRowButton::ProgramRowButton(std::string caption, int kind, CDocOb& container)
    : CMyButton(std::move(caption), {0, 0, 20, 15}, make_mapper(kind, container, this, this)),
      container_(container) {}

void ProgramRowButton::OpenMenuBelow(CMenu menu) {
    CWndOb* window = top_window(*this);
    if (window == nullptr || menu.empty())
        return;
    const Point at = MapPoint(window, {0, rect_.height()});
    contextObject = this;
    lastPoint = at;
    window->OpenMenu(std::move(menu), at);
}

void ProgramRowButton::ShowProgramMenu(generic_parameter* names) {
    if (names != nullptr)
        OpenMenuBelow(vl::gui::build_choice_menu(*names));
}

void ProgramRowButton::ShowBankMenu() {
    CMenu menu;
    menu.AppendMenu(CMD_LOAD_BANK, "Load Bank");
    menu.AppendMenu(CMD_SAVE_BANK, "Save Bank");
    menu.AppendMenu(CMD_LOAD_PROGRAM, "Load Inst");
    menu.AppendMenu(CMD_SAVE_PROGRAM, "Save Inst");
    OpenMenuBelow(std::move(menu));
}

void ProgramRowButton::OnCommand(int id, int x, int y) {
    if (id >= vl::gui::kFirstChoiceCommand && id <= vl::gui::kLastChoiceCommand) {
        if (generic_parameter* program = vl::gui::parameter_named(container_, "Program"))
            program->set_text(std::to_string(id - vl::gui::kFirstChoiceCommand));
        return;
    }
    if (id >= CMD_LOAD_BANK && id <= CMD_SAVE_PROGRAM) {
        container_.OnCommand(kPanelViewKind, id);
        return;
    }
    CMyButton::OnCommand(id, x, y);
}
