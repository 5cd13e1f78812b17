/*
 * Computes the layout in two stages: first the column count, radius, row height and angles for the
 * whole switch, then a label corner and a tick for each entry. Angles space the ticks evenly while
 * rows space the labels evenly, so the two can disagree, and a tick is then bent to meet its row.
 * Coordinates are relative to the knob's centre, so NormaliseOrigin has to come after the layout,
 * not before.
 */
#include "gui/widgets/rotary_switch_layout.h"

#include <algorithm>
#include <cmath>

#include "document/it_enum_list.h"
#include "engine/value_list.h"

namespace vl::gui {

namespace {

constexpr float kPi = 3.1415927f;
// Radius the labels sit on, and how much of the knob's width the ticks leave free.
constexpr float kLabelRadius = 35.0f;
constexpr float kTickInner = 0.4f;
// How far the ray may run past the label's row before it is bent into it.
constexpr float kBendTolerance = 0.8f;
constexpr int kLabelGap = 4;

ui::Point truncated(float x, float y) {
    return {static_cast<int>(x), static_cast<int>(y)};
}

}  // namespace

RotarySwitchLayout layout_rotary_switch(const std::string& choice_list, int label_point_size,
                                        ui::Size knob, const std::vector<ui::Size>& label_sizes) {
    RotarySwitchLayout layout;
    float R = kLabelRadius;
    float H = float(label_point_size);
    int lo = 0;
    int hi = 0;
    enum_list_range(choice_list, lo, hi);
    const int N = hi - lo + 1;
    float Y = H * float(N - 1) / 2.0f;
    int E = N;
    bool two_columns = false;
    // One column is too tall for the circle, so the entries are split and the radius grows if
    // needed. Twelve entries at 12 points give Y = 66, then E = 6 and Y = 30, and since 35 - 12 is
    // less than 30, R becomes 36.
    if (Y > kLabelRadius) {
        two_columns = true;
        E = N / 2;
        Y = H * float(E - 1) / 2.0f;
        if (kLabelRadius - H < Y)
            R = Y + H / 2.0f;
    }
    // Spreads few labels over the circle's height: five rows at 12 points get H = 70 / 5 = 14 and
    // Y = 28. The test on E also prevents a division by zero.
    if (E > 0 && 2.0f * R / float(E) > H) {
        H = 2.0f * R / float(E);
        Y = H * float(E - 1) / 2.0f;
    }
    float A = 0.0f;
    float B = 0.0f;
    if (two_columns) {
        // An odd count leaves one entry over, which gets its own step straight below the knob.
        // With N = 13, E is 6 and D is 7, so entry 6 lies at 3.5 steps of pi / 7, a quarter turn.
        const int D = N == 2 * E ? E : E + 1;
        A = kPi / float(D);
        B = -A * float(E - 1) / 2.0f;
    } else if (N > 1) {
        B = -std::asin(std::clamp(Y / R, -1.0f, 1.0f));
        A = -2.0f * B / float(N - 1);
    }
    layout.positions = N;
    layout.rows = E;
    layout.two_columns = two_columns;
    layout.radius = R;
    layout.row_height = H;
    layout.half_height = Y;
    layout.angle_step = A;
    layout.start_angle = B;
    // Both are fractions of a full turn: where the first position lies, and the sweep from first
    // to last.
    layout.knob_offset = B / (2.0f * kPi);
    layout.knob_scale = A * float(N - 1) / (2.0f * kPi);
    layout.knob = {-knob.width / 2, -knob.height / 2, knob.width / 2, knob.height / 2};
    const float L = kTickInner * float(knob.width);

    it_enum_list entries(choice_list);
    int t = 0;
    for (entries.first(); !entries.is_done(); entries.next(), ++t) {
        const ui::Size size = size_t(t) < label_sizes.size() ? label_sizes[size_t(t)] : ui::Size{};
        const float middle = float(E - 1) / 2.0f;
        const float Yt = t < E ? (float(t) - middle) * H : (float(N - t - 1) - middle) * H;
        float X = Yt >= R ? 0.0f : std::sqrt(R * R - Yt * Yt);
        if (two_columns && float(t) > float(N - 1) / 2.0f)
            X = -X;
        const float a = float(t) * A + B;
        const float outer_x = R * std::cos(a);
        const float outer_y = R * std::sin(a);
        const float inner_x = L * std::cos(a);
        const float inner_y = L * std::sin(a);
        RotarySwitchLayout::Label label;
        label.name = entries.current_name();
        label.tick.push_back(truncated(inner_x, inner_y));
        const bool overshoots_up = outer_y < Yt - kBendTolerance && inner_y > Yt;
        const bool overshoots_down = outer_y > Yt + kBendTolerance && inner_y < Yt;
        // The ray passes its row, so it is cut where it crosses Yt and then runs level. With five
        // rows of 14 and a knob 40 wide, entry 1 ends near (31, -15.7) but its row is -14, so it
        // bends near x 28 and runs on to 32.
        if ((overshoots_up || overshoots_down) && outer_y != 0.0f) {
            label.tick.push_back(truncated(outer_x * Yt / outer_y, Yt));
            if (X != 0.0f && Yt != 0.0f)
                label.tick.push_back(truncated(X, Yt));
        } else {
            label.tick.push_back(truncated(outer_x, outer_y));
        }
        float x = 0.0f;
        float y = 0.0f;
        // Near the vertical axis the label is centred above or below its point instead of beside
        // it.
        if (X > -1.0f && X < 1.0f) {
            x = X - float(size.width / 2);
            y = Yt > 0.0f ? Yt + float(kLabelGap) - float(size.height / 2)
                          : Yt - float(size.height);
        } else if (X >= 1.0f) {
            x = X + float(kLabelGap);
            y = Yt - float(size.height / 2);
        } else {
            x = X - float(size.width) - float(kLabelGap);
            y = Yt - float(size.height / 2);
        }
        label.top_left = truncated(x, y);
        layout.labels.push_back(std::move(label));
    }
    return layout;
}

void RotarySwitchLayout::NormaliseOrigin() {
    // The minimum must be complete before anything moves. A second call finds 0 for both and
    // changes nothing.
    int left = knob.left;
    int top = knob.top;
    for (const Label& label : labels) {
        left = std::min(left, label.top_left.x);
        top = std::min(top, label.top_left.y);
        for (const ui::Point& p : label.tick) {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
        }
    }
    knob = knob.offset(-left, -top);
    for (Label& label : labels) {
        label.top_left = {label.top_left.x - left, label.top_left.y - top};
        for (ui::Point& p : label.tick)
            p = {p.x - left, p.y - top};
    }
}

}  // namespace vl::gui
