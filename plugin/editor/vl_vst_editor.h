// The plug-in's editor: tells the host the panel's size from the project, builds the top
// container's panel in the root view when the host opens it, runs the idle step, the timers and
// the repaints on the host's idle calls, and tears the panel down on close. The panel is drawn
// into one surface. A host that gives an X11 window gets a window of ours inside it that shows
// the surface and feeds it the mouse and keys; with no window (the headless back end) the panel
// is reached through the editor's test driver. All calls on the host's GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/aeffeditor.h"
#include "plugin/object_view_host.h"

class CVelostrumViewVST;
class Ctl_VST_Plugin;
class HostedPageFrame;
class X11PanelPresenter;
class X11PopupPresenter;
class VstEditorFrame;
class CMyView;
class VlVst;

namespace vl {
struct EditorDriverOverlays;
struct EditorDriverPages;
}  // namespace vl

namespace vl::gui {
class EditorDialogs;
class EditorOverlays;
class HeadlessDisplay;
}  // namespace vl::gui

class vl_vst_editor : public vl::AEffEditor, public ObjectViewHost {
public:
    // Larger panels are shown cut to this many pixels a side.
    static constexpr int kLargestSide = 8192;
    // The screen popups may use when no window system says what it is.
    static constexpr int kHeadlessScreenWidth = 1920;
    static constexpr int kHeadlessScreenHeight = 1080;

    explicit vl_vst_editor(VlVst& plugin);
    ~vl_vst_editor() override;

    bool getRect(vl::ERect** rect) override;
    bool open(void* parent) override;
    void close() override;
    void idle() override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    bool keyDown(int32_t character, intptr_t key, int32_t modifiers) override;
    bool keyUp(int32_t character, intptr_t key, int32_t modifiers) override;
    // A hosted plug-in's panel view, while the editor is open: its own editor in a frame over
    // the panel (in a host's window only), or, for a plug-in without one, its parameter page in
    // a box with the title over the panel. One of them at a time for each plug-in.
    void OpenObjectView(CDocOb& object, int view, const std::string& title) override;
    const std::vector<std::unique_ptr<VstEditorFrame>>& HostedEditors() const {
        return hosted_editors_;
    }
    // The parameter pages shown, the last opened last.
    const std::vector<std::unique_ptr<HostedPageFrame>>& HostedPages() const {
        return hosted_pages_;
    }

    bool is_view_open() const;
    CVelostrumViewVST& view() { return *view_; }
    // While open.
    vl::gui::HeadlessDisplay* display() { return display_.get(); }
    CMyView* panel();
    // While open in a host's window.
    X11PanelPresenter* presenter() { return presenter_.get(); }
    // Off: the window is always sent its pixels over the connection (for servers where shared
    // memory is there but should not be used).
    void set_shared_memory_allowed(bool allowed) { shared_memory_allowed_ = allowed; }
    // The dialogs shown over the panel, while open.
    vl::gui::EditorDialogs* dialogs() { return dialogs_.get(); }
    // Menus, tooltips, notices, the about box and the file chooser, while open.
    vl::gui::EditorOverlays* overlays() { return overlays_.get(); }
    // The popups' own windows, while open in a host's window.
    X11PopupPresenter* x11_popups() { return x11_popups_; }

private:
    // The dialog hooks and the message listener are the process's: the editor opened last of
    // those still open holds them, and when it closes the one opened before it takes them back.
    void TakeProcessHooks();
    void HandProcessHooksBack();
    // The container's skin and "default" from the skins' folders when the project brought
    // neither.
    void EnsureSkins();
    intptr_t Drive(intptr_t command, void* ptr);
    // The window inside the host's; false when the host's window cannot hold one.
    bool OpenWindow(void* parent);
    bool HostKey(bool down, int32_t character, intptr_t key, int32_t modifiers);
    // Frames whose plug-in went or closed its editor are dropped without calling it, and pages
    // that were closed or lost their module.
    void DropGoneHostedEditors();
    void OpenParameterPage(Ctl_VST_Plugin& module, const std::string& title);
    // "Panel Edit..." of the "VST Plugin" module of that title, as its menu runs it.
    bool PanelEdit(const char* title);
    void DescribeHostedPages(vl::EditorDriverPages& out);
    void DescribeOverlays(vl::EditorDriverOverlays& out);

    VlVst& plugin_;
    std::unique_ptr<CVelostrumViewVST> view_;
    std::unique_ptr<vl::gui::HeadlessDisplay> display_;
    std::unique_ptr<X11PanelPresenter> presenter_;
    std::vector<std::unique_ptr<VstEditorFrame>> hosted_editors_;
    std::vector<std::unique_ptr<HostedPageFrame>> hosted_pages_;
    bool shared_memory_allowed_ = true;
    std::unique_ptr<vl::gui::EditorDialogs> dialogs_;
    std::unique_ptr<vl::gui::EditorOverlays> overlays_;
    X11PopupPresenter* x11_popups_ = nullptr;  // the overlays' presenter, in a host's window
    // What the driver moved the timers' clock on by.
    int64_t clock_offset_ms_ = 0;
    int panel_width_ = 0;
    int panel_height_ = 0;
};

// The editor factory the plug-in library installs.
vl::AEffEditor* make_vl_vst_editor(VlVst& plugin);
