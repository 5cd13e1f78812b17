// CControlClient_vst2: a hosted VST 2 plug-in's own editor inside the panel. It opens a window of
// the window system inside the nearest window-backed ancestor's window, at its own rectangle,
// and has the plug-in open its editor in it; closing closes the plug-in's editor first, then the
// window goes. Without a window system (headless) it stays closed and the plug-in is not asked.
// A plug-in that was unloaded meanwhile is never called again. GUI thread only.
#pragma once

#include <cstdint>

#include "plugin/editor/control_client.h"

namespace vl {
class VST_Wrapper;
}

class CControlClient_vst2 : public CControlClient {
public:
    // What a plug-in that gives no editor rectangle gets.
    static constexpr int kNoRectSide = 20;

    explicit CControlClient_vst2(vl::VST_Wrapper* wrapper);
    ~CControlClient_vst2() override;

    void Open() override;
    void Close() override;
    // The plug-in's editor rectangle.
    Size GetPreferredSize() override;
    void OnNotify(Notifier*, int32_t, intptr_t) override {}

    uintptr_t NativeWindow() const { return native_window_; }
    // False once the plug-in is gone or closed its editor on its own (it is unloaded).
    bool PluginStillThere() const;

private:
    void CloseEditorAndWindow();

    vl::VST_Wrapper* wrapper_;
    uintptr_t native_window_ = 0;
    bool editor_opened_ = false;
};
