// A short text and a widget side by side as one item of a row: the program row's "Chan" before
// the channel's widget, or a text alone (no widget). The text is drawn transparent in black, the
// widget is an owned child.
#pragma once

#include <string>

#include "gui/visual/paint_object.h"

class LabelledWidget : public CPaintObject {
public:
    // Pixels between the text and the widget.
    static constexpr int kGap = 4;

    // The widget, when there is one, is owned.
    LabelledWidget(std::string text, CVisualOb* widget);
    ~LabelledWidget() override;

    const std::string& Text() const { return text_; }
    CVisualOb* Widget() const { return widget_; }

    ChildList* Children() override { return &children_; }
    // The text's extent and the gap, then the widget; as high as the taller of the two.
    Size GetPreferredSize() override;
    // The widget right of the text, vertically centred.
    void SetRect(const Rect& rect) override;
    void Paint(DC& dc) override;

private:
    int TextWidth();

    std::string text_;
    CVisualOb* widget_;
    ChildList children_;
};
