// CStepSeq: the step sequencer of old projects, a plain module that keeps what its record holds
// so that the project loads (and can be converted with CStepSeq2::ConvertFromStepSeq).
//
// Archive record ("CStepSeq", schema 1, base "CUG"): the CUG record, then the panel rectangle
// (4 x int32), int32 pattern count n, float tempo, for each pattern an int32 step count s and s
// steps of int32 note, velocity, modulation and spare value (one more int32 in files of version
// 14), int32 song mode, int32 bar count m and m int32 bar entries. It is written back in the same
// layout, so that a file this program saves reads again.
#pragma once

#include <array>
#include <cstdint>

#include "document/cug.h"
#include "document/doc_rect.h"

class CStepSeq : public CUG {
public:
    static constexpr int kPatternCount = 32;
    static constexpr int kMaxSteps = 32;
    static constexpr int kBarCount = 100;
    static constexpr int32_t kVersionWithExtraStepWord = 14;

    struct OldStep {
        int32_t note = 0;
        int32_t velocity = 0;
        int32_t modulation = 0;
        int32_t spare = 0;
    };

    explicit CStepSeq(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;
    void UpgradeFromVersion(int32_t) override {}

    float tempo = 120.0f;
    bool song_mode = false;
    std::array<int32_t, kBarCount> bars{};
    std::array<std::array<OldStep, kMaxSteps>, kPatternCount> steps{};
    std::array<int32_t, kPatternCount> step_counts{};
    DocRect panel_rect{10, 10, 100, 100};
};
