// The window in the editor's surface that shows one hosted plug-in's editor ("Panel Edit..." of
// a "VST Plugin" module): a top-level window at the surface's corner, on top of the panel, sized
// to the plug-in's editor (cut to the surface), holding the CControlClient_vst2 that the
// plug-in's editor opens in. GUI thread only.
#pragma once

#include "gui/visual/wnd_ob.h"

namespace vl {
class VST_Wrapper;
}
namespace vl::gui {
class HeadlessDisplay;
}
class CControlClient_vst2;

class VstEditorFrame : public CWndOb {
public:
    explicit VstEditorFrame(vl::VST_Wrapper& wrapper);
    ~VstEditorFrame() override;

    // Opens the frame and the plug-in's editor in it; IsShowing() tells whether that worked.
    void OpenOn(vl::gui::HeadlessDisplay& display);
    bool IsShowing() const;
    // False once the plug-in is gone or its editor closed (the frame has nothing to show).
    bool StillShowing() const;
    CControlClient_vst2* Client() const { return client_; }

    ChildList* Children() override { return &children_; }
    void Open() override {}
    void Close() override;
    void OnNotify(Notifier*, int32_t, intptr_t) override {}

private:
    vl::VST_Wrapper& wrapper_;
    CControlClient_vst2* client_;  // owned through VF_OWNED
    ChildList children_;
};
