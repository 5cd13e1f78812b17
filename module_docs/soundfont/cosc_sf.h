// Cosc_sf: the editor object of "Soundfont Oscillator", a single voice on MIDI channel 1 (the
// oscillator plays channel 0 of the bank only), so its display has no channel row.
//
// Archive record ("Cosc_sf", schema 1, base "Ctl_Soundfont_base"): that of the base; files of
// version 94729 and older hold only the module record.
#pragma once

#include <memory>

#include "module_docs/soundfont/ctl_soundfont_base.h"

class Cosc_sf : public Ctl_Soundfont_base {
public:
    static constexpr int32_t kLastVersionWithModuleRecordOnly = 94729;

    explicit Cosc_sf(Module_Info* type = nullptr) : Ctl_Soundfont_base(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    void SyncFromBank() override { CopySelectionsFromBank(); }
    void Refresh() override { RefreshFromUnit(); }
};
