// Ctl_SelfDrawing: the base of the panel controls that paint their own display (console, scope,
// editors, analysers, keyboards). As a document it is a CControl that neither adopts the pin it
// is wired to nor resets anything when its last wire goes; its refresh asks the display to
// repaint (module notification 28). The display is drawn by the panel GUI (gui/displays), which
// reads what this object holds.
//
// Archive record ("Ctl_SelfDrawing", schema 1, base "CControl"): the CControl record; files of
// versions 46 to 52 hold two more int32 after it, read and dropped.
#pragma once

#include "module_docs/controls/control_base.h"

class Ctl_SelfDrawing : public CControl {
public:
    static constexpr int32_t kFirstVersionWithExtraWords = 46;
    static constexpr int32_t kLastVersionWithExtraWords = 52;

    explicit Ctl_SelfDrawing(Module_Info* type = nullptr) : CControl(type) {}

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    void OnWireAdded(CLine2*) override {}
    void OnWireRemoved(CPlug2*) override {}
    void Refresh() override { RedrawDisplay(); }
    void RedrawDisplay() { CDocOb::Notify(NC_CONTENT_CHANGED, 0); }
};
