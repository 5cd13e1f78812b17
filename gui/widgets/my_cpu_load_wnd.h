// CMyCpuLoadWnd: a plain child window (not a visual object) showing a horizontal load bar of 0
// to 100 pixels: green at 0 %, red at 100 %, the rest of the 100 pixels black. A frame toolbar
// can host it in place of its "CPU Usage / Render Progress" button.
#pragma once

#include <memory>

#include "gui/visual/virtual_window.h"

namespace vl::gui {

class CMyCpuLoadWnd : public WindowClient {
public:
    // The control id it is made with, which is also the command of the button it replaces.
    static constexpr int kControlId = 32805;

    CMyCpuLoadWnd() = default;
    ~CMyCpuLoadWnd() override = default;

    // The window, as a child of the parent window at the rectangle; a second call moves it.
    void Create(VirtualWindow& parent, const ui::Rect& rect);
    void Destroy() { window_.reset(); }
    VirtualWindow* window() const { return window_.get(); }

    // Repaints (without erasing) only when the load changed.
    void SetLoad(float percent);
    float Load() const { return load_; }

    void OnWindowPaint(ui::DeviceContext& dc) override;
    void OnWindowMouse(MouseMessage, int, ui::Point, int) override {}
    void OnWindowKey(KeyMessage, int, int, int) override {}

private:
    std::unique_ptr<VirtualWindow> window_;
    float load_ = 0.0f;
};

// The bar as the window paints it into its client area: face colour, then the coloured part
// from the left edge to x = load, then black from load + 1 to 100, rows 7 to 14.
void paint_load_bar(ui::DeviceContext& dc, const ui::Rect& client, float load);

}  // namespace vl::gui
