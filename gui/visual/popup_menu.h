// CMenu: the items of a popup menu as the tree builds them (context menus, choice menus). It is
// shown as an overlay of the editor's own window and its chosen item comes back as a command,
// never through a nested loop inside a host call.
#pragma once

#include <string>
#include <vector>

class CMenu {
public:
    struct Item {
        int id;
        std::string text;
        bool checked = false;
    };

    void AppendMenu(int id, std::string text, bool checked = false) {
        items_.push_back({id, std::move(text), checked});
    }
    const std::vector<Item>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    bool has_item(int id) const {
        for (const Item& item : items_)
            if (item.id == id)
                return true;
        return false;
    }

private:
    std::vector<Item> items_;
};
