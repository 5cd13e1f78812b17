// The plug-in's editor: tells the host the panel's size from the project, builds the top
// container's panel in the root view when the host opens it, runs the idle step, the timers and
// the repaints on the host's idle calls, and tears the panel down on close. The panel is drawn
// into one surface; with no window system behind it (the headless back end) it is reached
// through the editor's test driver. All calls on the host's GUI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/vst2/aeffeditor.h"

class CVelostrumViewVST;
class CMyView;
class VlVst;

namespace vl {
struct EditorDriverOverlays;
}

namespace vl::gui {
class EditorOverlays;
class HeadlessDisplay;
}

class vl_vst_editor : public vl::AEffEditor {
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

    bool is_view_open() const;
    CVelostrumViewVST& view() { return *view_; }
    // While open.
    vl::gui::HeadlessDisplay* display() { return display_.get(); }
    CMyView* panel();
    // Menus, tooltips, notices, the about box and the file chooser, while open.
    vl::gui::EditorOverlays* overlays() { return overlays_.get(); }

private:
    // The container's skin and "default" from the skins' folders when the project brought
    // neither.
    void EnsureSkins();
    intptr_t Drive(intptr_t command, void* ptr);
    void DescribeOverlays(vl::EditorDriverOverlays& out);

    VlVst& plugin_;
    std::unique_ptr<CVelostrumViewVST> view_;
    std::unique_ptr<vl::gui::HeadlessDisplay> display_;
    std::unique_ptr<vl::gui::EditorOverlays> overlays_;
    // What the driver moved the timers' clock on by.
    int64_t clock_offset_ms_ = 0;
    int panel_width_ = 0;
    int panel_height_ = 0;
};

// The editor factory the plug-in library installs.
vl::AEffEditor* make_vl_vst_editor(VlVst& plugin);
