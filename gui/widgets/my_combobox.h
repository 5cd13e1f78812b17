// CMyCombobox: a drop-down list whose entries are the bound parameter's choice list. The closed
// box shows the chosen entry; its list opens below it, 100 pixels tall at most, over everything
// else in the editor. Choosing an entry, by mouse or keys, writes the entry's value as text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/widgets/item_list_view.h"
#include "gui/widgets/widget_window.h"

class CMyCombobox : public WidgetWindow {
public:
    struct Entry {
        std::string name;
        int value = 0;
    };

    // How far the open list hangs below the box.
    static constexpr int kListHeight = 100;

    explicit CMyCombobox(const Rect& rect);
    ~CMyCombobox() override;

    void SetWidthInChars(int count) { width_in_chars_ = count; }
    int WidthInChars() const { return width_in_chars_; }
    const std::vector<Entry>& Entries() const { return entries_; }
    // -1 when the list is empty.
    int SelectedIndex() const { return selected_; }
    bool IsDroppedDown() const { return drop_list_ != nullptr; }
    // The open list's rectangle in the client coordinates of the editor's top window.
    Rect DropListRect();

    void Open() override;
    void Close() override;
    void SetRect(const Rect& rect) override;
    Size GetPreferredSize() override;
    std::string GetTooltipText() override;
    void OnValueChanged() override;
    void OnListChanged() override;

    void PaintWidget(DC& dc, const Rect& client) override;
    void OnWidgetMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;
    void OnWidgetKey(vl::gui::KeyMessage message, int key, int repeat, int flags) override;
    void OnWidgetFocusLost() override { CloseList(); }

    void OpenList();
    void CloseList();
    // What the user's choice does: the entry selected and its value written.
    void Choose(int index);

private:
    class DropList;

    void Fill();
    void SelectValue(int value);

    int width_in_chars_ = 3;
    std::vector<Entry> entries_;
    int selected_ = -1;
    std::unique_ptr<DropList> drop_list_;
};
