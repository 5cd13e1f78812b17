// Ctl_Keyboard2: the module of "KeyBoard", a piano keyboard on the panel. Keys pressed with the
// mouse on its display or typed on the computer keyboard reach its engine unit as GUI
// notifications (3 press, 4 release, with the note), which the unit sends as MIDI notes. In
// latch mode a press toggles a key and releases do nothing; turning latch off releases every
// held key. Without an engine unit the keyboard plays nothing.
//
// Archive record ("Ctl_Keyboard2", schema 1, base "CUG"): the CUG record, then the panel
// rectangle (16 bytes). Latch mode and key states are not stored.
//
// GUI thread only. The display is the panel GUI's (gui/displays); the hit test and the key
// handling here are what its mouse and key messages call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "document/cug.h"
#include "document/doc_rect.h"

class Ctl_Keyboard2 : public CUG {
public:
    static constexpr int kPanelView = 128;
    static constexpr DocRect kInitialPanelRect{0, 0, 10, 10};
    static constexpr int kDisplayWidth = 120;
    static constexpr int kDisplayHeight = 19;
    static constexpr int kFirstWhiteNote = 36;
    // The "T" corner of the display that toggles latch mode.
    static constexpr int kLatchCornerPixels = 11;
    // Key messages whose previous-state bit is set are auto-repeats.
    static constexpr uint32_t kKeyRepeatFlag = 0x4000;
    static constexpr int kNotifyPress = 3;
    static constexpr int kNotifyRelease = 4;
    static constexpr int kNoNote = -1;

    explicit Ctl_Keyboard2(Module_Info* type = nullptr) : CUG(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // View 128 is the panel rectangle; other views are the module's.
    DocRect GetRect(int view) override;
    void SetRect(int view, const DocRect& rect) override;
    // Every key comes up with the engine: states cleared, display redrawn (28).
    void ForgetUnit() override;

    // The note under (x, y) of a display of width w and height h, 0 to 127.
    static int NoteAt(int width, int height, int x, int y);
    // The note of a key code (letters by upper- and lower-case codes, a few digits), if any.
    static std::optional<int> KeyToNote(uint32_t key);

    // A press or release request for a note: nothing without a unit; in latch mode a release
    // is ignored and a press of a held key releases it.
    void KeyEvent(int note, bool down);
    // Releases every held key (latch mode off and a unit present).
    void ReleaseAll();
    void SetLatch(bool latch);
    bool Latch() const { return latch_; }

    // Mouse on the display (w x h pixels); the display holds the capture from down to up.
    void OnLButtonDown(int x, int y, int width = kDisplayWidth, int height = kDisplayHeight);
    void OnMouseMove(int x, int y, int width = kDisplayWidth, int height = kDisplayHeight);
    void OnLButtonUp();
    // Computer keyboard: auto-repeats and keys with Shift or Ctrl held play nothing.
    void OnKeyDown(uint32_t key, uint32_t flags, bool shift_or_ctrl = false);
    void OnKeyUp(uint32_t key, bool shift_or_ctrl = false);

    bool IsHeld(int note) const;
    int MouseKey() const { return mouse_key_; }

private:
    void Press(int note);
    void Release(int note);
    void Redraw();

    DocRect panel_rect_ = kInitialPanelRect;
    bool latch_ = false;
    bool captured_ = false;
    int mouse_key_ = kNoNote;
    std::array<uint8_t, 128> held_{};
};
