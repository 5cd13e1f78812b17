/*
 * Runs one editor session from start to end and returns an exit status. The window is opened
 * first, sized from the plug-in's rectangle and then handed to the plug-in as parent. Idle calls
 * drive the editor from this same thread, before the actions and after each of them, so nothing in
 * it advances between those calls unless the plug-in has its own threads. The grab comes last,
 * while the editor is still open.
 */
#include "tools/vlhost/vlhost_editor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/text_number.h"
#include "platform/ui/png_file.h"
#include "platform/vst2/aeffect.h"
#include "platform/x11/host/x11_host_window.h"

namespace vl {

namespace {

// Both are process exit statuses, passed on by run() in vlhost_main.cpp; 3 equals its
// EXIT_FILE_FAILED.
constexpr int kEditorFailed = 4;
constexpr int kFileFailed = 3;
constexpr int kIdlePeriodMs = 10;
// Idle calls after each action, so that the editor sees it and paints what it did.
constexpr int kIdleAfterAction = 5;
// Larger rectangles are nonsense a plug-in gives; the window is cut to this.
constexpr int kLargestSide = 8192;

// The default of 20 cycles takes at least 200 ms. The closing Sync() runs even for 0 cycles.
void idle_editor(VST_Wrapper& plugin, x11::X11HostWindow& host, int cycles) {
    for (int i = 0; i < cycles; ++i) {
        host.Sync();
        plugin.Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdlePeriodMs));
    }
    host.Sync();
}

}  // namespace

int run_editor_mode(const VlhostOptions& options, VST_Wrapper& plugin) {
    if ((plugin.Flags() & EFFECT_HAS_EDITOR) == 0) {
        std::fprintf(stderr, "vlhost: the plug-in has no editor\n");
        return kEditorFailed;
    }
    // The display first: some plug-ins reach for it as soon as they are asked their rectangle,
    // and end the process when there is none.
    std::string error;
    // The size of 1 by 1 only holds until the rectangle is known.
    auto host = x11::X11HostWindow::Open({}, 1, 1, error);
    if (host == nullptr) {
        std::fprintf(stderr, "vlhost: %s\n", error.c_str());
        return kEditorFailed;
    }
    const VstEditorRect rect = plugin.GetEditorRect();
    // An empty or reversed rectangle, such as left 0 and right 0, becomes 1 pixel wide.
    const int width = std::clamp(rect.right - rect.left, 1, kLargestSide);
    const int height = std::clamp(rect.bottom - rect.top, 1, kLargestSide);
    host->Resize(width, height);
    // Checked before OpenEditor(), so this way out has no editor to close.
    if (!options.editor_actions.empty() && !host->can_inject()) {
        std::fprintf(stderr, "vlhost: the X server cannot take injected input (no XTEST)\n");
        return kEditorFailed;
    }
    if (plugin.OpenEditor(host->window_pointer()) == 0) {
        std::fprintf(stderr, "vlhost: the plug-in did not open its editor\n");
        plugin.CloseEditor();
        return kEditorFailed;
    }
    std::printf("editor: %d x %d, %d idle calls\n", width, height, options.idle_cycles);
    idle_editor(plugin, *host, options.idle_cycles);
    for (const VlhostOptions::EditorAction& action : options.editor_actions) {
        switch (action.kind) {
            case VlhostOptions::EditorAction::Kind::click:
            case VlhostOptions::EditorAction::Kind::right_click: {
                const bool left = action.kind == VlhostOptions::EditorAction::Kind::click;
                // X11 numbers the left button 1 and the right button 3.
                host->Click(action.x, action.y, left ? 1 : 3);
                std::printf("%s: %d,%d\n", left ? "click" : "right click", action.x, action.y);
                break;
            }
            case VlhostOptions::EditorAction::Kind::key:
                // A refused key ends the session with the remaining actions undone; the editor is
                // closed first, as on the other ways out after OpenEditor().
                if (!host->KeyDown(action.key) || !host->KeyUp(action.key)) {
                    std::fprintf(stderr, "vlhost: no key named %s\n", action.key.c_str());
                    plugin.CloseEditor();
                    return kEditorFailed;
                }
                std::printf("key: %s\n", action.key.c_str());
                break;
        }
        idle_editor(plugin, *host, kIdleAfterAction);
    }
    int status = 0;
    if (!options.grab_file.empty()) {
        // A failed grab only sets the status, so the editor is still closed in the normal way
        // below.
        const std::optional<ui::PixelSurface> picture = host->Grab();
        if (!picture || !ui::write_png(*picture, options.grab_file)) {
            std::fprintf(stderr, "vlhost: cannot write %s\n", options.grab_file.c_str());
            status = kFileFailed;
        } else {
            std::printf("grab: %s (%d x %d)\n", options.grab_file.c_str(), picture->width(),
                        picture->height());
        }
    }
    // The editor closes while its parent window still exists.
    plugin.CloseEditor();
    host->Sync();
    return status;
}

}  // namespace vl
