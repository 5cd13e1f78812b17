/*
 * Keeps a copy of the parameter's choices in entries_ and the index of the shown one in selected_.
 * A change of the parameter comes in through OnValueChanged and SelectValue, which move only the
 * selection; a choice by the user goes out through Choose, which also writes the parameter. While
 * the list is open it has a highlight of its own, and that reaches selected_ and the parameter
 * only when an entry is confirmed. The list is closed before the entries are rebuilt or the box
 * moves.
 */
#include "gui/widgets/my_combobox.h"

#include <algorithm>
#include <cctype>

#include "document/generic_parameter.h"
#include "document/it_enum_list.h"
#include "gui/visual/headless_display.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"
#include "platform/text_number.h"
#include "platform/ui/system_metrics.h"

namespace look = vl::gui::widget_look;
namespace keys = vl::gui::keys;

namespace {

vl::gui::VirtualWindow* top_window_of(vl::gui::VirtualWindow* window) {
    while (window != nullptr && window->parent() != nullptr)
        window = window->parent();
    return window;
}

}  // namespace

// The open list: a window of its own on top of the editor's top window, so that no group or
// sibling clips it. It follows the pointer without a button, and a press on an entry chooses it.
class CMyCombobox::DropList : public vl::gui::WindowClient {
public:
    // Copies the names, so the open list is a snapshot that does not follow later changes of
    // entries_. The items go in before the highlight, which is an index into them.
    DropList(CMyCombobox& combo, vl::gui::VirtualWindow& top, const Rect& rect)
        : combo_(combo), window_(top.display(), &top, rect, this) {
        std::vector<std::string> names;
        for (const Entry& entry : combo.entries_)
            names.push_back(entry.name);
        view_.set_font(combo.Font().font);
        view_.set_items(std::move(names));
        view_.set_bounds(window_.client_rect());
        view_.set_highlighted(combo.selected_);
        view_.ensure_visible(combo.selected_);
    }

    vl::gui::ItemListView& view() { return view_; }
    void Repaint() { window_.invalidate(); }

    void OnWindowPaint(vl::ui::DeviceContext& dc) override { view_.paint(dc); }
    void OnWindowKey(vl::gui::KeyMessage, int, int, int) override {}
    void OnWindowMouse(vl::gui::MouseMessage message, int, Point point, int delta) override {
        using Kind = vl::gui::ItemListView::Hit::Kind;
        const vl::gui::ItemListView::Hit hit = view_.hit_test(point);
        switch (message) {
            case vl::gui::MouseMessage::move:
                // Hovering moves only the highlight; the parameter is left alone until an entry is
                // pressed.
                if (hit.kind == Kind::item && hit.item != view_.highlighted()) {
                    view_.set_highlighted(hit.item);
                    Repaint();
                }
                break;
            case vl::gui::MouseMessage::wheel:
                view_.scroll_by(delta > 0 ? -3 : 3);
                Repaint();
                break;
            case vl::gui::MouseMessage::press:
                if (hit.kind == Kind::item) {
                    // Closing the list ends this object: nothing of it is touched afterwards.
                    CMyCombobox& combo = combo_;
                    const int item = hit.item;
                    combo.CloseList();
                    combo.Choose(item);
                    return;
                }
                // A press that misses the entries is passed to the view as a scroll request and
                // leaves the list open.
                view_.scroll_for(hit);
                Repaint();
                break;
            default:
                break;
        }
    }

private:
    CMyCombobox& combo_;
    vl::gui::VirtualWindow window_;
    vl::gui::ItemListView view_;
};

CMyCombobox::CMyCombobox(const Rect& rect) {
    rect_ = rect;
    SetFlags(VF_FILL_WIDTH, true);
}

CMyCombobox::~CMyCombobox() {
    Close();
}

void CMyCombobox::Open() {
    WidgetWindow::Open();
    if (parameter() != nullptr) {
        // Fill has to come first: OnValueChanged looks the parameter's value up in entries_. A box
        // without a parameter opens empty and gets no tooltip flag.
        Fill();
        OnValueChanged();
        SetFlags(VF_TOOLTIP, true);
    }
}

void CMyCombobox::Close() {
    // The list is a child of the top window, not of this box, so it is closed explicitly before
    // the box's own window goes.
    CloseList();
    WidgetWindow::Close();
}

void CMyCombobox::SetRect(const Rect& rect) {
    // The open list was placed from the old rectangle and would stay behind.
    CloseList();
    WidgetWindow::SetRect(rect);
    Repaint();
}

vl::ui::Size CMyCombobox::GetPreferredSize() {
    const Size average = Font().average_char;
    return {width_in_chars_ * average.width,
            average.height + 4 * vl::ui::system_metric(vl::ui::SystemMetric::edge_height)};
}

std::string CMyCombobox::GetTooltipText() {
    generic_parameter* bound = parameter();
    return bound != nullptr ? bound->description() : std::string();
}

// Rebuilds entries_ from the parameter's choice list and leaves selected_ at -1, so the caller has
// to select an entry afterwards. Without a parameter the box ends up empty.
void CMyCombobox::Fill() {
    entries_.clear();
    selected_ = -1;
    generic_parameter* bound = parameter();
    if (bound == nullptr)
        return;
    it_enum_list it(bound->choice_list());
    for (it.first(); !it.is_done(); it.next())
        entries_.push_back({it.current_name(), it.current_value()});
}

// Shows the entry with this value without writing to the parameter. The first match wins, and an
// unknown value falls back to the first entry: with the values 0, 2 and 4, a 3 selects index 0.
// Only an empty list gives -1.
void CMyCombobox::SelectValue(int value) {
    selected_ = entries_.empty() ? -1 : 0;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].value == value) {
            selected_ = int(i);
            break;
        }
    Repaint();
}

void CMyCombobox::OnValueChanged() {
    // The parameter's text is read as the entry's number, not its name; Choose writes it in the
    // same form.
    if (generic_parameter* bound = parameter())
        SelectValue(int(vl::parse_int(bound->get_text())));
}

// Keeps the selection by value, not by index, since entries may have moved: if 5 was at index 2
// and is now at index 0, index 0 is selected. If the value has gone, or nothing was selected
// before, the first entry is shown. The parameter is not written.
void CMyCombobox::OnListChanged() {
    const bool had_selection = selected_ >= 0 && selected_ < int(entries_.size());
    const int value = had_selection ? entries_[size_t(selected_)].value : 0;
    CloseList();
    Fill();
    if (had_selection)
        SelectValue(value);
    else
        SelectValue(entries_.empty() ? 0 : entries_.front().value);
}

// An index outside the list is ignored, so nothing is written. selected_ is set before the write;
// should the write come back through OnValueChanged, the box already shows the chosen entry.
void CMyCombobox::Choose(int index) {
    if (index < 0 || index >= int(entries_.size()))
        return;
    selected_ = index;
    Repaint();
    if (generic_parameter* bound = parameter())
        bound->set_text(vl::format_int(entries_[size_t(index)].value));
}

vl::ui::Rect CMyCombobox::DropListRect() {
    vl::gui::VirtualWindow* own = window();
    vl::gui::VirtualWindow* top = top_window_of(own);
    if (own == nullptr || top == nullptr)
        return {};
    // Both origins are on the screen, and their difference gives the box's place inside the top
    // window. A box 20 tall at (310, 120) in a top window at (300, 100) gets its list at left 10,
    // top 40.
    const Point origin = own->screen_origin();
    const Point top_origin = top->screen_origin();
    const int left = origin.x - top_origin.x;
    const int below = origin.y - top_origin.y + own->rect().height();
    // A short list takes only the rows it has.
    const int rows_height =
        int(entries_.size()) * std::max(1, Font().font->text_extent("M").height + 2) +
        2 * vl::gui::ItemListView::kFrame;
    // The list is as wide as the box. With rows of 15 pixels, ten entries need 150 plus the frame
    // and are cut to kListHeight, while three need only 45 plus the frame.
    return {left, below, left + own->rect().width(), below + std::min(kListHeight, rows_height)};
}

void CMyCombobox::OpenList() {
    if (drop_list_ != nullptr || entries_.empty())
        return;
    vl::gui::VirtualWindow* top = top_window_of(window());
    // A box that has no window, or is itself the top window, has nothing to hang the list on and
    // stays closed.
    if (top == nullptr || top == window())
        return;
    drop_list_ = std::make_unique<DropList>(*this, *top, DropListRect());
    Repaint();
}

void CMyCombobox::CloseList() {
    if (drop_list_ == nullptr)
        return;
    drop_list_.reset();
    Repaint();
}

void CMyCombobox::OnWidgetMouse(vl::gui::MouseMessage message, int, Point, int delta) {
    if (message == vl::gui::MouseMessage::press) {
        SetFocus();
        if (IsDroppedDown())
            CloseList();
        else
            OpenList();
        SelectOnClick();
    } else if (message == vl::gui::MouseMessage::wheel && !entries_.empty()) {
        // One wheel step moves one entry, with a positive delta going towards the first. The clamp
        // stops at both ends instead of wrapping round.
        Choose(std::clamp(selected_ + (delta > 0 ? -1 : 1), 0, int(entries_.size()) - 1));
    }
}

void CMyCombobox::OnWidgetKey(vl::gui::KeyMessage message, int key, int, int) {
    const int last = int(entries_.size()) - 1;
    if (message == vl::gui::KeyMessage::character) {
        MoveFocus(key);
        if (key == '\r' || key == '\t' || last < 0)
            return;
        // A character selects the next entry that begins with it.
        const int wanted = std::tolower(key & 0xFF);
        // Starts after the selected entry, wraps round and tests the selected one last: with four
        // entries and index 2 selected the order is 3, 0, 1, 2. Repeating a letter on the closed
        // box thus walks through the entries that share it.
        for (int step = 1; step <= last + 1; ++step) {
            const int i = (selected_ + step) % (last + 1);
            const std::string& name = entries_[size_t(i)].name;
            if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == wanted) {
                if (IsDroppedDown()) {
                    // With the list open only the highlight moves; Enter still has to confirm it.
                    drop_list_->view().set_highlighted(i);
                    drop_list_->view().ensure_visible(i);
                    drop_list_->Repaint();
                } else {
                    Choose(i);
                }
                return;
            }
        }
        return;
    }
    if (message != vl::gui::KeyMessage::down || last < 0)
        return;
    if (key == keys::kF4) {
        IsDroppedDown() ? CloseList() : OpenList();
        return;
    }
    if (IsDroppedDown()) {
        vl::gui::ItemListView& view = drop_list_->view();
        int hot = view.highlighted();
        switch (key) {
            case keys::kUp:
                hot = std::max(0, hot - 1);
                break;
            case keys::kDown:
                hot = std::min(last, hot + 1);
                break;
            case keys::kPageUp:
                hot = std::max(0, hot - view.visible_rows());
                break;
            case keys::kPageDown:
                hot = std::min(last, hot + view.visible_rows());
                break;
            case keys::kHome:
                hot = 0;
                break;
            case keys::kEnd:
                hot = last;
                break;
            case '\r':
                // CloseList destroys the list and the view that belongs to it, so only the copied
                // index hot may be used from here on.
                CloseList();
                Choose(hot);
                return;
            case keys::kEscape:
                // Leaves selected_ and the parameter as they were before the list was opened.
                CloseList();
                return;
            default:
                return;
        }
        view.set_highlighted(hot);
        view.ensure_visible(hot);
        drop_list_->Repaint();
        return;
    }
    int next = selected_;
    switch (key) {
        case keys::kUp:
            next = std::max(0, selected_ - 1);
            break;
        case keys::kDown:
            next = std::min(last, selected_ + 1);
            break;
        case keys::kHome:
        // The closed box has no page size, so the page keys go straight to the ends.
        case keys::kPageUp:
            next = 0;
            break;
        case keys::kEnd:
        case keys::kPageDown:
            next = last;
            break;
        default:
            return;
    }
    // A key pressed at either end changes nothing and writes nothing.
    if (next != selected_)
        Choose(next);
}

void CMyCombobox::PaintWidget(DC& dc, const Rect& client) {
    dc.fill_solid_rect(client, IsEnabled() ? look::window_background() : look::face());
    look::draw_border(dc, client);
    // The arrow button takes at most half of a narrow box: with a scroll bar width of 17, a client
    // 24 wide gets a button 12 wide.
    const int button_width = std::min(
        vl::ui::system_metric(vl::ui::SystemMetric::vertical_scroll_width), client.width() / 2);
    const Rect button{client.right - 1 - button_width, client.top + 1, client.right - 1,
                      client.bottom - 1};
    look::draw_arrow_button(dc, button, look::Arrow::down, IsDroppedDown());
    const Rect text{client.left + 2, client.top + 2, button.left - 1, client.bottom - 2};
    // While the list is open its highlight marks the current entry, so the box drops its own
    // selection colours and focus rectangle.
    const bool focused = HasWindowFocus() && !IsDroppedDown();
    if (focused)
        dc.fill_solid_rect(text, look::selection_background());
    if (selected_ >= 0 && selected_ < int(entries_.size())) {
        const int level = dc.save();
        dc.select_font(Font().font);
        look::draw_text_line(dc, text, text.left + 1, entries_[size_t(selected_)].name,
                             focused ? look::selection_text() : look::window_text());
        dc.restore(level);
    }
    if (focused)
        dc.draw_focus_rect(text);
}
