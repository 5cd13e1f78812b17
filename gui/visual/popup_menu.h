// CMenu: the items of a popup menu as the tree builds them (context menus, choice menus). It is
// shown as an overlay of the editor's own window and its chosen item comes back as a command,
// never through a nested loop inside a host call. An item may open a submenu instead of carrying
// a command (the insert menus' groups).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class CMenu {
public:
    struct Item {
        int id;
        std::string text;
        bool checked = false;
        // Set for an item that opens a submenu (its id is 0 then).
        std::shared_ptr<CMenu> submenu = nullptr;
    };

    void AppendMenu(int id, std::string text, bool checked = false) {
        items_.push_back({id, std::move(text), checked, nullptr});
    }
    // At a position (the end past the last item).
    void InsertMenu(size_t position, int id, std::string text) {
        items_.insert(items_.begin() + long(std::min(position, items_.size())),
                      {id, std::move(text), false, nullptr});
    }
    // A new empty submenu under that text at a position; the menu owns it.
    CMenu& InsertSubMenu(size_t position, std::string text) {
        auto submenu = std::make_shared<CMenu>();
        items_.insert(items_.begin() + long(std::min(position, items_.size())),
                      {0, std::move(text), false, submenu});
        return *submenu;
    }
    const std::vector<Item>& items() const { return items_; }
    std::vector<Item>& items() { return items_; }
    bool empty() const { return items_.empty(); }
    // Searched through the submenus too.
    bool has_item(int id) const {
        for (const Item& item : items_)
            if (item.submenu != nullptr ? item.submenu->has_item(id) : item.id == id)
                return true;
        return false;
    }

private:
    std::vector<Item> items_;
};
