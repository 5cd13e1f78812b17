// CDrumSeq: the "Drum Sequencer" document. Each step of each pattern is a mask of 17 drum rows
// (row 0 is the accent); a bar plays every set row of a step as a short note.
//
// Archive record ("CDrumSeq", schema 1, base "CPattSeq"): the CPattSeq record, then for each of
// the 32 patterns an int32 step count s and s uint32 masks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "module_docs/sequencer/cpatt_seq.h"

class CDrumSeq : public CPattSeq {
public:
    static constexpr int kDrumCount = 17;
    static constexpr int kAccentRow = 0;
    static constexpr int kAccentVelocity = 110;
    static constexpr int kPlainVelocity = 90;
    // Parameters "DB": one per step of the selected row.
    static constexpr int kStepParameterCount = 16;

    struct Drum {
        std::string_view name;
        std::string_view short_name;
        int16_t note;
    };
    static const std::array<Drum, kDrumCount>& DrumTable();
    static const std::array<uint32_t, kMaxSteps>& DefaultPattern();

    explicit CDrumSeq(Module_Info* type = nullptr);
    ~CDrumSeq() override;
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    void RefreshParameters() override;
    void OnPatternSelected(bool presence_changed) override;
    void CopyPatternRange(int source, int first, int last) override;
    void SendPatternToUnit(int pattern) override;
    // Audio thread: one note per set row of each step, its note-off a tick later.
    void BuildMidiBar(int pattern, MidiBar& bar) override;
    void SelectDrum(int row) override;
    void ClearPattern(bool refresh) override;

    void SetStep(int step, bool on);
    bool IsStepSet(int step) const;
    int SelectedDrum() const { return selected_drum_; }
    static int DrumCount() { return kDrumCount; }
    static std::string_view DrumShortName(int row);
    uint32_t Mask(int pattern, int step) const;
    void SetMask(int pattern, int step, uint32_t mask);
    int DrumNote(int row) const;

private:
    int selected_drum_ = 1;
    // Written on the GUI thread, read by the bar build on the audio thread.
    std::array<std::array<std::atomic<uint32_t>, kMaxSteps>, kPatternCount> masks_{};
    std::array<int16_t, kDrumCount> drum_notes_{};
};
