#include "gui/menus/insert_menus.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/module_info.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/module_type_lookup.h"

namespace vl::gui {

namespace {

struct InsertEntry {
    std::string name;
    std::string group;
    int index = 0;
};

bool sorts_after(const std::string& text, const std::string& name) {
    return strcasecmp(text.c_str(), name.c_str()) > 0;
}

bool equals_without_case(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The submenu for a group path, made where it is missing: an existing submenu is found by its
// exact text, a new one goes before the first submenu whose text sorts after it.
CMenu& submenu_for(CMenu& popup, const std::string& group) {
    CMenu* menu = &popup;
    size_t start = 0;
    while (start < group.size()) {
        const size_t end = std::min(group.find('\\', start), group.size());
        const std::string level = group.substr(start, end - start);
        start = end + 1;
        CMenu* found = nullptr;
        size_t position = menu->items().size();
        for (size_t i = 0; i < menu->items().size(); ++i) {
            const CMenu::Item& item = menu->items()[i];
            if (item.submenu == nullptr)
                continue;
            if (item.text == level) {
                found = item.submenu.get();
                break;
            }
            if (position == menu->items().size() && sorts_after(item.text, level))
                position = i;
        }
        menu = found != nullptr ? found : &menu->InsertSubMenu(position, level);
    }
    return *menu;
}

void insert_item(CMenu& menu, int id, const std::string& name) {
    size_t position = menu.items().size();
    for (size_t i = 0; i < menu.items().size(); ++i) {
        const CMenu::Item& item = menu.items()[i];
        if (item.submenu != nullptr || sorts_after(item.text, name)) {
            position = i;
            break;
        }
    }
    menu.InsertMenu(position, id, name);
}

}  // namespace

void BuildInsertMenus(CMenu& popup, int first_id, uint32_t view_mask,
                      const Module_Registry& registry) {
    std::vector<InsertEntry> entries;
    int next_index = 0;
    for (int position = 0; position < registry.TypeCount(); ++position) {
        const Module_Info* type = registry.TypeAtPosition(position);
        if (type == nullptr)
            continue;
        // The container's insert operation takes file n at the type count plus 1 plus n: the
        // files are numbered from there, one past the last type's id plus 1, so that the
        // entry chosen inserts the file it names.
        next_index = type->NumericId() + 2;
        const std::string group = type->GroupName();
        if ((type->Flags() & MI_HIDDEN) != 0 || group == "Debug" ||
            (type->Flags() & view_mask) == 0)
            continue;
        entries.push_back({type->Name(), group, type->NumericId()});
    }
    for (const std::string& listed : registry.FileList()) {
        const int index = next_index++;
        std::string path = listed;
        std::replace(path.begin(), path.end(), '_', ' ');
        const size_t slash = path.rfind('\\');
        std::string group = slash == std::string::npos ? "" : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // The name less its dot and extension (the three letters of "vl1" or "dll", or the
        // two of a library's "so").
        const size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
        if (dot != std::string::npos)
            name.resize(dot);
        const bool library =
            equals_without_case(extension, "dll") || equals_without_case(extension, "so");
        if (library && group.empty())
            group = "VST Plugins";
        if (group == "Controls" || (view_mask & MI_STRUCTURE_VIEW) != 0)
            entries.push_back({name, group, index});
    }
    if ((view_mask & MI_STRUCTURE_VIEW) != 0)
        popup.AppendMenu(
            first_id == kFirstInsertCommand + 1000 ? kPrefabCommandAlternative : kPrefabCommand,
            "Prefab...");
    for (InsertEntry& entry : entries) {
        // An entry never sits in a submenu named after itself.
        const std::string own = "\\" + entry.name;
        if (entry.group.size() > own.size() &&
            equals_without_case(entry.group.substr(entry.group.size() - own.size()), own))
            entry.group.resize(entry.group.size() - own.size());
        insert_item(submenu_for(popup, entry.group), first_id + entry.index, entry.name);
    }
}

void AddInsertMenu(CMenu& menu, CContainer& container, int view_kind) {
    const auto* registry = dynamic_cast<const Module_Registry*>(ModuleTypeLookup::installed());
    if (registry == nullptr || !container.IsEditable())
        return;
    CMenu& insert = menu.InsertSubMenu(menu.items().size(), "&Insert");
    BuildInsertMenus(insert, kFirstInsertCommand, uint32_t(view_kind), *registry);
}

}  // namespace vl::gui
