/*
 * Implements a single-line edit field on its own text, caret and painting. text_ holds the
 * characters, and the selection is whatever lies between caret_ and anchor_, in either order. Text
 * from the parameter comes in through ShowText and counts as unmodified; typing goes through
 * ReplaceSelection, which sets modified_. Losing the focus writes modified text to the parameter,
 * so the parameter does not see each keystroke.
 */
#include "gui/widgets/my_edit.h"

#include <algorithm>

#include "document/generic_parameter.h"
#include "gui/visual/modifier_keys.h"
#include "gui/widgets/my_spin_button_ctrl.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"
#include "platform/text_number.h"

namespace look = vl::gui::widget_look;
namespace keys = vl::gui::keys;

namespace {

// The border and the 1-pixel margins on each side.
constexpr int kBorder = 1;
constexpr int kMargin = 1;

constexpr int kTextKind = DT_TEXT;

}  // namespace

CMyEdit::CMyEdit(int kind) : kind_(kind) {
    SetFlags(kind == kTextKind ? VF_FILL_WIDTH : VF_CENTRE, true);
}

CMyEdit::CMyEdit(const Rect& rect, int kind) : CMyEdit(kind) {
    rect_ = rect;
}

CMyEdit::~CMyEdit() {
    // The spin button is told to forget this field before it goes, so that it keeps no pointer to
    // a destroyed buddy.
    if (spin_ != nullptr)
        spin_->SetBuddy(nullptr);
    Close();
}

void CMyEdit::Watch(generic_parameter* parameter) {
    SetFlags(VF_TOOLTIP, true);
    ParamWatcher::Watch(parameter);
    // From here on the parameter's type decides the default width in GetPreferredSize, in place of
    // the kind given to the constructor.
    if (parameter != nullptr)
        kind_ = parameter->datatype();
}

void CMyEdit::OnValueChanged() {
    generic_parameter* bound = parameter();
    if (bound == nullptr)
        return;
    // Without a window the text is not taken over here; Open fetches it. Clearing modified_ below
    // means that a new parameter value replaces typing not yet written.
    if (HasWindow())
        ShowText(bound->get_text());
    modified_ = false;
}

void CMyEdit::OnStateChanged() {
    if (generic_parameter* bound = parameter())
        SetReadOnly(!bound->is_editable());
}

std::string CMyEdit::GetTooltipText() {
    generic_parameter* bound = parameter();
    return bound != nullptr ? bound->description() : std::string();
}

void CMyEdit::Open() {
    WidgetWindow::Open();
    OnStateChanged();
    if (generic_parameter* bound = parameter()) {
        ShowText(bound->get_text());
        modified_ = false;
    }
}

vl::ui::Size CMyEdit::GetPreferredSize() {
    // A width of -1 means none was set: text fields then ask for 6 characters, others for 4. At an
    // average of 6 pixels, 4 characters give 26.
    const int chars = width_in_chars_ != -1 ? width_in_chars_ : (kind_ == kTextKind ? 6 : 4);
    const Size average = Font().average_char;
    return {chars * average.width + 2, average.height};
}

void CMyEdit::SetFocus() {
    // Read before the base call, so that only a newly gained focus selects the whole text; a
    // further click in a focused field must not.
    const bool had_focus = HasWindowFocus();
    WidgetWindow::SetFocus();
    if (!had_focus) {
        SelectAll();
        Repaint();
    }
}

// Writes at once, without waiting for the focus to leave. Only the written copy is cut to
// kLongestCommit; text_ and modified_ are not touched here.
void CMyEdit::CommitNow() {
    if (generic_parameter* bound = parameter())
        bound->set_text(text_.substr(0, kLongestCommit));
}

void CMyEdit::SetText(const std::string& text) {
    ShowText(text);
    modified_ = false;
}

void CMyEdit::SetInt(int value) {
    SetText(vl::format_int(value));
}

void CMyEdit::SetFloat(float value) {
    SetText(vl::format_fixed(value, 3));
}

int CMyEdit::GetInt() const {
    return int(vl::parse_int(text_));
}

void CMyEdit::SetReadOnly(bool read_only) {
    if (SetFlags(VF_READ_ONLY, read_only))
        return;
    Repaint();
}

void CMyEdit::SetWindowText(const std::string& text) {
    ShowText(text);
    // The platform's change notification: the new text counts as typed.
    modified_ = true;
}

// A focused field selects the new text whole, so that typing replaces it; any other shows it from
// the start. The scroll is reset first and then worked out again for the new text. modified_ is
// left to the caller.
void CMyEdit::ShowText(const std::string& text) {
    text_ = text;
    caret_ = anchor_ = std::min(caret_, text_.size());
    if (HasWindowFocus())
        SelectAll();
    else
        caret_ = anchor_ = 0;
    scroll_x_ = 0;
    KeepCaretVisible();
    Repaint();
}

std::string CMyEdit::SelectedText() const {
    const size_t from = std::min(caret_, anchor_);
    return text_.substr(from, std::max(caret_, anchor_) - from);
}

void CMyEdit::SelectAll() {
    anchor_ = 0;
    caret_ = text_.size();
    KeepCaretVisible();
}

// Handles insertion and deletion alike: an empty selection inserts at the caret, an empty string
// deletes. With "1234", anchor 1 and caret 3, inserting "9" gives "194" with the caret at 2. The
// read-only state is not tested here, so callers must do it.
void CMyEdit::ReplaceSelection(const std::string& inserted) {
    const size_t from = std::min(caret_, anchor_);
    const size_t to = std::max(caret_, anchor_);
    text_.replace(from, to - from, inserted);
    caret_ = anchor_ = from + inserted.size();
    modified_ = true;
    KeepCaretVisible();
    Repaint();
}

// Positions past the end are clamped, which lets callers pass caret_ + 1 freely. With extend the
// anchor stays, and the selection grows or shrinks from there.
void CMyEdit::MoveCaret(size_t position, bool extend) {
    caret_ = std::min(position, text_.size());
    if (!extend)
        anchor_ = caret_;
    KeepCaretVisible();
    Repaint();
}

vl::ui::Rect CMyEdit::TextArea() const {
    const Rect client{0, 0, rect_.width(), rect_.height()};
    return {client.left + kBorder + kMargin, client.top + kBorder, client.right - kBorder - kMargin,
            client.bottom - kBorder};
}

// The width of the text before offset, measured from the start of the text and without the scroll.
int CMyEdit::OffsetX(size_t offset) {
    return Font().font->text_extent(std::string_view(text_).substr(0, offset)).width;
}

// Finds the gap between characters nearest to the click; a tie goes to the left one. With 6-pixel
// characters, no scroll and the text area at 2, a click at 12 gives x = 10 and picks offset 2,
// which lies at 12.
size_t CMyEdit::OffsetAt(int client_x) {
    const int x = client_x - TextArea().left + scroll_x_;
    size_t best = 0;
    int best_distance = std::abs(x);
    for (size_t offset = 1; offset <= text_.size(); ++offset) {
        const int distance = std::abs(OffsetX(offset) - x);
        if (distance < best_distance) {
            best = offset;
            best_distance = distance;
        }
    }
    return best;
}

// Scrolls only when the caret would leave the view, and just far enough. The + 1 keeps room for
// the caret's own column: at x = 80 in a view 40 wide the scroll becomes 41 and the caret lands on
// column 39.
void CMyEdit::KeepCaretVisible() {
    const int view = std::max(1, TextArea().width());
    const int x = OffsetX(caret_);
    if (x < scroll_x_)
        scroll_x_ = x;
    else if (x >= scroll_x_ + view)
        scroll_x_ = x - view + 1;
}

void CMyEdit::OnWidgetMouse(vl::gui::MouseMessage message, int, Point point, int) {
    switch (message) {
        case vl::gui::MouseMessage::press:
            // The platform's handling first: focus, caret at the click, a drag selects.
            SetFocus();
            // Comes after SetFocus, whose select-all would otherwise replace the clicked position.
            // With Shift held the anchor stays, so the selection runs from it to the click.
            MoveCaret(OffsetAt(point.x), vl::gui::ModifierKeys::shift_held());
            selecting_ = true;
            CaptureWidget();
            SelectOnClick();
            break;
        case vl::gui::MouseMessage::move:
            if (selecting_)
                MoveCaret(OffsetAt(point.x), true);
            break;
        case vl::gui::MouseMessage::release:
            selecting_ = false;
            ReleaseWidgetCapture();
            break;
        default:
            break;
    }
}

void CMyEdit::OnWidgetKey(vl::gui::KeyMessage message, int key, int, int) {
    if (message == vl::gui::KeyMessage::character) {
        MoveFocus(key);
        if (key == '\r' || key == '\t' || IsReadOnly())
            return;
        if (key == keys::kBackspace) {
            // With nothing selected, the character before the caret is selected and then deleted.
            // At the start of the text nothing happens and modified_ stays as it was.
            if (caret_ == anchor_ && caret_ > 0)
                anchor_ = caret_ - 1;
            if (caret_ != anchor_)
                ReplaceSelection({});
            return;
        }
        // Drops the remaining control characters and codes that do not fit in one byte.
        if (key < 32 || key > 255)
            return;
        ReplaceSelection(std::string(1, char(key)));
        return;
    }
    if (message != vl::gui::KeyMessage::down)
        return;
    const bool extend = vl::gui::ModifierKeys::shift_held();
    switch (key) {
        case keys::kLeft:
            // Without Shift, an arrow key first collapses a selection to its near end: with anchor
            // 2 and caret 5, Left goes to 2 and Right to 5.
            if (!extend && caret_ != anchor_)
                MoveCaret(std::min(caret_, anchor_), false);
            else
                MoveCaret(caret_ > 0 ? caret_ - 1 : 0, extend);
            break;
        case keys::kRight:
            if (!extend && caret_ != anchor_)
                MoveCaret(std::max(caret_, anchor_), false);
            else
                MoveCaret(caret_ + 1, extend);
            break;
        case keys::kHome:
            MoveCaret(0, extend);
            break;
        case keys::kEnd:
            MoveCaret(text_.size(), extend);
            break;
        case keys::kDelete:
            if (IsReadOnly())
                break;
            if (caret_ == anchor_ && caret_ < text_.size())
                anchor_ = caret_ + 1;
            if (caret_ != anchor_)
                ReplaceSelection({});
            break;
        case keys::kUp:
        case keys::kDown:
            // The arrow keys work the attached spin button, if there is one, one step at a time.
            if (spin_ != nullptr)
                spin_->Step(key == keys::kUp ? 1 : -1);
            break;
        default:
            break;
    }
}

void CMyEdit::OnWidgetFocusLost() {
    // Ends a drag still in progress, so that later moves no longer select.
    selecting_ = false;
    ReleaseWidgetCapture();
    if (text_.size() > kLongestCommit)
        text_.resize(kLongestCommit);
    if (!modified_)
        return;
    // Cleared before the write, so the same typing is not written again the next time the focus
    // leaves.
    modified_ = false;
    if (generic_parameter* bound = parameter())
        bound->set_text(text_);
    // The text may be shorter by now, through the cut above or a text shown during the write, so
    // the caret is brought back inside it.
    caret_ = anchor_ = std::min(caret_, text_.size());
}

void CMyEdit::PaintWidget(DC& dc, const Rect& client) {
    dc.fill_solid_rect(client,
                       IsReadOnly() || !IsEnabled() ? look::face() : look::window_background());
    look::draw_border(dc, client);
    const Rect area = TextArea();
    const int level = dc.save();
    dc.intersect_clip_rect(area);
    dc.select_font(Font().font);
    const int x0 = area.left - scroll_x_;
    const vl::ui::ColourRef ink = IsEnabled() ? look::window_text() : look::grey_text();
    look::draw_text_line(dc, area, x0, text_, ink);
    const bool focused = HasWindowFocus();
    if (focused && caret_ != anchor_) {
        const size_t from = std::min(caret_, anchor_);
        const size_t to = std::max(caret_, anchor_);
        const int left = x0 + OffsetX(from);
        const int right = x0 + OffsetX(to);
        const Rect band{left, area.top, right, area.bottom};
        // Selected text is painted over the normal text from the same x0 and clipped to the band,
        // so the letters keep their places and only the colours change.
        dc.fill_solid_rect(band, look::selection_background());
        const int band_level = dc.save();
        dc.intersect_clip_rect(band);
        look::draw_text_line(dc, area, x0, text_, look::selection_text());
        // Lifts the band's clip, which could otherwise hide the caret at the edge of the
        // selection.
        dc.restore(band_level);
    }
    if (focused) {
        const int height = dc.text_metrics().height;
        const int top = area.top + (area.height() - height) / 2;
        const int x = x0 + OffsetX(caret_);
        dc.fill_solid_rect({x, std::max(area.top, top), x + 1, std::min(area.bottom, top + height)},
                           look::window_text());
    }
    dc.restore(level);
}
