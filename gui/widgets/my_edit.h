// CMyEdit: a one-line edit field that shows a parameter's text and writes the edited text back
// when it loses the keyboard focus, only when something was typed (Enter and Tab move the focus
// on, so they commit too). It keeps a caret and a selection, scrolls sideways to keep the caret
// in view, and can be read-only. A spin button may be attached: the up and down keys step it.
#pragma once

#include <string>

#include "gui/widgets/widget_window.h"

class CMySpinButtonCtrl;

class CMyEdit : public WidgetWindow {
public:
    // What a commit writes at most.
    static constexpr size_t kLongestCommit = 255;

    explicit CMyEdit(int kind);
    CMyEdit(const Rect& rect, int kind);
    ~CMyEdit() override;

    // Binds, shows tooltips, and edits what the parameter holds (its data type).
    void Watch(generic_parameter* parameter);
    void OnValueChanged() override;
    // Read-only exactly while the parameter is not editable.
    void OnStateChanged() override;
    std::string GetTooltipText() override;
    void Open() override;
    // Width in characters (6 for text, 4 for numbers when not set) by the average character.
    Size GetPreferredSize() override;
    void SetFocus() override;

    void SetWidthInChars(int count) { width_in_chars_ = count; }
    int WidthInChars() const { return width_in_chars_; }
    int Kind() const { return kind_; }
    // Writes the text to the parameter whatever the modified flag (the spin button's steps).
    void CommitNow();
    // Setters for panel code: each shows the text and clears the modified flag.
    void SetText(const std::string& text);
    void SetInt(int value);
    void SetFloat(float value);
    int GetInt() const;
    void SetReadOnly(bool read_only);
    void SetEditable(bool editable) { SetReadOnly(!editable); }
    bool IsReadOnly() const { return HasFlags(VF_READ_ONLY); }

    // What the field holds and shows; the platform's own text, as a spin button writes it.
    const std::string& WindowText() const { return text_; }
    void SetWindowText(const std::string& text);
    bool IsModified() const { return modified_; }
    // The caret and the other end of the selection, as byte offsets into the text.
    size_t Caret() const { return caret_; }
    size_t Anchor() const { return anchor_; }
    std::string SelectedText() const;
    int ScrollX() const { return scroll_x_; }
    void SetSpinPartner(CMySpinButtonCtrl* spin) { spin_ = spin; }

    void PaintWidget(DC& dc, const Rect& client) override;
    void OnWidgetMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;
    void OnWidgetKey(vl::gui::KeyMessage message, int key, int repeat, int flags) override;
    void OnWidgetFocusLost() override;

private:
    void ShowText(const std::string& text);
    void SelectAll();
    void ReplaceSelection(const std::string& inserted);
    void MoveCaret(size_t position, bool extend);
    // The text's x of a byte offset, before scrolling, and the offset nearest to an x.
    int OffsetX(size_t offset);
    size_t OffsetAt(int client_x);
    void KeepCaretVisible();
    Rect TextArea() const;

    int width_in_chars_ = -1;
    int kind_;
    bool modified_ = false;
    std::string text_;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    int scroll_x_ = 0;
    bool selecting_ = false;
    CMySpinButtonCtrl* spin_ = nullptr;  // not owned; it tells us when it goes
};
