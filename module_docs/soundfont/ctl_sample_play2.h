// Ctl_SamplePlay2: the editor object of "Soundfont Player", MIDI driven on 16 channels; its
// display has a channel row that chooses which channel the bank and patch rows address.
//
// Archive record ("Ctl_SamplePlay2", schema 1, base "Ctl_Soundfont_base"): that of the base.
// Files older than version 76 kept the value as one more text after a record read with integer
// values; AfterLoad loads the bank that text names.
#pragma once

#include <memory>

#include "module_docs/soundfont/ctl_soundfont_base.h"

class Ctl_SamplePlay2 : public Ctl_Soundfont_base {
public:
    static constexpr int32_t kFirstVersionWithTextValues = 76;

    explicit Ctl_SamplePlay2(Module_Info* type = nullptr) : Ctl_Soundfont_base(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    bool HasChannelSelector() const override { return true; }
    void SyncFromBank() override { CopySelectionsFromBank(); }
    void Refresh() override { RefreshFromUnit(); }
};
