/*
 * Turns mouse, key, timer and menu input on the envelope panel into calls on the editor, and
 * paints the result. One mapping runs through it all: a time sits at x = (time + offset_) * width
 * / span_ and a level at y = height / 2 - level * height / 2, so hit test, dragging and drawing
 * have to change together. A press chooses between dragging a point, zooming and panning;
 * dragging_ and action_ carry that choice to the moves, timer ticks and release that follow.
 */
#include "gui/displays/env_edit_display.h"

#include <algorithm>
#include <cmath>

#include "gui/displays/display_painting.h"
#include "gui/displays/my_owner_drawn.h"
#include "gui/visual/modifier_keys.h"
#include "gui/visual/popup_menu.h"
#include "module_docs/envelope/ctl_env_edit.h"

using vl::gui::draw_line;
using vl::gui::to_pixel;

namespace {

constexpr int kZoomPictureWidth = 24;
constexpr int kZoomPictureHeight = 11;

// The two zoom buttons: a magnifier with a plus on the left, one with a minus on the right, in
// black on white (white is left out when drawn).
const vl::ui::PixelSurface& zoom_picture() {
    static const vl::ui::PixelSurface picture = [] {
        vl::ui::PixelSurface surface(kZoomPictureWidth, kZoomPictureHeight);
        surface.fill(vl::ui::rgb(255, 255, 255));
        vl::ui::DeviceContext dc(surface);
        dc.select_pen({vl::ui::PenStyle::solid, 1, vl::ui::rgb(0, 0, 0)});
        dc.select_brush(vl::ui::Brush::hollow());
        // Both glasses get the same frame, handle and level stroke; the upright stroke after the
        // loop makes the left one a plus.
        for (const int left : {1, 13}) {
            dc.rectangle({left, 0, left + 8, 8});
            draw_line(dc, left + 7, 7, left + 10, 10);
            draw_line(dc, left + 2, 4, left + 6, 4);
        }
        draw_line(dc, 5, 2, 5, 7);
        return surface;
    }();
    return picture;
}

}  // namespace

EnvEditDisplay::EnvEditDisplay(Ctl_Env_Edit& editor) : hasOwnerDrawn(editor), editor_(editor) {}

// Later changes of span_ all pass through this clamp, which is why the divisions by span_ need no
// zero check.
void EnvEditDisplay::SetSpan(float span) {
    span_ = std::clamp(span, kShortestSpan, kLongestSpan);
}

// The first match is returned, so where boxes overlap the lower index wins. With width 300, span_
// 3 and offset_ 0, a point at 1 s has its box from x 97 to 103.
int EnvEditDisplay::HitSegment(int width, int height, int x, int y) const {
    if (width <= 0 || height <= 0)
        return -1;
    const int shifted = x - to_pixel(offset_ * width / span_);
    const std::vector<Ctl_Env_Edit::env_seg>& segments = editor_.Segments();
    for (size_t i = 0; i < segments.size(); ++i) {
        const int left = to_pixel(segments[i].time / span_ * width - kPointHalf);
        const int top = to_pixel(height / 2 - segments[i].level * height * 0.5 - kPointHalf);
        const int box = 2 * kPointHalf + 1;
        if (shifted >= left && shifted < left + box && y >= top && y < top + box)
            return static_cast<int>(i);
    }
    return -1;
}

// One timer and one action serve all repeats, so a new action replaces the one under way. No step
// is taken here: a zoom press makes its own first step, an edge scroll waits for a tick.
void EnvEditDisplay::StartRepeat(CMyOwnerDrawn& window, IdleAction action) {
    action_ = action;
    window.SetTimer(kRepeatTimer, kRepeatMs);
}

void EnvEditDisplay::StopRepeat(CMyOwnerDrawn& window) {
    action_ = IdleAction::none;
    window.KillTimer(kRepeatTimer);
}

void EnvEditDisplay::OnTimer(CMyOwnerDrawn& window, int id) {
    if (id == kRepeatTimer && !OnIdle(window))
        StopRepeat(window);
}

// Points are tested before the zoom buttons, so a point lying under a button is dragged. A press
// that hits no point leaves dragging_ false, which OnMouseMove reads as panning.
void EnvEditDisplay::OnLButtonDown(CMyOwnerDrawn& window, int, int x, int y) {
    StopRepeat(window);
    last_mouse_ = {x, y};
    dragging_ = false;
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    const int hit = HitSegment(w, h, x, y);
    if (hit >= 0) {
        dragging_ = true;
        if (hit != editor_.CurrentSegment()) {
            editor_.SelectSegment(hit);
            window.InvalidateRect(window.GetBounds());
        }
        // A hit implies a width above zero, since HitSegment returns -1 otherwise. The step is the
        // time of five pixels: span_ 3 over 300 pixels gives 0.05 s a tick.
        scroll_step_ = span_ * 5.0f / static_cast<float>(w);
        return;
    }
    if (y < kZoomButtonsHeight && x > w - kZoomButtonsWidth) {
        // With a width of 100, x from 77 to 88 zooms in and from 89 up zooms out. The first step
        // is made at once, so a short click zooms without waiting for a tick.
        if (x > w - kZoomButtonsWidth / 2) {
            SetSpan(span_ * kZoomOutFactor);
            StartRepeat(window, IdleAction::zoom_out);
        } else {
            SetSpan(span_ * kZoomInFactor);
            StartRepeat(window, IdleAction::zoom_in);
        }
        window.InvalidateRect(window.GetBounds());
    }
}

void EnvEditDisplay::OnMouseMove(CMyOwnerDrawn& window, int, int x, int y) {
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    if (w <= 0 || h <= 0)
        return;
    if (!dragging_) {
        // offset_ grows as the mouse goes right. At span_ 3 and width 100, 20 pixels add 0.6 s to
        // an offset_ of 0, which the next line cuts to 0.3 s, ten pixels; the other way has no
        // limit.
        offset_ -= static_cast<float>(last_mouse_.x - x) * span_ / static_cast<float>(w);
        offset_ = std::min(offset_, span_ * kLeftMargin / static_cast<float>(w));
        window.InvalidateRect(window.GetBounds());
        last_mouse_ = {x, y};
        return;
    }
    // Comparing with the last position starts the timer on entering a strip, not on each move
    // inside it. After a press within a strip, the mouse has to leave it and come back before the
    // view scrolls.
    if (x < kScrollEdge && last_mouse_.x > kScrollEdge - 1)
        StartRepeat(window, IdleAction::scroll_left);
    if (x > w - kScrollEdge && last_mouse_.x < w - kScrollEdge + 1)
        StartRepeat(window, IdleAction::scroll_right);
    if (x > kScrollEdge && x < w - kScrollEdge + 1)
        StopRepeat(window);
    const int current = editor_.CurrentSegment();
    if (current >= 0 && current < static_cast<int>(editor_.Segments().size())) {
        const float time = editor_.Segments()[static_cast<size_t>(current)].time;
        // Time comes from the mouse position itself, so a point that was held back can catch up;
        // level goes by the distance since the last move. The level argument counts downward: at
        // height 50, five pixels up pass -0.2.
        editor_.MoveSegment(static_cast<float>(x) * span_ / static_cast<float>(w) - offset_ - time,
                            static_cast<float>(y - last_mouse_.y) / (h * 0.5f));
    }
    window.InvalidateRect(window.GetBounds());
    last_mouse_ = {x, y};
    editor_.SendValueToUnit();
    editor_.RefreshSegmentParameters();
}

// The repeat ends before dragging_ is looked at, because a held zoom button runs with dragging_
// false. Storing waits for this release; the moves of a drag do without it.
void EnvEditDisplay::OnLButtonUp(CMyOwnerDrawn& window, int, int, int) {
    StopRepeat(window);
    if (!dragging_)
        return;
    dragging_ = false;
    editor_.RedrawDisplay();
    editor_.StoreSegments();
}

// Zooming leaves offset_ alone, so the time at the left edge stays put. A scroll without a valid
// current point moves nothing but still returns true, so the timer goes on until StopRepeat.
bool EnvEditDisplay::OnIdle(CMyOwnerDrawn& window) {
    const int current = editor_.CurrentSegment();
    const bool has_current = current >= 0 && current < static_cast<int>(editor_.Segments().size());
    switch (action_) {
        case IdleAction::none:
            return false;
        case IdleAction::zoom_out:
            SetSpan(span_ * kZoomOutFactor);
            break;
        case IdleAction::zoom_in:
            SetSpan(span_ * kZoomInFactor);
            break;
        case IdleAction::scroll_left:
        case IdleAction::scroll_right:
            if (has_current) {
                // The distance is read back from the editor, not taken to be scroll_step_: if the
                // point moves less than asked, so does the view.
                const float before = editor_.Segments()[static_cast<size_t>(current)].time;
                const bool left = action_ == IdleAction::scroll_left;
                editor_.MoveSegment(left ? -scroll_step_ : scroll_step_, 0.0f);
                const float moved = editor_.Segments()[static_cast<size_t>(current)].time - before;
                // The view scrolls with the point, so it stays under the mouse at the edge.
                offset_ -= moved;
            }
            break;
    }
    window.InvalidateRect(window.GetBounds());
    return true;
}

void EnvEditDisplay::OnKeyDown(CMyOwnerDrawn& window, int key, int, int flags) {
    if ((flags & kKeyRepeatFlag) != 0)
        return;
    const int current = editor_.CurrentSegment();
    const int count = static_cast<int>(editor_.Segments().size());
    if (current < 0 || current >= count)
        return;
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    if (w <= 0 || h <= 0)
        return;
    switch (key) {
        case VK_TAB: {
            const bool back =
                vl::gui::ModifierKeys::shift_held() || vl::gui::ModifierKeys::control_held();
            // Stops at both ends without wrapping: with four points, index 3 stays 3, and going
            // back from 0 stays 0.
            const int next = back ? std::max(current - 1, 0) : std::min(current + 1, count - 1);
            editor_.SelectSegment(next);
            break;
        }
        case VK_LEFT:
        case VK_RIGHT:
            // One press is worth one pixel, so steps get finer as the view zooms in: span_ 3 over
            // 300 pixels is 0.01 s.
            editor_.MoveSegment((key == VK_LEFT ? -span_ : span_) / static_cast<float>(w), 0.0f);
            break;
        case VK_UP:
        case VK_DOWN:
            editor_.MoveSegment(0.0f, (key == VK_UP ? -1.0f : 1.0f) / (h * 0.5f));
            break;
        default:
            return;
    }
    window.InvalidateRect(window.GetBounds());
}

void EnvEditDisplay::AddContextMenuItems(CMyOwnerDrawn& window, CMenu& menu, int x, int y) {
    const int hit = HitSegment(window.ClientWidth(), window.ClientHeight(), x, y);
    if (hit < 0)
        return;
    // A menu command carries an id and no index, so the point under the mouse is made current
    // before the command arrives.
    editor_.SelectSegment(hit);
    // Offering no deletion on the last point also keeps a list of one point from being emptied
    // through this menu.
    if (hit + 1 != static_cast<int>(editor_.Segments().size()))
        menu.AppendMenu(Ctl_Env_Edit::kCmdDeleteSegment, "Del Segment");
    menu.AppendMenu(Ctl_Env_Edit::kCmdInsertSegment, "Ins Segment");
    menu.AppendMenu(Ctl_Env_Edit::kCmdSustainSegment, "Sustain Seg",
                    editor_.SustainSegment() == hit);
}

bool EnvEditDisplay::OnCommand(CMyOwnerDrawn&, int id) {
    if (id < Ctl_Env_Edit::kCmdDeleteSegment || id > Ctl_Env_Edit::kCmdSustainSegment)
        return false;
    editor_.OnCommand(kPanelViewKind, id);
    return true;
}

void EnvEditDisplay::DrawGrid(CMyOwnerDrawn& window, int w, int h, vl::ui::DeviceContext& dc) {
    vl::gui::SolidPen pen(dc, kGridColour);
    const int cx = w / 2;
    const int cy = h / 2;
    draw_line(dc, 0, cy, w, cy);
    draw_line(dc, cx, 0, cx, h);
    vl::gui::TtyFont font(window, dc, vl::ui::text_align::centre | vl::ui::text_align::top);
    const int th = font.CharHeight();
    const double p = w / static_cast<double>(span_);
    double distance = 0.1;
    int decimals = 1;
    if (p > 400) {
        distance = 0.01;
        decimals = 2;
    }
    // Labels go on each n-th tick, roughly 50 pixels apart, with n a multiple of 5 or else 1. At
    // 100 pixels a second the ticks are 10 pixels apart: 50 / 10 is 5, (5 + 3) / 5 is 1, and n is
    // 5, a label every half second.
    const int e = (static_cast<int>(50 / (distance * p)) + 3) / 5;
    const int n = e < 1 ? 1 : 5 * e;
    // Ticks left of the display are not walked.
    const long long first = std::max(0LL, static_cast<long long>(std::floor(-offset_ / distance)));
    for (long long i = first;; ++i) {
        // Worked out from the index rather than summed, so rounding errors do not pile up along
        // the axis.
        const double t = static_cast<double>(i) * distance;
        const double x = (t + offset_) * p;
        if (x >= w)
            break;
        const int tick = i % 10 == 0 ? 4 : 2;
        if (i % n == 0)
            dc.text_out(to_pixel(x), cy - tick - th, vl::gui::format_padded(t, 2, decimals));
        draw_line(dc, to_pixel(x), cy + tick, to_pixel(x), cy - tick);
    }
    dc.set_text_align(vl::ui::text_align::left | vl::ui::text_align::top);
    // The label 10 stands for a level of 1: at height 100, 5 lands 25 pixels above the centre,
    // level with a point at 0.5.
    for (int v = -10; v <= 10; v += 5)
        dc.text_out(cx + 2, to_pixel(cy - v * h * 0.05 - th / 2),
                    vl::gui::format_padded(static_cast<double>(v), 2, 1));
}

void EnvEditDisplay::DrawZoomButtons(vl::ui::DeviceContext& dc, int w) {
    const vl::ui::PixelSurface& picture = zoom_picture();
    // Neither glass touches column 0 of the picture, so pixel (0, 0) still holds the white fill
    // and gives the key colour.
    dc.blit_colour_keyed({w - 25, 1, w - 25 + kZoomPictureWidth, 1 + kZoomPictureHeight}, picture,
                         {0, 0}, picture.colour_at(0, 0));
}

void EnvEditDisplay::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    if (w <= 0 || h <= 0)
        return;
    DrawGrid(window, w, h, dc);
    const double p = w / static_cast<double>(span_);
    const int cy = h / 2;
    // The pen found here is kept from this first selection; the loop drops what its own selections
    // return, so the restore at the end brings back the caller's pen.
    const vl::ui::Pen previous = dc.select_pen({vl::ui::PenStyle::solid, 1, kSegmentColour});
    const vl::ui::Brush previous_brush = dc.select_brush(vl::ui::Brush::hollow());
    dc.move_to(to_pixel(offset_ * p), cy);
    const std::vector<Ctl_Env_Edit::env_seg>& segments = editor_.Segments();
    for (size_t i = 0; i < segments.size(); ++i) {
        const int position = static_cast<int>(i);
        dc.select_pen({vl::ui::PenStyle::solid, 1,
                       position == editor_.CurrentSegment() ? kCurrentColour : kSegmentColour});
        const double x = (segments[i].time + offset_) * p;
        const double y = cy - segments[i].level * h * 0.5;
        dc.line_to(to_pixel(x), to_pixel(y));
        const int x0 = to_pixel(x - kPointHalf);
        const int y0 = to_pixel(y - kPointHalf);
        dc.rectangle({x0, y0, x0 + 6, y0 + 6});
        if (position == editor_.SustainSegment()) {
            // The S goes above the box unless it would run off the top: y0 20 puts it above at
            // rows 12 to 18, y0 4 below at the same rows.
            const int y1 = y0 > 6 ? y0 - 8 : y0 + 8;
            const vl::ui::Point letter[] = {{x0, y1 + 6}, {x0 + 6, y1 + 6}, {x0 + 6, y1 + 3},
                                            {x0, y1 + 3}, {x0, y1},         {x0 + 6, y1}};
            dc.polyline(letter);
        }
    }
    dc.select_brush(previous_brush);
    dc.select_pen(previous);
    DrawZoomButtons(dc, w);
}
