// CStepSeq2: the "Step Sequencer" document. Each of the 32 steps of each pattern holds a note
// (or a rest), a velocity, a modulation value and a slide flag; a bar plays the notes with
// legato slides and mod-wheel changes.
//
// Archive record ("CStepSeq2", schema 1, base "CPattSeq"): the CPattSeq record, then for each of
// the 32 patterns an int32 step count s and s steps of int32 note, velocity, modulation and
// spare value, from version 23 an int32 slide, and in files of version 14 one more int32.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "module_docs/sequencer/cpatt_seq.h"

class CStepSeq;

// One step of a note pattern; a note below 0 is a rest.
struct SeqStep {
    int32_t note = 48;
    int32_t velocity = 100;
    int32_t spare = 1;  // kept and copied with the step; nothing reads it
    int32_t modulation = 0;
    bool slide = false;
    bool operator==(const SeqStep&) const = default;
};

class CStepSeq2 : public CPattSeq {
public:
    static constexpr int32_t kFirstVersionWithSlide = 23;
    // The one file version whose steps carry an extra word.
    static constexpr int32_t kVersionWithExtraStepWord = 14;
    static constexpr int kNoteLength = 5;  // ticks of a note that does not slide

    explicit CStepSeq2(Module_Info* type = nullptr);
    ~CStepSeq2() override;
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    void RefreshParameters() override;
    void OnPatternSelected(bool presence_changed) override;
    void CopyPatternRange(int source, int first, int last) override;
    void SendPatternToUnit(int pattern) override;
    // Audio thread.
    void BuildMidiBar(int pattern, MidiBar& bar) override;
    void SetStepCount(int count) override;
    void ClearPattern(bool refresh) override;

    void SetStepNum(int step);
    void RefreshStepParameters();
    int CurrentStep() const { return current_step_; }
    // A cleared step for a pattern or step out of range.
    SeqStep Step(int pattern, int step) const;
    void SetStep(int pattern, int step, const SeqStep& value);
    // The step the step parameters edit (none while no pattern is selected).
    std::optional<SeqStep> EditedStep() const;
    void SetEditedStep(const SeqStep& value);

    // Takes over an old step sequencer: its plugs with wires and values, rectangles, title and
    // disabled flag, every pattern's step count and steps and the bar table; pattern 0 becomes
    // current. Tempo and song mode stay.
    void ConvertFromStepSeq(CStepSeq& old);

private:
    // A step as stored: written on the GUI thread, read by the bar build on the audio thread.
    // A bar built during an edit is built again at the next bar (the edit marks it changed).
    struct StoredStep {
        std::atomic<int32_t> note{48};
        std::atomic<int32_t> velocity{100};
        std::atomic<int32_t> spare{1};
        std::atomic<int32_t> modulation{0};
        std::atomic<bool> slide{false};
        SeqStep load() const;
        void store(const SeqStep& step);
    };

    std::array<std::array<StoredStep, kMaxSteps>, kPatternCount> steps_{};
    int current_step_ = 0;
};
