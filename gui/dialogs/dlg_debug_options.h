// The debug options: the engine's switch that keeps voices from being suspended, the
// application's five debug-option bits and the sample-clock window of the engine's trace.
// Nothing in the plug-in opens it; a developer build may. GUI thread.
#pragma once

#include <cstdint>

#include "gui/dialogs/dialog_overlay.h"

namespace vl::gui {

// Where the switches live (the application and the engine); the dialog keeps none of them.
class DebugSwitches {
public:
    virtual ~DebugSwitches() = default;
    virtual bool VoiceSuspensionDisabled() const = 0;
    virtual void SetVoiceSuspensionDisabled(bool disabled) = 0;
    virtual bool HasDebugFlags(uint32_t bit) const = 0;
    virtual void SetDebugFlags(uint32_t bit, bool on) = 0;
    virtual int32_t TraceStart() const = 0;
    virtual int32_t TraceEnd() const = 0;
    virtual void SetTraceWindow(int32_t start, int32_t end) = 0;
};

class dlg_debug_options : public DialogOverlay {
public:
    static constexpr int kIdKeepVoices = 1032;
    // The check boxes of the bits 1, 2, 4, 8 and 16.
    static constexpr int kIdOption[5] = {1034, 1037, 1038, 1039, 1040};
    static constexpr int kIdTraceStart = 1046;
    static constexpr int kIdTraceEnd = 1045;

    // The switches are not owned.
    explicit dlg_debug_options(DebugSwitches& switches);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    DebugSwitches& switches_;
};

}  // namespace vl::gui
