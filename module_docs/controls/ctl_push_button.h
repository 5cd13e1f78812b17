// Ctl_PushButton: the document side of the retired "Button" module. It keeps its values (volts
// per program) only so that old projects load and save unchanged; its unit does nothing.
//
// Archive record ("Ctl_PushButton", schema 1, base "CControl"): the CControl record.
#pragma once

#include "module_docs/controls/control_base.h"

class Ctl_PushButton : public CControl {
public:
    explicit Ctl_PushButton(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void UpgradeFromVersion(int32_t) override {}
};
