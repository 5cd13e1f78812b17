// CMidiAutomator: the module of "MIDI Automator", which lets MIDI controllers move the panel
// controls of its container and sends the controls' moves out as controller messages. Its
// engine side is two units: the automator of the module's own type, which reads the controllers
// and must run before the controls, and an output unit of the internal type "MIDI Automator
// Output", which carries the module's "MIDI Out" and must run after them. The container unit
// knows both; it ties every automatable control between them when it wires its children.
//
// Archive record ("CMidiAutomator", schema 1, base "CUG"): the CUG record only.
//
// GUI thread; CreateUnit and ConnectUnit run while the engine is built.
#pragma once

#include <memory>

#include "document/cug.h"
#include "module_docs/hidden_unit.h"

class CMidiAutomator : public CUG {
public:
    explicit CMidiAutomator(Module_Info* type = nullptr) : CUG(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // The unit list adopts the output unit too, under the same parent, and the parent container
    // unit records the pair as its MIDI automator and automator output.
    ug_base* ConnectUnit(ug_container& unit_list, ug_container* parent) override;
    // The automator, with a new output unit bound to this module whose "MIDI Out" stands in for
    // the automator's.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    void ForgetUnit() override;

    // The output unit while the engine exists; none otherwise.
    ug_base* HiddenUnitOf() const { return hidden_.get(); }

private:
    HiddenUnit hidden_;
};
