// Ctl_PatchSel: the module of "Patch Select", which ties its container's current program to its
// engine unit both ways: a program chosen on the panel or by the host is sent by the unit as a
// program change, and a program change the unit receives switches the container (and with it
// every per-program control) once the GUI side refreshes the module. Deleting the module returns
// the container to program 0.
//
// Archive record ("Ctl_PatchSel", schema 1, base "CUG"): the CUG record. Files before version 50
// stored the record of an integer panel control with one program here instead: it is read into
// a separate legacy control (version 18 stored its value one lower), which the module keeps but
// does not use; the module takes the plugs of its type, and is written back as a CUG record.
//
// GUI thread, except Refresh's source: the unit asks for it on the audio thread.
#pragma once

#include <cstdint>
#include <memory>

#include "document/cug.h"

class CControl;
class ContainerSettings;

class Ctl_PatchSel : public CUG {
public:
    // The first file version whose record is the plain module record.
    static constexpr int32_t kFirstVersionWithModuleRecord = 50;

    // The file version whose stored value is one below the program it means.
    static constexpr int32_t kVersionWithValueOneLow = 18;

    explicit Ctl_PatchSel(Module_Info* type = nullptr);
    // The container goes back to program 0.
    ~Ctl_PatchSel() override;
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;
    void UpgradeFromVersion(int32_t) override {}

    // The unit starts at the container's current program.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    // A program the unit does not hold yet is stored in it, and the unit sends it (code 5).
    void OnProgramChanged(int program) override;
    // The unit received a program change: the container takes it when it is one of its 128.
    void Refresh() override;

    // The control read from a file before version 50, none otherwise.
    const CControl* LegacyControl() const { return legacy_control_.get(); }

private:
    ContainerSettings* Programs() const;
    void ReadLegacyRecord(vl::Archive& ar);

    std::unique_ptr<CControl> legacy_control_;
};
