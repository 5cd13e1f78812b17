/*
 * Shows a single child of any size through a movable view, with the bars drawn inside the window
 * itself. Layout turns the content size into client_, the area left for content, and into the
 * ranges of the two bars. Layout, bars, wheel and automatic steps all set the position through
 * SetScrollPosition, which keeps scroll_position_ and both bar positions equal. Incoming mouse
 * points gain scroll_position_ to become content coordinates, and painting shifts the opposite
 * way. During a drag OnTimer raises timer_fired_ and AutoScroll clears it, so a tick is used for
 * scrolling once.
 */
#include "gui/containers/scroll_decorator.h"

#include <algorithm>

#include "gui/containers/scroll_mode_source.h"
#include "gui/containers/single_child.h"
#include "platform/ui/system_colours.h"
#include "platform/ui/system_metrics.h"

namespace {

// The room the platform's bars take.
int vertical_bar_width() {
    return vl::ui::system_metric(vl::ui::SystemMetric::vertical_scroll_width);
}

int horizontal_bar_height() {
    return vl::ui::system_metric(vl::ui::SystemMetric::horizontal_scroll_height);
}

constexpr int kScrollPositionChanged = 13;
constexpr int kSpaceCharacter = 32;

// The right and bottom edges of the union of the children's rectangles.
vl::ui::Size children_extent(CVisualOb& object) {
    vl::ui::Size extent;
    if (CVisualOb::ChildList* children = object.Children())
        for (CVisualOb* child : *children) {
            const vl::ui::Rect r = child->GetRect();
            // An empty rectangle shows nothing, so one lying far out must not lengthen the scroll
            // range.
            if (r.empty())
                continue;
            extent.width = std::max(extent.width, r.right);
            extent.height = std::max(extent.height, r.bottom);
        }
    return extent;
}

// The range is the hidden length plus a quarter of it, and that quarter is the page. Content of
// 500 in a view of 400 gives d = 100, a maximum of 125 and a page of 25; the limit, 24 less than
// the maximum, is 101. Content that fits gets an empty range.
void set_bar(vl::gui::ScrollBarState& bar, int content, int visible) {
    const int d = content - visible;
    bar.minimum = 0;
    bar.maximum = d > 0 ? d + d / 4 : 0;
    bar.page = d > 0 ? d / 4 : 0;
}

}  // namespace

ScrollDecorator::ScrollDecorator() {
    SetFlags(VF_FILL_WIDTH | VF_OWNED | VF_FILL_HEIGHT, true);
}

ScrollDecorator::~ScrollDecorator() {
    Close();
    DeleteOwnedChildren();
    for (CVisualOb* child : ChildList(children_))
        child->SetParent(nullptr);
}

ScrollDecorator::EngineToggle& ScrollDecorator::engine_toggle() {
    static EngineToggle toggle;
    return toggle;
}

void ScrollDecorator::AddChild(CVisualOb* child, bool at_front) {
    if (child == nullptr)
        return;
    // This deletes an owned old child, so the caller must not pass that same child in again or use
    // a pointer to it afterwards.
    vl::gui::drop_single_child(children_);
    CWndOb::AddChild(child, at_front);
}

vl::ui::Size ScrollDecorator::ContentSize() {
    CVisualOb* child = Child();
    if (child == nullptr)
        return {};
    // A negative mode takes the child's full size. In kModeNone an unscrolled view reports its own
    // size, so nothing overflows and no bar appears. The other modes use the full size while
    // editable or scrolled, and otherwise only the space that the child's own children cover.
    if (scroll_mode_ < 0)
        return child->GetPreferredSize();
    if (scroll_mode_ == kModeNone)
        return Scrolled() ? child->GetPreferredSize() : Size{rect_.width(), rect_.height()};
    if (IsEditable() || Scrolled())
        return child->GetPreferredSize();
    return children_extent(*child);
}

vl::ui::Size ScrollDecorator::GetPreferredSize() {
    // The nearest ancestor that is also a ScrollModeSource sets the mode, and ContentSize uses it
    // from then on. With no such ancestor the mode stays as it was.
    for (CVisualOb* up = Parent(); up != nullptr; up = up->Parent())
        if (auto* source = dynamic_cast<ScrollModeSource*>(up)) {
            scroll_mode_ = source->ImposedScrollMode();
            break;
        }
    const Size bars{vertical_bar_width(), horizontal_bar_height()};
    CVisualOb* child = Child();
    if (scroll_mode_ != kModeLimited || child == nullptr)
        return bars;
    const Size wanted = child->GetPreferredSize();
    Size size{std::min(wanted.width, kMaxPanelPixels), std::min(wanted.height, kMaxPanelPixels)};
    // Cutting one side calls for a bar along the other. With 17-pixel bars, a wanted 1200 x 300
    // becomes 1000 x 317: the width is cut, and the height grows to hold the horizontal bar.
    if (size.width < wanted.width)
        size.height += horizontal_bar_height();
    if (size.height < wanted.height)
        size.width += vertical_bar_width();
    return size;
}

void ScrollDecorator::SetRect(const Rect& rect) {
    if (CVisualOb* child = Child()) {
        const Size wanted = child->GetPreferredSize();
        child->SetRect({0, 0, wanted.width, wanted.height});
    }
    CWndOb::SetRect(rect);
    UpdateScrollBars();
}

void ScrollDecorator::Open() {
    if (!CreateChildWindow())
        return;
    CVisualOb::Open();
    UpdateScrollBars();
}

void ScrollDecorator::Close() {
    StopAutoScroll();
    CWndOb::Close();
}

void ScrollDecorator::UpdateScrollBars() {
    const int w = rect_.width();
    const int h = rect_.height();
    client_ = {0, 0, w, h};
    const Size content = ContentSize();
    if (content.width > w || content.height > h) {
        // A strip is taken only when the overflow exceeds the other bar's thickness. In a view 300
        // wide with 17-pixel bars, content 310 wide takes no strip, while content 320 wide takes
        // 17 pixels off the bottom.
        if (content.width > w + vertical_bar_width())
            client_.bottom -= horizontal_bar_height();
        if (content.height > h + horizontal_bar_height())
            client_.right -= vertical_bar_width();
    }
    set_bar(hbar_, content.width, client_.width());
    set_bar(vbar_, content.height, client_.height());
    SetScrollPosition(std::max(0, scroll_position_.x), std::max(0, scroll_position_.y));
    if (window() != nullptr)
        window()->invalidate();
}

// Stores the position as given, so clamping to a bar's limit is the caller's work. The child is
// told only of real moves while a window exists, and it receives the address of scroll_position_,
// whose contents change with the next move.
void ScrollDecorator::SetScrollPosition(int x, int y) {
    const Point before = scroll_position_;
    scroll_position_ = {x, y};
    hbar_.position = x;
    vbar_.position = y;
    if (window() == nullptr)
        return;
    window()->invalidate();
    if (Child() == nullptr || before == scroll_position_)
        return;
    Child()->OnNotify(nullptr, kScrollPositionChanged,
                      reinterpret_cast<intptr_t>(&scroll_position_));
}

void ScrollDecorator::Scroll(int bar, int code, int position) {
    vl::gui::ScrollBarState& state = bar == kVertical ? vbar_ : hbar_;
    const int limit = state.limit();
    const int pos = state.position;
    int step = 0;
    switch (code) {
        case SB_LINEUP:
            step = -kLineStepPixels;
            break;
        case SB_LINEDOWN:
            step = kLineStepPixels;
            break;
        case SB_PAGEUP:
            // A page is the part of the range beyond the limit: with a maximum of 125 and a limit
            // of 101 it is 24 pixels.
            step = -(state.maximum - limit);
            break;
        case SB_PAGEDOWN:
            step = state.maximum - limit;
            break;
        case SB_THUMBTRACK:
            // Added to pos this gives position itself, so tracking is absolute; the other codes
            // ignore position.
            step = position - pos;
            break;
        default:
            break;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    MoveBar(Bar(bar), std::clamp(pos + step, 0, std::max(0, limit)));
}

void ScrollDecorator::MoveBar(Bar bar, int position) {
    const int pos = bar == kVertical ? vbar_.position : hbar_.position;
    if (position == pos)
        return;
    if (bar == kVertical)
        SetScrollPosition(scroll_position_.x, position);
    else
        SetScrollPosition(position, scroll_position_.y);
}

// Steps only after a timer tick, however many mouse moves ask for it, and judges by last_mouse_
// rather than by its argument. The result is the content's shift on screen: scrolling 10 pixels to
// the right returns an x of -10.
vl::ui::Point ScrollDecorator::AutoScroll(Point) {
    if (!timer_fired_)
        return {0, 0};
    const Point before = scroll_position_;
    // The area the content shows in, without the bars.
    const Rect area = client_;
    auto step_bar = [this](Bar bar, int towards) {
        const vl::gui::ScrollBarState& state = bar == kVertical ? vbar_ : hbar_;
        const int pos = state.position;
        // The step is cut to the room left on either side. With a limit of 101, +10 from 95
        // becomes +6, and -10 from 4 becomes -4.
        MoveBar(bar, pos + std::max(std::min(state.limit() - pos, towards), -pos));
    };
    if (last_mouse_.x < kAutoScrollEdgePixels)
        step_bar(kHorizontal, -kAutoScrollStepPixels);
    if (last_mouse_.x > area.width() - kAutoScrollEdgePixels)
        step_bar(kHorizontal, kAutoScrollStepPixels);
    if (last_mouse_.y < kAutoScrollEdgePixels)
        step_bar(kVertical, -kAutoScrollStepPixels);
    if (last_mouse_.y > area.height() - kAutoScrollEdgePixels)
        step_bar(kVertical, kAutoScrollStepPixels);
    timer_fired_ = false;
    return {before.x - scroll_position_.x, before.y - scroll_position_.y};
}

void ScrollDecorator::StopAutoScroll() {
    if (!timer_running_)
        return;
    KillTimer(kAutoScrollTimer);
    timer_running_ = false;
}

void ScrollDecorator::OnTimer(int id) {
    if (id != kAutoScrollTimer)
        return;
    timer_fired_ = true;
    // The drag goes on while the mouse rests near the edge.
    if (window() == nullptr || !window()->has_capture())
        return;
    // The move is sent in content coordinates. If its receiver calls AutoScroll, timer_fired_ is
    // cleared and the step below is skipped, so one tick does not scroll twice.
    RouteMouseMove(0, last_mouse_.x + scroll_position_.x, last_mouse_.y + scroll_position_.y);
    // An object dragged under a resting mouse takes the re-sent move for no move at all and
    // never asks to scroll: the view steps here, and the object follows the content.
    if (timer_fired_ && AutoScroll(last_mouse_) != Point{0, 0} && window()->has_capture())
        RouteMouseMove(0, last_mouse_.x + scroll_position_.x, last_mouse_.y + scroll_position_.y);
}

// A strip is empty when client_ reaches that edge. For a 300 x 200 window with two 17-pixel bars,
// the horizontal strip is {0, 183, 283, 200} and the vertical one {283, 0, 300, 183}, which leaves
// the corner to neither.
vl::ui::Rect ScrollDecorator::BarStrip(Bar bar) const {
    const int w = rect_.width();
    const int h = rect_.height();
    if (bar == kHorizontal)
        return client_.bottom < h ? Rect{0, client_.bottom, client_.right, h} : Rect{};
    return client_.right < w ? Rect{client_.right, 0, w, client_.bottom} : Rect{};
}

void ScrollDecorator::DrawBackground(DC& dc) {
    dc.fill_solid_rect(GetBounds(), vl::ui::system_colour(vl::ui::SystemColour::window));
}

void ScrollDecorator::OnWindowPaint(DC& dc) {
    DrawBackground(dc);
    const int level = dc.save();
    // The clip is set before the origin moves, because client_ is in window coordinates.
    dc.intersect_clip_rect(client_);
    dc.offset_viewport_origin(-scroll_position_.x, -scroll_position_.y);
    PaintChildren(dc);
    dc.restore(level);
    hbar_.paint(dc, BarStrip(kHorizontal));
    vbar_.paint(dc, BarStrip(kVertical));
    // The corner between two bars.
    const Rect corner{client_.right, client_.bottom, rect_.width(), rect_.height()};
    if (!corner.empty())
        dc.fill_solid_rect(corner, vl::ui::system_colour(vl::ui::SystemColour::button_face));
}

bool ScrollDecorator::PressOnBar(Point point) {
    for (Bar bar : {kHorizontal, kVertical}) {
        const Rect strip = BarStrip(bar);
        if (!strip.contains(point))
            continue;
        switch (ScrollBar(bar).part_at(strip, point)) {
            case vl::gui::ScrollBarPart::line_back:
                Scroll(bar, SB_LINEUP, 0);
                break;
            case vl::gui::ScrollBarPart::line_forward:
                Scroll(bar, SB_LINEDOWN, 0);
                break;
            case vl::gui::ScrollBarPart::page_back:
                Scroll(bar, SB_PAGEUP, 0);
                break;
            case vl::gui::ScrollBarPart::page_forward:
                Scroll(bar, SB_PAGEDOWN, 0);
                break;
            // A press on the thumb scrolls nothing here, but it still counts as taken, so it does
            // not reach the content.
            default:
                break;
        }
        return true;
    }
    // The corner between the bars takes presses too.
    return !client_.contains(point) && GetBounds().contains(point);
}

void ScrollDecorator::OnWindowMouse(vl::gui::MouseMessage message, int flags, Point point,
                                    int delta) {
    using vl::gui::MouseMessage;
    const Point inner{point.x + scroll_position_.x, point.y + scroll_position_.y};
    switch (message) {
        case MouseMessage::press: {
            if (PressOnBar(point))
                return;
            last_mouse_ = point;
            CVisualOb* target = ChildAt(inner);
            if (IsEditable() && !target->HasFlags(VF_NO_AUTOSCROLL)) {
                SetTimer(kAutoScrollTimer, kAutoScrollPeriodMs);
                timer_running_ = true;
            }
            const Point p = MapPoint(target, inner);
            target->OnLButtonDown(flags, p.x, p.y);
            return;
        }
        case MouseMessage::release:
            StopAutoScroll();
            break;
        case MouseMessage::move:
            // OnTimer re-sends last_mouse_ only under capture, so moves without it need not be
            // kept.
            if (window() != nullptr && window()->has_capture())
                last_mouse_ = point;
            break;
        // A positive delta moves the view up. With 100 pixels hidden the limit is 101, so the stop
        // is 100, where the content's bottom meets the view's.
        case MouseMessage::wheel: {
            // One notch of 120 scrolls 120 pixels, and never onto the bar's last position.
            MoveBar(kVertical,
                    std::clamp(vbar_.position - delta, 0, std::max(0, vbar_.limit() - 1)));
            return;
        }
        case MouseMessage::context:
            break;
    }
    CWndOb::OnWindowMouse(message, flags, point, delta);
}

void ScrollDecorator::OnWindowKey(vl::gui::KeyMessage message, int key, int repeat, int flags) {
    // The space is consumed even when no toggle is set, so the base class does not see it.
    if (message == vl::gui::KeyMessage::character && key == kSpaceCharacter) {
        if (engine_toggle())
            engine_toggle()();
        return;
    }
    CWndOb::OnWindowKey(message, key, repeat, flags);
}
