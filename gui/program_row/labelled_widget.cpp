/*
 * Sets a text and an optional child widget on one line. TextWidth gives the column where the
 * widget starts, and measuring, placing and painting all go through it, so the three agree as long
 * as the font is the same.
 */
#include "gui/program_row/labelled_widget.h"

#include <algorithm>

#include "gui/widgets/widget_font.h"
#include "gui/widgets/widget_look.h"

LabelledWidget::LabelledWidget(std::string text, CVisualOb* widget)
    : text_(std::move(text)), widget_(widget) {
    SetFlags(VF_HIT_CHILDREN, true);
    AdoptChild(widget_, false);
}

LabelledWidget::~LabelledWidget() {
    // Done here because the child list is a member of this class and is gone before the base
    // destructors run.
    DeleteOwnedChildren();
}

int LabelledWidget::TextWidth() {
    const vl::gui::WidgetFont font = vl::gui::widget_font(*this);
    // A text 28 pixels wide gives 32 with a widget and 28 alone.
    return font.font->text_extent(text_).width + (widget_ != nullptr ? kGap : 0);
}

vl::ui::Size LabelledWidget::GetPreferredSize() {
    const vl::gui::WidgetFont font = vl::gui::widget_font(*this);
    const Size widget = widget_ != nullptr ? widget_->GetPreferredSize() : Size{0, 0};
    const Size text = font.font->text_extent(text_);
    return {TextWidth() + widget.width, std::max(text.height, widget.height)};
}

void LabelledWidget::SetRect(const Rect& rect) {
    CPaintObject::SetRect(rect);
    if (widget_ == nullptr)
        return;
    const Size widget = widget_->GetPreferredSize();
    const int x = TextWidth();
    // The widget keeps its preferred size: one 20 high in a row 24 high starts at y 2.
    const int y = (rect.height() - widget.height) / 2;
    widget_->SetRect({x, y, x + widget.width, y + widget.height});
}

void LabelledWidget::Paint(DC& dc) {
    const vl::gui::WidgetFont font = vl::gui::widget_font(*this);
    // Saving and restoring keeps the selected font from leaking into later drawing.
    const int level = dc.save();
    dc.select_font(font.font);
    vl::gui::widget_look::draw_text_line(dc, {0, 0, TextWidth(), rect_.height()}, 0, text_,
                                         vl::ui::rgb(0, 0, 0));
    dc.restore(level);
}
