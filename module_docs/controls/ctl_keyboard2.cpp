/*
 * Turns mouse positions and key codes into notes, and notes into press and release notifications
 * for the engine unit. NoteAt and KeyToNote do the mapping without touching any state; the
 * handlers then choose between Press and Release by looking at latch_ and held_, and ask for a
 * redraw. Press and Release keep held_ in step with what the unit was told, and ForgetUnit clears
 * all of it when the unit goes.
 */
#include "module_docs/controls/ctl_keyboard2.h"

#include <algorithm>
#include <utility>

#include "document/notification_codes.h"
#include "engine/ug_base.h"
#include "platform/archive.h"
#include "platform/message_sink.h"

namespace {

constexpr int kNoteCount = 128;
// Of each 14 half-key positions, 5 is the gap between E and F (no black key there).
constexpr int kHalfKeysPerOctave = 14;
constexpr int kEFGap = 5;

struct key_note {
    char key;
    int note;
};

// The bottom letter row starts at 48 and the Q row at 60, an octave higher; the row above each
// supplies its black keys.
constexpr key_note kKeyNotes[] = {
    {'Z', 48}, {'S', 49}, {'X', 50}, {'D', 51}, {'C', 52}, {'V', 53}, {'G', 54}, {'B', 55},
    {'H', 56}, {'N', 57}, {'J', 58}, {'M', 59}, {'Q', 60}, {'2', 61}, {'W', 62}, {'3', 63},
    {'E', 64}, {'R', 65}, {'5', 66}, {'T', 67}, {'6', 68}, {'Y', 69}, {'7', 70}, {'U', 71},
    {'I', 72}, {'9', 73}, {'O', 74}, {'0', 75}, {'P', 76},
};

}  // namespace

std::unique_ptr<CDocOb> Ctl_Keyboard2::Create(Module_Info* type) {
    return std::make_unique<Ctl_Keyboard2>(type);
}

const vl::ArchiveClass& Ctl_Keyboard2::archive_class() {
    static const vl::ArchiveClass record("Ctl_Keyboard2", 1, vl::SchemaRule::exact,
                                         &CUG::archive_class(),
                                         vl::archive_factory<Ctl_Keyboard2>());
    return record;
}

void Ctl_Keyboard2::Serialize(vl::Archive& ar) {
    CUG::Serialize(ar);
    // The order of these four fields is the file layout, so it must not change.
    ar.io(panel_rect_.left);
    ar.io(panel_rect_.top);
    ar.io(panel_rect_.right);
    ar.io(panel_rect_.bottom);
}

DocRect Ctl_Keyboard2::GetRect(int view) {
    return view == kPanelView ? panel_rect_ : CUG::GetRect(view);
}

void Ctl_Keyboard2::SetRect(int view, const DocRect& rect) {
    if (view != kPanelView) {
        CUG::SetRect(view, rect);
        return;
    }
    if (rect == panel_rect_)
        return;
    panel_rect_ = rect;
    Notify(NC_RECT_CHANGED, kPanelView);
}

void Ctl_Keyboard2::ForgetUnit() {
    held_.fill(0);
    Redraw();
    CUG::ForgetUnit();
}

int Ctl_Keyboard2::NoteAt(int width, int height, int x, int y) {
    const int key_width = width / 50 + 4;
    // White keys take the even half-key positions and black keys the odd ones between them. At
    // width 120 a key is 120 / 50 + 4 = 6 pixels wide, so x = 20 gives c = 2 * 3 = 6.
    int c = 2 * (x / key_width);
    if (y < height / 2) {
        // The upper half tries the boundary between white keys nearest to x. With 6-pixel keys, x
        // = 6 gives a = 2 * (9 / 6) - 1 = 1, a black key, while x = 18 gives a = 5, the E-F gap,
        // so c keeps the white key's 6.
        const int a = 2 * ((x + key_width / 2) / key_width) - 1;
        if (a % kHalfKeysPerOctave != 0 && a % kHalfKeysPerOctave != kEFGap)
            c = a;
    }
    // Positions beyond the E-F gap move down to become semitones: position 6 (F) becomes 5, and in
    // the first octave that is note 5 + 0 + 36 = 41.
    int s = c % kHalfKeysPerOctave;
    if (s > 4)
        --s;
    if (s > 11)
        --s;
    const int note = s + 12 * (c / kHalfKeysPerOctave) + kFirstWhiteNote;
    // A wide display can reach past the last note; the clamp keeps the result a valid index into
    // held_, which Press does not check.
    return std::clamp(note, 0, kNoteCount - 1);
}

std::optional<int> Ctl_Keyboard2::KeyToNote(uint32_t key) {
    for (const key_note& entry : kKeyNotes) {
        const auto upper = static_cast<uint32_t>(static_cast<unsigned char>(entry.key));
        const bool letter = entry.key >= 'A' && entry.key <= 'Z';
        // Letters match in both cases: 'Q' is 81 and 'q' is 113, and both give note 60.
        if (key == upper || (letter && key == upper + ('a' - 'A')))
            return entry.note;
    }
    return std::nullopt;
}

bool Ctl_Keyboard2::IsHeld(int note) const {
    return note >= 0 && note < kNoteCount && held_[static_cast<size_t>(note)] != 0;
}

// The caller must have made sure that a unit exists and that the note is from 0 to 127.
void Ctl_Keyboard2::Press(int note) {
    mouse_key_ = note;
    held_[static_cast<size_t>(note)] = 1;
    Unit()->post_ui_notify(kNotifyPress, note);
}

void Ctl_Keyboard2::Release(int note) {
    Unit()->post_ui_notify(kNotifyRelease, note);
    held_[static_cast<size_t>(note)] = 0;
    mouse_key_ = kNoNote;
}

void Ctl_Keyboard2::Redraw() {
    Notify(NC_CONTENT_CHANGED, 0);
}

void Ctl_Keyboard2::KeyEvent(int note, bool down) {
    if (Unit() == nullptr || note < 0 || note >= kNoteCount)
        return;
    if (latch_) {
        if (!down)
            return;
        if (IsHeld(note)) {
            down = false;
        }
    }
    if (down) {
        Press(note);
        Redraw();
    } else if (IsHeld(note)) {
        Release(note);
        Redraw();
    }
}

void Ctl_Keyboard2::ReleaseAll() {
    for (int note = 0; note < kNoteCount; ++note) {
        if (IsHeld(note) && Unit() != nullptr && !latch_) {
            Release(note);
            Redraw();
        }
    }
}

void Ctl_Keyboard2::SetLatch(bool latch) {
    if (latch == latch_)
        return;
    // Must be stored before ReleaseAll, which releases nothing while latch_ is true.
    latch_ = latch;
    if (!latch_)
        ReleaseAll();
    Redraw();
}

void Ctl_Keyboard2::OnLButtonDown(int x, int y, int width, int height) {
    if (x < kLatchCornerPixels && y < kLatchCornerPixels) {
        SetLatch(!latch_);
        return;
    }
    const int note = NoteAt(width, height, x, y);
    // The latch corner has returned by now, so a drag that starts there plays nothing.
    captured_ = true;
    if (Unit() == nullptr)
        return;
    if (latch_ && IsHeld(note))
        Release(note);
    else
        Press(note);
    Redraw();
}

void Ctl_Keyboard2::OnMouseMove(int x, int y, int width, int height) {
    if (!captured_)
        return;
    const int note = NoteAt(width, height, x, y);
    if (note == mouse_key_)
        return;
    // Saved first because Press and Release both overwrite mouse_key_.
    const int previous = mouse_key_;
    if (Unit() != nullptr) {
        if (latch_ && IsHeld(note))
            Release(note);
        else
            Press(note);
        Redraw();
    }
    if (!latch_ && previous != kNoNote) {
        KeyEvent(previous, false);
        // Releasing the previous key has reset mouse_key_ to kNoNote. Without putting the new key
        // back, OnLButtonUp would find nothing to release and the note would keep sounding.
        mouse_key_ = note;
    }
}

void Ctl_Keyboard2::OnLButtonUp() {
    captured_ = false;
    if (Unit() == nullptr) {
        vl::post_message("Press 'Play' button before using the keyboard.");
        return;
    }
    // mouse_key_ may be kNoNote here; IsHeld answers false for it.
    if (!latch_ && IsHeld(mouse_key_)) {
        Release(mouse_key_);
        Redraw();
    }
}

void Ctl_Keyboard2::OnKeyDown(uint32_t key, uint32_t flags, bool shift_or_ctrl) {
    if ((flags & kKeyRepeatFlag) != 0 || shift_or_ctrl || Unit() == nullptr)
        return;
    const std::optional<int> note = KeyToNote(key);
    if (!note)
        return;
    if (latch_ && IsHeld(*note))
        Release(*note);
    else
        Press(*note);
    Redraw();
}

void Ctl_Keyboard2::OnKeyUp(uint32_t key, bool shift_or_ctrl) {
    if (shift_or_ctrl || Unit() == nullptr || latch_)
        return;
    const std::optional<int> note = KeyToNote(key);
    if (!note || !IsHeld(*note))
        return;
    Release(*note);
    Redraw();
}
