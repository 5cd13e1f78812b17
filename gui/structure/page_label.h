// A line of text on a properties page, drawn as the panel's text labels draw it (skin category
// "control_label", opaque or transparent), with its text taken from a function each time it is
// measured or painted so it can follow a parameter.
#pragma once

#include <functional>
#include <string>

#include "gui/text_label_look.h"
#include "gui/visual/paint_object.h"

class PageLabel : public CPaintObject {
public:
    PageLabel(std::function<std::string()> text, int32_t style, vl::ui::ColourRef colour);
    ~PageLabel() override;

    std::string Text() const { return text_(); }
    const vl::gui::TextLabelLook& Look() const { return look_; }

    void Open() override;
    Size GetPreferredSize() override;
    void Paint(DC& dc) override;

private:
    std::function<std::string()> text_;
    vl::gui::TextLabelLook look_;
};

// A push button with a caption: pushed in while the mouse holds it, it runs its action on
// release over it.
class PageButton : public CPaintObject {
public:
    static constexpr int kMarginPixels = 4;

    PageButton(std::string caption, std::function<void()> action);
    ~PageButton() override;

    const std::string& Caption() const { return caption_; }
    bool Pushed() const { return pushed_; }

    Size GetPreferredSize() override;
    void Paint(DC& dc) override;
    void HandleLButtonDown(int flags, int x, int y) override;
    void HandleLButtonUp(int flags, int x, int y) override;

private:
    std::string caption_;
    std::function<void()> action_;
    bool pushed_ = false;
};
