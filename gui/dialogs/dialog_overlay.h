// DialogOverlay: a dialog box drawn over the editor instead of a modal window with a loop of its
// own, so that no host call ever waits for the user. It is a window as large as the editor on
// top of everything else: the box stands in its middle, presses beside the box reach nothing,
// and the keys go to the box while it is shown (Enter is the default button, Escape cancels,
// the rest reach the focused field). Its controls are the editor's own widgets, placed from the
// dialog template's dialog units. A command that ends the dialog only marks it: its owner
// deletes it in the next idle step, outside the input that ended it. GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/visual/paint_object.h"
#include "gui/visual/wnd_ob.h"

class CMyButton;
class CMyEdit;
class CMySpinButtonCtrl;

namespace vl::gui {

class HeadlessDisplay;
class DialogCheckBox;
struct WidgetFont;

// The box of a dialog over the editor: the face within a border, and the caption band at its
// top with the caption in the font given. Every box the editor shows over its panel is drawn
// with it, so that they look alike.
void paint_dialog_box(ui::DeviceContext& dc, const ui::Rect& box, const std::string& caption,
                      const WidgetFont& font);

// A rectangle of a dialog template, in dialog units.
struct DialogUnits {
    int x, y, width, height;
};

class DialogOverlay : public CWndOb {
public:
    static constexpr int kCaptionHeight = 18;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    // Dialog units are those of the dialog's font: a quarter of its average character width
    // across, an eighth of its height down, so that the template's texts fit their places.
    Rect ToPixels(const DialogUnits& units) const;
    // The font's average character size the units are taken from (known once shown).
    Size BaseUnits() const { return base_; }

    DialogOverlay(std::string caption, int width_units, int height_units);
    ~DialogOverlay() override;

    // Opens over the whole display, the controls written from the members, the focus on the
    // first tab stop.
    void Show(HeadlessDisplay& display);
    // Marks the dialog ended; it stays on screen until its owner deletes it.
    void EndDialog() { ended_ = true; }
    bool IsEnded() const { return ended_; }

    const std::string& Caption() const { return caption_; }
    // The box in the window's coordinates (the window is the display's area).
    Rect BoxRect() const { return box_; }
    // A control's rectangle in the window's coordinates; empty for an unknown id.
    Rect ControlRect(int id) const;
    std::vector<std::string> StaticTexts() const;
    // The message of the last field that failed its check; empty while none did.
    const std::string& Message() const { return message_; }
    CMyEdit* Edit(int id) const;
    CMySpinButtonCtrl* Spin(int id) const;
    CMyButton* Button(int id) const;
    DialogCheckBox* Check(int id) const;
    // What a button of that id does when it is released (Enter runs the default button).
    void RunCommand(int id);

    ChildList* Children() override { return &children_; }
    void DrawBackground(DC& dc) override;
    void OnWindowKey(KeyMessage message, int key, int repeat, int flags) override;
    vl::gui::SkinInfo* GetSkin() override { return nullptr; }

protected:
    // ---- Building, from the template's table --------------------------------------------------
    void AddStatic(std::string text, const DialogUnits& units);
    CMyEdit* AddEdit(int id, const DialogUnits& units);
    // An up-down control that writes its position into its buddy field.
    CMySpinButtonCtrl* AddSpin(int id, int buddy_id, const DialogUnits& units);
    CMyButton* AddButton(int id, std::string caption, const DialogUnits& units,
                         bool is_default = false);
    DialogCheckBox* AddCheck(int id, std::string caption, const DialogUnits& units);

    // ---- Data exchange ------------------------------------------------------------------------
    // The field's text as an integer of the range; otherwise the field's message shown, the
    // focus on the field, and none.
    std::optional<int> ReadInt(int id, int low, int high);
    // Writes the number into the field and, for a buddy, its up-down control's position.
    void WriteInt(int id, int value);

    // Members written into the controls, at Show.
    virtual void OnInitDialog() {}
    // A button other than OK and Cancel.
    virtual void OnButton(int) {}
    virtual void OnOK() { EndDialog(); }
    virtual void OnCancel() { EndDialog(); }

private:
    struct Control {
        CVisualOb* visual;
        DialogUnits units;  // in the box, under the caption
    };
    // A template rectangle in the window: in the box, under its caption.
    Rect Placed(const DialogUnits& units) const;
    void Place(int id, CVisualOb* visual, const DialogUnits& units);
    void ShowMessage(std::string message);

    std::string caption_;
    int width_units_;
    int height_units_;
    Size base_{6, 13};
    Rect box_;
    std::map<int, Control> controls_;
    std::vector<std::pair<std::string, DialogUnits>> statics_;
    std::map<int, int> spin_of_buddy_;
    int default_button_ = 0;
    int next_tab_ = 0;
    std::string message_;
    bool ended_ = false;
    ChildList children_;
};

// A check box of a dialog: a box with a tick beside its text, toggled by a click or the space
// bar.
class DialogCheckBox : public CPaintObject {
public:
    explicit DialogCheckBox(std::string caption) : caption_(std::move(caption)) {}
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    const std::string& Caption() const { return caption_; }
    void Paint(DC& dc) override;
    void HandleLButtonDown(int flags, int x, int y) override;
    void HandleKeyDown(int key, int repeat, int flags) override;

private:
    std::string caption_;
    bool checked_ = false;
};

}  // namespace vl::gui
