/*
 * Draws a titled frame from pieces of one skin picture and takes clicks only near that frame. Open
 * fetches the picture, and both Paint and HitTest derive their measures from it and from the title
 * font's height, so the clickable band follows the drawn line. The rectangle is read from the
 * group once at construction and written back on each SetRect. The group is followed from
 * construction on, so its death is noticed even if the visual never opens.
 */
#include "gui/containers/panel_box_wnd.h"

#include <algorithm>

#include "document/notification_codes.h"
#include "document/panel_box2.h"
#include "gui/containers/layout_visual_rect.h"
#include "gui/skin_font_selector.h"
#include "gui/skins/skin_info.h"
#include "gui/skins/skin_manager.h"

namespace {

constexpr const char* kLinesPicture = "lines";
constexpr const char* kGroupFont = "panel_group";

// The pieces of the "lines" picture: four corners in its W x H frame, a horizontal strip t high
// below the frame (left end, body, right end) and a vertical strip t wide right of it.
struct LinesGeometry {
    int w = 0;  // frame width
    int h = 0;  // frame height
    int e = 0;  // end length
    int t = 0;  // line thickness
    // A picture whose pieces would not advance (or would not exist) draws no frame.
    bool drawable() const { return w - 2 * e > 0 && h - 2 * e > 0 && t > 0 && e >= 0; }
};

// The thickness is what the picture has to the right of its frame: a picture 21 wide with a frame
// 17 wide gives t = 4. The end length is carried in the segment_count field.
LinesGeometry lines_geometry(const vl::gui::CAnimBitmap& lines) {
    LinesGeometry g;
    g.w = lines.geometry.frame_width;
    g.h = lines.geometry.frame_height;
    g.e = lines.geometry.segment_count;
    g.t = lines.picture().width() - g.w;
    return g;
}

}  // namespace

CPanelBoxWnd::CPanelBoxWnd(CPanelBox2* group) : group_(group), followed_(group, this) {
    SetFlags(VF_SIZE_GRIP | VF_OWNED | VF_DRAGGABLE | VF_SELECTABLE | VF_HIT_CHILDREN_WHEN_LOCKED,
             true);
    if (group_ != nullptr) {
        // Set directly, not through SetRect, which would write the rectangle straight back to the
        // group.
        rect_ = vl::gui::panel_rect_of(*group_);
        followed_.follow();
    }
}

CPanelBoxWnd::~CPanelBoxWnd() {
    Close();
}

void CPanelBoxWnd::Close() {
    if (!HasFlags(VF_OPEN))
        return;
    CPaintObject::Close();
    // Without this the subscription would still count as followed, and the next Open would not add
    // the listener again.
    followed_.left();
}

CDocOb* CPanelBoxWnd::DocumentObject() {
    return group_;
}

void CPanelBoxWnd::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    // A dying group is forgotten without a RemoveListener call, and the base class does not see
    // the notification. From here on each use of group_ has to allow for null.
    if (group_ != nullptr && sender == static_cast<Notifier*>(group_) && code == NC_OBJECT_DYING) {
        group_ = nullptr;
        followed_.forget();
        return;
    }
    CPaintObject::OnNotify(sender, code, argument);
    if (code == NC_TITLE)
        Invalidate();
}

void CPanelBoxWnd::Open() {
    vl::gui::SkinInfo* skin = GetSkin();
    lines_ =
        skin != nullptr ? skin->GetBitmap(kLinesPicture, vl::gui::kPictureModeNormal) : nullptr;
    if (lines_ == nullptr)
        return;
    followed_.follow();
    CPaintObject::Open();
}

void CPanelBoxWnd::SetRect(const Rect& rect) {
    CPaintObject::SetRect(rect);
    if (group_ != nullptr)
        vl::gui::store_panel_rect(*group_, rect);
}

// Measures the same font category that Paint writes the title in. Without a skin it is 0, which
// puts the top line at the very top.
int CPanelBoxWnd::GroupFontHeight() {
    vl::gui::SkinInfo* skin = GetSkin();
    if (skin == nullptr)
        return 0;
    return skin->FindFontCategory(kGroupFont).AverageCharSize(skin->manager().fonts()).height;
}

bool CPanelBoxWnd::HitTest(Point point) {
    if (!HasFlags(VF_OPEN) || !IsEditable() || lines_ == nullptr)
        return false;
    const Rect bounds = GetBounds();
    if (!bounds.contains(point))
        return false;
    const int t = std::max(0, lines_geometry(*lines_).t);
    const int f = GroupFontHeight();
    const int inset = t + kBandSlackPixels;
    // The top edge lies deeper because Paint lowers the top line to run through the title. With t
    // = 4 and f = 13 the inset is 8 on three sides and 8 + 2 * 3 = 14 at the top.
    const Rect inner{bounds.left + inset, bounds.top + inset + 2 * (f / 4), bounds.right - inset,
                     bounds.bottom - inset};
    return !inner.contains(point);
}

void CPanelBoxWnd::Paint(DC& dc) {
    if (lines_ == nullptr)
        return;
    const vl::gui::SkinPicture& picture = lines_->picture();
    const LinesGeometry g = lines_geometry(*lines_);
    dc.set_text_colour(0);
    dc.set_background_mode(vl::ui::BackgroundMode::opaque);
    // The tiling loops below advance by w - 2e and h - 2e, so a picture failing this test could
    // keep them from ending.
    if (g.drawable()) {
        const int f = GroupFontHeight();
        const int width = rect_.width();
        const int height = rect_.height();
        const int L = g.t / 2;
        // The top line drops by about half the font height, while the title itself starts at y =
        // 0.
        const int T = g.t / 2 + 2 * (f / 4);
        const int R = width - g.t / 2;
        const int B = height - g.t / 2;
        const int D = R - g.w / 2;
        const int hw = g.w / 2;
        const int hh = g.h / 2;
        picture.Draw(dc, L, T, hw, hh, 0, 0);
        // The + 1 skips the centre column or row of an odd-sized frame: with w = 17, hw is 8 and
        // the right corners come from columns 9 to 16.
        picture.Draw(dc, D, T, hw, hh, hw + 1, 0);
        picture.Draw(dc, L, B - hh, hw, hh, 0, hh + 1);
        picture.Draw(dc, D, B - hh, hw, hh, hw + 1, hh + 1);

        const int body = g.w - 2 * g.e;
        // Lays copies side by side and crops the last: a body of 10 from 20 to 45 gives pieces at
        // 20 and 30 and one 5 wide at 40.
        auto horizontal_body = [&](int from, int to, int y) {
            for (int x = from; x < to; x += body)
                picture.Draw(dc, x, y, std::min(body, to - x), g.t, g.e, g.h);
        };
        int x = L + hw;
        const std::string title = group_ != nullptr ? group_->Title() : std::string();
        if (!title.empty()) {
            // The line's right end piece closes the short stretch before the title, and its left
            // end piece reopens the line after it. That is why the source columns look swapped.
            picture.Draw(dc, L + hw, T, g.e, g.t, g.w - g.e, g.h);
            int title_width = 0;
            if (vl::gui::SkinInfo* skin = GetSkin()) {
                vl::gui::SkinFontSelector font(*skin, dc, kGroupFont,
                                               vl::ui::text_align::left | vl::ui::text_align::top);
                dc.text_out(L + hw + 2 * g.e, 0, title);
                title_width = dc.text_extent(title).width;
                font.Restore();
            }
            // The cap keeps the reopening piece left of the right corner when the title is long.
            // The body then starts at D at the latest and has nothing to draw.
            x = std::min(L + hw + 2 * g.e + title_width + g.e, D - g.e);
            picture.Draw(dc, x, T, g.e, g.t, 0, g.h);
            x += g.e;
        }
        horizontal_body(x, D, T);
        horizontal_body(L + hw, D, B - g.t);
        const int side = g.h - 2 * g.e;
        for (int y = T + hh; y < B - hh; y += side) {
            const int piece = std::min(side, B - hh - y);
            picture.Draw(dc, L, y, g.t, piece, g.w, g.e);
            picture.Draw(dc, R - g.t, y, g.t, piece, g.w, g.e);
        }
    }
    CPaintObject::Paint(dc);
}
