#include "gui/program_row/parameter_widget.h"

#include <memory>

#include "document/doc_ob.h"
#include "document/generic_parameter.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"

namespace vl::gui {

namespace {
constexpr int kListWidthInChars = 5;
}  // namespace

generic_parameter* parameter_named(CDocOb& object, std::string_view name) {
    std::unique_ptr<GenericIterator<generic_parameter>> it = object.CreateParameterIterator();
    if (!it)
        return nullptr;
    for (it->first(); !it->is_done(); it->next())
        if (generic_parameter* parameter = it->current(); parameter->get_name() == name)
            return parameter;
    return nullptr;
}

CVisualOb* parameter_widget(generic_parameter& parameter) {
    if (CVisualOb* made = parameter.create_default_control())
        return made;
    if (parameter.datatype() != DT_TEXT && !parameter.choice_list().empty()) {
        auto* list = new CMyCombobox({0, 0, 40, 20});
        // Three digits or a short name beside the arrow.
        list->SetWidthInChars(kListWidthInChars);
        list->Watch(&parameter);
        return list;
    }
    auto* edit = new CMyEdit(parameter.datatype());
    edit->Watch(&parameter);
    return edit;
}

}  // namespace vl::gui
