/*
 * Runs an open menu as a stack of levels, levels_[0] being the top menu and each later one the
 * submenu opened from the one before. Keys go to Key, which works on the deepest level; mouse
 * events act on the level they reach and close or replace what lies below it. Both ways of
 * choosing meet in Activate, which opens a submenu or passes the item's id to Finish. Finish hands
 * over the result once and may destroy the session, so its callers must touch nothing afterwards.
 */
#include "gui/menus/menu_session.h"

#include <algorithm>

#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"

namespace vl::gui {

namespace look = widget_look;

// One column of the menu: the items of one menu level and the surface they are shown on.
class MenuSession::Level : public PopupClient {
public:
    // The menu is kept by reference and lies inside the session's own menu_, so it lasts as long
    // as the session; that copy must not be changed while levels are open.
    Level(MenuSession& session, int depth, const CMenu& menu)
        : session_(session), depth_(depth), menu_(menu) {
        std::vector<std::string> texts;
        for (const CMenu::Item& item : menu.items())
            texts.push_back(item.text);
        view_.set_font(session.font_);
        view_.set_items(std::move(texts));
        // The texts move right by kCheckWidth when an item of this level is checked. LevelRect
        // widens the menu by the same test, so the two must change together.
        if (HasCheckedItem(menu))
            view_.set_text_indent(view_.text_indent() + kCheckWidth);
    }

    void Show(const ui::Rect& rect) {
        view_.set_bounds({0, 0, rect.width(), rect.height()});
        // Only the top level asks for modal input: keys come in there and the session routes them
        // to the deepest level.
        surface_ = session_.presenter_.Show(
            rect, depth_ == 0 ? PopupPresenter::Input::modal : PopupPresenter::Input::none, *this);
    }

    const CMenu& menu() const { return menu_; }
    ItemListView& view() { return view_; }
    const PopupSurface& surface() const { return *surface_; }
    void Repaint() {
        // surface_ is empty until Show has returned, hence the test; surface() has none and needs
        // a level already shown.
        if (surface_ != nullptr)
            surface_->invalidate();
    }
    bool OpensSubmenu(int item) const {
        // Key may pass a negative highlight when no row is hot; the range test turns that into a
        // plain no.
        return item >= 0 && item < int(menu_.items().size()) &&
               menu_.items()[size_t(item)].submenu != nullptr;
    }

    void PaintPopup(ui::DeviceContext& dc, ui::Size) override {
        view_.paint(dc);
        // Marks and arrows go over the rows the view has just painted. With top() at 3, row 2 is
        // item 5 and starts two item heights below the frame.
        for (int row = 0; row < view_.visible_rows() && view_.top() + row < view_.count(); ++row) {
            const int item = view_.top() + row;
            const int top = ItemListView::kFrame + row * view_.item_height();
            const ui::ColourRef ink =
                item == view_.highlighted() ? look::selection_text() : look::window_text();
            if (menu_.items()[size_t(item)].checked) {
                const int left = ItemListView::kFrame + 2;
                look::draw_check_mark(
                    dc, {left, top, left + kCheckWidth, top + view_.item_height()}, ink);
            }
            if (!OpensSubmenu(item))
                continue;
            const int right = view_.scrolls() ? view_.bounds().right - ItemListView::kFrame -
                                                    ItemListView::kScrollBarWidth
                                              : view_.bounds().right - ItemListView::kFrame;
            look::draw_arrow(dc, {right - kArrowWidth, top, right, top + view_.item_height()},
                             look::Arrow::right, ink);
        }
    }

    void PopupMouse(MouseMessage message, int, ui::Point point, int delta) override {
        using Kind = ItemListView::Hit::Kind;
        const ItemListView::Hit hit = view_.hit_test(point);
        switch (message) {
            case MouseMessage::move:
                // Moving within the highlighted row does nothing, so its open submenu stays; a
                // change of row opens another submenu or closes the levels below.
                if (hit.kind == Kind::item && hit.item != view_.highlighted()) {
                    view_.set_highlighted(hit.item);
                    Repaint();
                    if (OpensSubmenu(hit.item))
                        session_.OpenSubmenu(depth_, hit.item);
                    else
                        session_.CloseLevelsBelow(depth_);
                }
                break;
            case MouseMessage::wheel:
                view_.scroll_by(delta > 0 ? -3 : 3);
                Repaint();
                break;
            case MouseMessage::press:
            case MouseMessage::context:
                if (hit.kind == Kind::item) {
                    // Choosing may end the session and this level with it: nothing follows.
                    session_.Activate(depth_, hit.item);
                    return;
                }
                view_.scroll_for(hit);
                Repaint();
                break;
            default:
                break;
        }
    }

    void PopupKey(KeyMessage message, int key, int) override {
        if (message == KeyMessage::down)
            session_.Key(key);
    }

    void PopupOutsidePress() override { session_.Dismiss(); }

private:
    MenuSession& session_;
    int depth_;
    const CMenu& menu_;
    ItemListView view_;
    std::unique_ptr<PopupSurface> surface_;
};

bool MenuSession::HasCheckedItem(const CMenu& menu) {
    return std::any_of(menu.items().begin(), menu.items().end(),
                       [](const CMenu::Item& item) { return item.checked; });
}

MenuSession::MenuSession(PopupPresenter& presenter, CMenu menu, ui::Point at,
                         std::shared_ptr<ui::Font> font, Done done)
    : presenter_(presenter),
      menu_(std::move(menu)),
      font_(std::move(font)),
      done_(std::move(done)) {
    auto top = std::make_unique<Level>(*this, 0, menu_);
    Level& level = *top;
    levels_.push_back(std::move(top));
    level.Show(LevelRect(menu_, at, at));
}

MenuSession::~MenuSession() {
    // Submenus go before the menus they hang from.
    while (!levels_.empty())
        levels_.pop_back();
}

const ItemListView& MenuSession::LevelView(int level) const {
    return levels_[size_t(level)]->view();
}

const PopupSurface& MenuSession::LevelSurface(int level) const {
    return levels_[size_t(level)]->surface();
}

// The menu's top left corner goes to at. Where it would run past the right or bottom edge, it ends
// at flip_to instead, and the result is then clamped to the area. For example, a submenu 64 high
// at y 280 passes an area's bottom at 300; with flip_to.y at 296 it moves to 232 and ends level
// with the bottom of its 16 high parent row.
ui::Rect MenuSession::LevelRect(const CMenu& menu, ui::Point at, ui::Point flip_to) {
    ItemListView measure;
    measure.set_font(font_);
    int widest = 0;
    bool has_submenu = false;
    for (const CMenu::Item& item : menu.items()) {
        if (font_ != nullptr)
            widest = std::max(widest, font_->text_extent(item.text).width);
        has_submenu |= item.submenu != nullptr;
    }
    int width = widest + 2 * kTextMargin + 2 * ItemListView::kFrame +
                (has_submenu ? kArrowWidth : 0) + (HasCheckedItem(menu) ? kCheckWidth : 0);
    int height = int(menu.items().size()) * measure.item_height() + 2 * ItemListView::kFrame;
    const ui::Rect editor = presenter_.editor_rect();
    ui::Rect area = editor;
    if (height > editor.height() || width > editor.width()) {
        // Too large for the editor: a window of its own, scrolling past the screen's height.
        area = presenter_.screen_rect();
        if (height > area.height()) {
            // The height is cut to the screen's, and the scroll bar gets extra width so that it
            // takes none from the texts.
            height = area.height();
            width += ItemListView::kScrollBarWidth;
        }
    }
    int x = at.x;
    int y = at.y;
    if (x + width > area.right)
        x = flip_to.x - width;
    if (y + height > area.bottom)
        y = flip_to.y - height;
    x = std::max(area.left, std::min(x, area.right - width));
    y = std::max(area.top, std::min(y, area.bottom - height));
    return {x, y, x + width, y + height};
}

void MenuSession::CloseLevelsBelow(int level) {
    while (int(levels_.size()) > level + 1)
        levels_.pop_back();
}

void MenuSession::OpenSubmenu(int parent_level, int item) {
    // Closing first makes the new level land at index parent_level + 1, the depth it is given
    // below.
    CloseLevelsBelow(parent_level);
    Level& parent = *levels_[size_t(parent_level)];
    const CMenu::Item& entry = parent.menu().items()[size_t(item)];
    if (entry.submenu == nullptr || entry.submenu->empty())
        return;
    const ui::Rect outer = parent.surface().rect();
    // Counted from top(), so the submenu lines up with its row as the parent is scrolled now.
    const int row_top = outer.top + ItemListView::kFrame +
                        (item - parent.view().top()) * parent.view().item_height();
    auto level = std::make_unique<Level>(*this, parent_level + 1, *entry.submenu);
    Level& shown = *level;
    levels_.push_back(std::move(level));
    shown.Show(LevelRect(*entry.submenu, {outer.right, row_top},
                         {outer.left, row_top + parent.view().item_height()}));
}

void MenuSession::Activate(int level, int item) {
    Level& from = *levels_[size_t(level)];
    if (from.OpensSubmenu(item)) {
        from.view().set_highlighted(item);
        from.Repaint();
        OpenSubmenu(level, item);
        // An empty submenu adds no level; without this test the highlight would be set on the
        // parent level instead.
        if (int(levels_.size()) > level + 1) {
            levels_.back()->view().set_highlighted(0);
            levels_.back()->Repaint();
        }
        return;
    }
    // Dismiss reports 0, so a command needs another id to be told apart from it.
    Finish(from.menu().items()[size_t(item)].id);
}

void MenuSession::Key(int key) {
    Level& deepest = *levels_.back();
    ItemListView& view = deepest.view();
    const int last = view.count() - 1;
    int hot = view.highlighted();
    switch (key) {
        // The highlight wraps round: with 5 items, up from 0 gives 4 and down from 4 gives 0. From
        // -1, with nothing highlighted, up starts at the last item and down at the first.
        case keys::kUp:
            hot = hot <= 0 ? last : hot - 1;
            break;
        case keys::kDown:
            hot = hot >= last ? 0 : hot + 1;
            break;
        case keys::kHome:
            hot = 0;
            break;
        case keys::kEnd:
            hot = last;
            break;
        case keys::kPageUp:
            hot = std::max(0, hot - view.visible_rows());
            break;
        case keys::kPageDown:
            hot = std::min(last, hot + view.visible_rows());
            break;
        case keys::kRight:
            if (deepest.OpensSubmenu(hot))
                Activate(LevelCount() - 1, hot);
            return;
        case keys::kLeft:
        case keys::kEscape:
            // Left steps back one level and does nothing at the top, where Escape ends the menu.
            // The pop destroys the level that deepest and view refer to, so the return must follow
            // at once.
            if (LevelCount() > 1) {
                levels_.pop_back();
                return;
            }
            if (key == keys::kEscape)
                Finish(0);
            return;
        case '\r':
            if (hot >= 0)
                Activate(LevelCount() - 1, hot);
            return;
        default:
            return;
    }
    if (last < 0)
        return;
    view.set_highlighted(hot);
    view.ensure_visible(hot);
    deepest.Repaint();
}

void MenuSession::Finish(int id) {
    // The callback may delete the session: it is taken out first and called last.
    Done done = std::move(done_);
    // A moved-from std::function has no specified content, so it is set to null: a second Finish
    // then finds nothing to call.
    done_ = nullptr;
    if (done)
        done(id);
}

}  // namespace vl::gui
