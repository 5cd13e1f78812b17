/*
 * Brings a hosted plug-in's editor up in stages: our child window, a native window inside it, then
 * the editor itself. The wrapper is not owned and may vanish in between, so its presence is
 * checked before it is used. Closing and destruction share one teardown, which can run twice
 * without harm.
 */
#include "plugin/editor/control_client_vst2.h"

#include <algorithm>

#include "gui/visual/headless_display.h"
#include "gui/visual/native_child_windows.h"
#include "hosting/vst_wrapper.h"
#include "hosting/vst_wrapper_list.h"

CControlClient_vst2::CControlClient_vst2(vl::VST_Wrapper* wrapper) : wrapper_(wrapper) {
    SetFlags(VF_OWNED, true);
}

CControlClient_vst2::~CControlClient_vst2() {
    CloseEditorAndWindow();
}

bool CControlClient_vst2::PluginStillThere() const {
    // The list is searched by pointer value before the wrapper is dereferenced; IsLoaded() on a
    // deleted wrapper would read freed memory.
    return wrapper_ != nullptr && vl::VST_Wrapper_List::instance().Contains(wrapper_) &&
           wrapper_->IsLoaded();
}

vl::ui::Size CControlClient_vst2::GetPreferredSize() {
    if (!PluginStillThere())
        return {kNoRectSide, kNoRectSide};
    const vl::VstEditorRect rect = wrapper_->GetEditorRect();
    // The rectangle need not start at zero: left 10 and right 410 give a width of 400. An empty or
    // reversed one falls back to 20 by 20.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return {kNoRectSide, kNoRectSide};
    return {width, height};
}

void CControlClient_vst2::Open() {
    if (HasFlags(VF_OPEN) || !PluginStillThere() || !CreateChildWindow())
        return;
    vl::gui::NativeChildWindows* natives = window()->display().native_children();
    if (natives != nullptr)
        native_window_ = natives->CreateNativeChild(window()->visible_screen_rect());
    if (native_window_ == 0) {
        // No window the plug-in could draw in: the page stays closed.
        DestroyWindow();
        return;
    }
    CVisualOb::Open();
    editor_opened_ = true;
    wrapper_->OpenEditor(reinterpret_cast<void*>(native_window_));
}

void CControlClient_vst2::Close() {
    // Comes before the base class's Close because destroying the native window needs window() to
    // reach the display.
    CloseEditorAndWindow();
    CWndOb::Close();
}

void CControlClient_vst2::CloseEditorAndWindow() {
    if (editor_opened_ && PluginStillThere() && wrapper_->EditorOpen())
        wrapper_->CloseEditor();
    // Clearing this and the handle below makes a second call do nothing, as when the destructor
    // follows Close. The native window is destroyed even if the plug-in has already gone.
    editor_opened_ = false;
    if (native_window_ != 0 && window() != nullptr)
        if (vl::gui::NativeChildWindows* natives = window()->display().native_children())
            natives->DestroyNativeChild(native_window_);
    native_window_ = 0;
}
