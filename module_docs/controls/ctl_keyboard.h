// Ctl_Keyboard: the keyboard class of old projects. It has no module-table row and is kept so
// that projects holding one still load and save; it draws nothing and takes no input.
//
// Archive record ("Ctl_Keyboard", schema 1, base "CControl"): the CControl record, without the
// two extra words that self-drawing controls of some versions carry.
#pragma once

#include <memory>

#include "module_docs/controls/ctl_self_drawing.h"

class Ctl_Keyboard : public Ctl_SelfDrawing {
public:
    explicit Ctl_Keyboard(Module_Info* type = nullptr);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override { CControl::Serialize(ar); }
    void UpgradeFromVersion(int32_t) override {}
};
