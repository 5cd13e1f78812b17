/*
 * Passes messages from a locked queue to one box at a time. Post fills the inbox, and Idle takes
 * the oldest text only while no box is open, so the others stay queued and counted by Waiting.
 * Closing the box clears box_, which lets the next Idle go on.
 */
#include "gui/menus/notices.h"

#include <algorithm>

#include "gui/menus/tooltips.h"

namespace vl::gui {

namespace {

// Dialog units: the text's width and the margins.
constexpr int kTextWidth = 200;
constexpr int kMargin = 7;
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 14;
constexpr int kLineHeight = 8;
constexpr int kMostLines = 20;

}  // namespace

void Notices::Inbox::Post(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(text);
    // Trimming follows the push, so a 51st message pushes out the oldest and the newest is kept.
    while (waiting_.size() > kLongestQueue)
        waiting_.pop_front();
}

bool Notices::Inbox::Take(std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.empty())
        return false;
    text = std::move(waiting_.front());
    waiting_.pop_front();
    return true;
}

size_t Notices::Inbox::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
}

size_t Notices::Waiting() const {
    return inbox_->Size();
}

DialogBoxPopup::Template Notices::Layout(const std::string& text) {
    const ui::Rect text_pixels = DialogBoxPopup::ToPixels({0, 0, kTextWidth, kLineHeight});
    int lines = 0;
    size_t start = 0;
    // The test includes the end, so an empty text still counts as one line. "a", a blank line and
    // "b" make 3 lines: 24 units of text, the button at 7 + 24 + 7 = 38 and a height of 38 + 14 +
    // 7 = 59.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines += std::max<int>(1, int(wrap_text(*dialog_font(), text.substr(start, end - start),
                                                text_pixels.width() - 6)
                                          .size()));
        start = end + 1;
    }
    lines = std::clamp(lines, 1, kMostLines);
    DialogBoxPopup::Template layout;
    layout.width = kTextWidth + 2 * kMargin;
    layout.text = {kMargin, kMargin, kTextWidth, lines * kLineHeight};
    layout.text_framed = false;
    const int button_top = kMargin + lines * kLineHeight + kMargin;
    layout.button = {(layout.width - kButtonWidth) / 2, button_top, kButtonWidth, kButtonHeight};
    layout.height = button_top + kButtonHeight + kMargin;
    return layout;
}

void Notices::Idle() {
    if (box_ != nullptr)
        return;
    std::string text;
    if (!inbox_->Take(text))
        return;
    box_ =
        std::make_unique<DialogBoxPopup>(presenter_, Layout(text), text, [this] { box_.reset(); });
}

}  // namespace vl::gui
