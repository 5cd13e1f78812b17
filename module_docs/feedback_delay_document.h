// CFeedbackDelay: the module of "Feedback Delay", the one sanctioned way to close a loop in a
// patch. Its engine side is two units: the input side of the module's own type and an output
// side of the internal type "Feedback Delay Output", which carries the module's outputs. The
// output side has no wired input, so the processing order sees it as a source and a loop through
// the module is no cycle; each sample leaves one engine block after it entered.
//
// Archive record ("CFeedbackDelay", schema 1, base "CUG"): the CUG record only.
//
// GUI thread; CreateUnit and ConnectUnit run while the engine is built.
#pragma once

#include <memory>

#include "document/cug.h"
#include "module_docs/hidden_unit.h"

class CFeedbackDelay : public CUG {
public:
    explicit CFeedbackDelay(Module_Info* type = nullptr) : CUG(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // The module's unit list adopts the output side too, under the same parent.
    ug_base* ConnectUnit(ug_container& unit_list, ug_container* parent) override;
    // The input side, paired with a new output side bound to this module; whatever the
    // module's "Audio Out" and "Delay Time Out" feed is fed by the output side.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    void ForgetUnit() override;

    // The output side while the engine exists; none otherwise.
    ug_base* HiddenUnitOf() const { return hidden_.get(); }

private:
    HiddenUnit hidden_;
};
