// CMyTextLabel: one line of text in a skin font category, left-aligned, centred or right-aligned,
// on a filled or transparent background. It can follow a parameter (it then shows the parameter's
// display text) or an object's title. Clicks pass through it to what lies below. A label whose
// text colour is still white when it opens takes its category's colour. GUI thread only.
#pragma once

#include <string>

#include "document/control_mapper.h"
#include "gui/text_label_look.h"
#include "gui/visual/paint_object.h"

class CMyTextLabel : public CPaintObject {
public:
    static constexpr const char* kDefaultFontCategory = "control_label";

    CMyTextLabel(std::string text, const Rect& rect, bool transparent);
    ~CMyTextLabel() override;

    void SetText(std::string text);
    void SetTransparent(bool on);
    void SetCentred(bool on);
    void SetRightAligned(bool on);
    void SetTextColour(vl::ui::ColourRef colour);
    void SetBackColour(vl::ui::ColourRef colour);
    // Used from the next paint on.
    void SetFontCategory(std::string name) { font_category_ = std::move(name); }
    // Follows the parameter's display text from now on (none: stops following).
    void Watch(generic_parameter* parameter) { watcher_.Watch(parameter); }
    generic_parameter* WatchedParameter() const { return watcher_.parameter(); }

    const std::string& Text() const { return look_.text; }
    vl::ui::ColourRef TextColour() const { return look_.text_colour; }
    vl::ui::ColourRef BackColour() const { return look_.background_colour; }
    int32_t Style() const { return look_.style; }
    const std::string& FontCategory() const { return font_category_; }

    // A title (code 10) becomes the text.
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    void Open() override;
    // The text's extent in the category's font; an empty text measures one space.
    Size GetPreferredSize() override;
    void Paint(DC& dc) override;

protected:
    // The watched parameter changed: its display text is shown.
    virtual void OnValueChanged();

    vl::gui::TextLabelLook look_;

private:
    // Stands in the parameter's listeners for the label, whose own notifications are a visual
    // object's.
    class Watcher : public ParamWatcher {
    public:
        explicit Watcher(CMyTextLabel& label) : label_(label) {}
        void OnValueChanged() override { label_.OnValueChanged(); }

    private:
        CMyTextLabel& label_;
    };

    std::string font_category_ = kDefaultFontCategory;
    Watcher watcher_{*this};
};
