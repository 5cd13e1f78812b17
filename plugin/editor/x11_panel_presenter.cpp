/*
 * Joins a painted surface to an X11 window inside the host's: input events go from the window to
 * the display, and painted pixels go from the display's surface to the window. It also registers
 * with the display as the maker of native child windows and passes those requests on to the
 * window. The editor's idle step calls Pump first and Present last, so what the input changed can
 * be shown in the same step.
 */
#include "plugin/editor/x11_panel_presenter.h"

#include "gui/visual/headless_display.h"
#include "gui/visual/visual_flags.h"

X11PanelPresenter::X11PanelPresenter(std::unique_ptr<vl::x11::X11EditorWindow> window,
                                     vl::gui::HeadlessDisplay& display)
    : window_(std::move(window)), display_(display) {
    display_.set_native_children(this);
}

// The display is used here, so it must outlive the presenter; the editor's close() resets the
// presenter first.
X11PanelPresenter::~X11PanelPresenter() {
    // A presenter registered later keeps its place.
    if (display_.native_children() == this)
        display_.set_native_children(nullptr);
}

std::unique_ptr<X11PanelPresenter> X11PanelPresenter::Open(
    unsigned long host_window, vl::gui::HeadlessDisplay& display,
    const vl::x11::X11EditorWindow::Options& options, std::string& error) {
    auto window = vl::x11::X11EditorWindow::Open(host_window, display.surface().width(),
                                                 display.surface().height(), options, error);
    // The caller gets null with the display untouched, as nothing has been registered yet.
    if (window == nullptr)
        return nullptr;
    std::unique_ptr<X11PanelPresenter> presenter(new X11PanelPresenter(std::move(window), display));
    // The new window has no pixels yet, so the whole panel is painted and sent before the first
    // idle call.
    display.paint_all();
    presenter->Present();
    return presenter;
}

void X11PanelPresenter::Pump() {
    using Kind = vl::x11::X11InputEvent::Kind;
    // The display may run panel code that posts more events; the list is the window's own and
    // is not touched until the next pump.
    for (const vl::x11::X11InputEvent& e : window_->Pump(display_.surface())) {
        switch (e.kind) {
            case Kind::press:
                display_.press(e.x, e.y, e.flags);
                break;
            case Kind::release:
                display_.release(e.x, e.y, e.flags);
                break;
            case Kind::motion:
                display_.move(e.x, e.y, e.flags);
                break;
            case Kind::wheel:
                display_.wheel(e.x, e.y, e.delta, e.flags);
                break;
            case Kind::context:
                display_.context_click(e.x, e.y, e.flags);
                break;
            case Kind::key_down:
                // One event may carry a key, a character or both; zero means none, and the key
                // goes first.
                if (e.key != 0)
                    display_.key_down(e.key, e.flags);
                if (e.character != 0)
                    display_.character(e.character, e.flags);
                break;
            case Kind::key_up:
                if (e.key != 0)
                    display_.key_up(e.key, e.flags);
                break;
        }
    }
}

void X11PanelPresenter::Present() {
    // With nothing painted the area is empty and the window is sent nothing.
    const vl::ui::Rect area = display_.take_painted_area();
    if (!area.empty())
        window_->Present(display_.surface(), area);
}

uintptr_t X11PanelPresenter::CreateNativeChild(const vl::ui::Rect& area) {
    return window_->CreateChild(area);
}

void X11PanelPresenter::MoveNativeChild(uintptr_t child, const vl::ui::Rect& area) {
    window_->MoveChild(child, area);
}

void X11PanelPresenter::DestroyNativeChild(uintptr_t child) {
    window_->DestroyChild(child);
}
