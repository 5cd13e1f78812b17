// Windows of the window system inside the editor's window, for content that is not ours to draw
// (another plug-in's editor). A display shown in a real window offers them; a headless one has
// none, and what needs one stays closed. Areas are in surface coordinates. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/geometry.h"

namespace vl::gui {

class NativeChildWindows {
public:
    virtual ~NativeChildWindows() = default;
    // The window's id for the window system (an X11 window id), 0 when none can be made.
    virtual uintptr_t CreateNativeChild(const ui::Rect& area) = 0;
    virtual void MoveNativeChild(uintptr_t child, const ui::Rect& area) = 0;
    virtual void DestroyNativeChild(uintptr_t child) = 0;
};

}  // namespace vl::gui
