// The generic parameter page of a hosted plug-in without an editor of its own ("Panel Edit..." of
// its "VST Plugin" module), shown by the editor over its panel as it shows its dialogs: a box with
// the title it was opened with in its caption and a close box, holding the module's parameter
// table in a scroll decorator. The box is as large as the page asks, within the editor, and the
// decorator scrolls what does not fit; the caption drags it. It does not hold the panel back:
// the panel beside it and other pages keep working.
//
// The page shows the module's parameters only while they last: when the module goes, or its
// plug-in is loaded again, the page is dropped at once, before anything could paint or press it.
// The close box and Escape, while the page has the keys, close the box; a closed box stays until
// its owner deletes it in the next idle step, outside the input that closed it. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "gui/visual/wnd_ob.h"

class CControlClient_vst1;
class CMyButton;
class Ctl_VST_Plugin;
class ScrollDecorator;
class generic_parameter;

namespace vl::gui {
class HeadlessDisplay;
}

class HostedPageFrame : public CWndOb {
public:
    static constexpr int kBorderPixels = 1;
    // The face shown around the page, inside the border and under the caption.
    static constexpr int kMarginPixels = 4;
    static constexpr int kCloseBoxSide = 14;
    // What the box keeps at least, for the caption's text and the close box.
    static constexpr int kNarrowestPixels = 120;
    // How far each further open page stands from the one before.
    static constexpr int kCascadePixels = 18;

    HostedPageFrame(Ctl_VST_Plugin& module, std::string title);
    ~HostedPageFrame() override;

    // Opens over the display, centred, moved down and right by cascade steps.
    void Show(vl::gui::HeadlessDisplay& display, int cascade);
    // Marks the box closed; its owner deletes it.
    void CloseBox() { closed_ = true; }
    bool IsClosed() const { return closed_; }
    // While it shows that module's parameters.
    bool Shows(const Ctl_VST_Plugin& module) const;

    const std::string& Title() const { return title_; }
    // On the editor's surface; empty while it is not open.
    Rect BoxRect() const;
    Rect CloseBoxRect() const;
    // None once the page was dropped.
    ScrollDecorator* Decorator() const { return decorator_; }
    CControlClient_vst1* Page() const { return page_; }

    ChildList* Children() override { return &children_; }
    void Open() override {}
    void Close() override;
    // A parameter of the module that goes takes the page with it.
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    vl::gui::SkinInfo* GetSkin() override;
    void DrawBackground(DC& dc) override;
    void OnWindowMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;

private:
    // The box's size for the page, within the surface.
    Size BoxSize(const vl::ui::Rect& surface);
    void DropPage();
    void StopWatching();

    Ctl_VST_Plugin* module_;  // none once the page was dropped
    std::string title_;
    std::string skin_name_;
    std::vector<generic_parameter*> watched_;
    ScrollDecorator* decorator_;  // owned as a child, with the page in it
    CControlClient_vst1* page_;
    CMyButton* close_box_;  // owned as a child
    bool closed_ = false;
    bool dragging_ = false;
    Point drag_from_;
    ChildList children_;
};
