// CLED: the "LED Indicator" module of old projects that stored the module by its table index.
// It only keeps what its old record holds: a rectangle that nothing uses.
//
// Archive record ("CLED", schema 1, base "CUG"): the CUG record, then the old rectangle (4 x
// int32). It is written back too, so a file this program saves reads again as it was written.
#pragma once

#include "document/cug.h"
#include "document/doc_rect.h"

class CLED : public CUG {
public:
    explicit CLED(Module_Info* type = nullptr) : CUG(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;
    void UpgradeFromVersion(int32_t) override {}

    const DocRect& OldRect() const { return old_rect_; }

private:
    DocRect old_rect_{0, 0, 0, 0};
};
