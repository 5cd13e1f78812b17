// Ctl_Combo: the document side of "List Entry": the value of the entry chosen from a list that
// is not its own but that of the input its "Choice" output feeds. The chosen value (an integer)
// is kept per program; its unit outputs it. Host parameter (automatable) over the list's lowest
// to highest value.
//
// Archive record ("Ctl_Combo", schema 1, base "CControl"): the CControl record.
//
// GUI thread, except program_int_value (audio thread; see CControl).
#pragma once

#include "module_docs/controls/control_base.h"
#include "modules/signal/math/list_entry_values.h"

class Ctl_Combo : public CControl, public list_entry_values {
public:
    // The requests a module downstream sends back along the wire.
    static constexpr int kRequestChoicesChanged = 27;
    static constexpr int kRequestTakeValue = 47;

    explicit Ctl_Combo(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // 27: the list changed (a stack or rotary look rebuilds the panel, a combo box refills);
    // 47: the requesting plug's value becomes the current program's value.
    void OnPlugMessage(CPlug2* own, CPlug2* requester, int code) override;

    int program_int_value(int program) const override;
    // The title, then the widgets of the "Appearance" (through the GUI's look factory).
    void AddPanelVisuals(CVisualOb* paint_object) override;

    bool can_be_automated() const override { return true; }
    // "<none>" until "Choice" is wired; then the list of the input it feeds (when not empty).
    std::string choice_list() const override;

protected:
    // The list's bounds and the values go to the unit.
    void PrepareUnit(ug_base& unit) override;
};
