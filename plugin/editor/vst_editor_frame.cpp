#include "plugin/editor/vst_editor_frame.h"

#include <algorithm>

#include "gui/visual/headless_display.h"
#include "hosting/vst_wrapper.h"
#include "plugin/editor/control_client_vst2.h"

VstEditorFrame::VstEditorFrame(vl::VST_Wrapper& wrapper)
    : wrapper_(wrapper), client_(new CControlClient_vst2(&wrapper)) {
    AdoptChild(client_, false);
}

VstEditorFrame::~VstEditorFrame() {
    Close();
    DeleteOwnedChildren();
}

void VstEditorFrame::OpenOn(vl::gui::HeadlessDisplay& display) {
    const Size size = client_->GetPreferredSize();
    const vl::ui::Rect surface = display.surface().bounds();
    SetRect({0, 0, std::min(size.width, surface.width()), std::min(size.height, surface.height())});
    CreateTopWindow(display);
    // The plug-in gets its whole rectangle; what lies past our window is cut by it.
    client_->SetRect({0, 0, size.width, size.height});
    CVisualOb::Open();
    if (!client_->HasFlags(VF_OPEN))
        Close();
}

bool VstEditorFrame::IsShowing() const {
    return HasFlags(VF_OPEN) && client_ != nullptr && client_->HasFlags(VF_OPEN);
}

bool VstEditorFrame::StillShowing() const {
    return IsShowing() && client_->PluginStillThere() && wrapper_.EditorOpen();
}

void VstEditorFrame::Close() {
    // The owned client is deleted here: the plug-in's editor closes, then its window goes.
    const bool was_open = HasFlags(VF_OPEN);
    CWndOb::Close();
    if (was_open)
        client_ = nullptr;
}
