// The editor's surface shown in a host's X11 window: the window inside the host's, the areas the
// display painted pushed to it after each idle step, its events handed to the display as the
// panel's mouse and key input, and window-system children for other plug-ins' editors.
// GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "gui/visual/native_child_windows.h"
#include "platform/x11/x11_editor_window.h"

namespace vl::gui {
class HeadlessDisplay;
}

class X11PanelPresenter : public vl::gui::NativeChildWindows {
public:
    // None, with the reason, when the host's window cannot hold ours. The display's surface
    // gives the size; the display offers the presenter's children while it lives.
    static std::unique_ptr<X11PanelPresenter> Open(unsigned long host_window,
                                                   vl::gui::HeadlessDisplay& display,
                                                   const vl::x11::X11EditorWindow::Options& options,
                                                   std::string& error);
    ~X11PanelPresenter() override;

    // Hands every waiting event to the display; never waits.
    void Pump();
    // Shows what the display painted since the last call.
    void Present();
    vl::x11::X11EditorWindow& window() { return *window_; }

    uintptr_t CreateNativeChild(const vl::ui::Rect& area) override;
    void MoveNativeChild(uintptr_t child, const vl::ui::Rect& area) override;
    void DestroyNativeChild(uintptr_t child) override;

private:
    X11PanelPresenter(std::unique_ptr<vl::x11::X11EditorWindow> window,
                      vl::gui::HeadlessDisplay& display);

    std::unique_ptr<vl::x11::X11EditorWindow> window_;
    vl::gui::HeadlessDisplay& display_;
};
