// Ctl_GenProg: the document side of "GenProg", the patch evolver. Its unit (ug_genprog) plays a
// test note into a reference instrument ("Original") and an instrument under search ("Clone")
// and writes both spectrograms (100 frames x 256 bands) into two arrays owned here. This object
// keeps a population of 100 settings of the Clone's per-program parameters on a 10 x 10 torus;
// after each Clone measurement it scores the measurement against the reference, breeds a child
// into the worst member of a moving 3 x 3 window, loads the next member into the Clone and tells
// the unit (code 3) to measure again.
//
// The search draws from a private generator (seeded, so a search can be repeated); each value
// array is reseeded from it at setup so parameters do not share one random sequence.
//
// The search step runs from the refresh that follows a finished Clone measurement (the unit
// sets `done` and then only waits, without writing the arrays, until code 3 arrives), once per
// measurement; refreshes after the reference's measurement or in Compare mode only redraw.
// A set stop flag holds the search (and so the next measurement) until the next engine build.
//
// Archive record ("Ctl_GenProg", schema 1, base "Ctl_SelfDrawing"): no fields of its own; the
// population, scores and spectrograms are not stored.
//
// The display (population map, spectrograms, error) is painted by the panel GUI
// (gui/displays) from the colour ramp and the arrays here; its clicks come to OnLButtonDown.
//
// GUI thread; the arrays are written by the unit on the audio thread, read here only while the
// unit waits for code 3.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "document/gp_array.h"
#include "module_docs/controls/ctl_self_drawing.h"
#include "modules/control/monitors/ug_genprog.h"
#include "platform/random15.h"

class Ctl_GenProg : public Ctl_SelfDrawing {
public:
    static constexpr int kFrameFloats = ug_genprog::kFrameFloats;
    static constexpr int kBands = ug_genprog::kBands;
    static constexpr int kPopulationSize = 100;
    static constexpr int kColumns = 10;
    static constexpr int kWindow = 3;
    static constexpr int kMateBlock = 5;
    static constexpr float kUnscored = -10000.0f;
    // Score = -(sum of |measured - reference|) x this, i.e. the mean absolute difference.
    static constexpr double kScoreScale = 0.0000390625;
    static constexpr uint32_t kDefaultSeed = 1;
    static constexpr int kDisplayWidth = 128;
    static constexpr int kDisplayHeight = 100;
    static constexpr int kRampEntries = 100;
    static constexpr std::string_view kNoCloneMessage =
        "GenProg needs a synth connected to 'Clone' input";

    enum DisplayMode : int {
        kShowPopulation = 0,
        kShowCurrentTest = 1,
        kShowOriginal = 2,
        kShowError = 3
    };

    struct WindowOrigin {
        int column = 0;
        int row = 0;
    };
    // What one search step chose (kept for inspection).
    struct StepChoice {
        int worst = -1;
        int best = -1;
        int mate = -1;
        bool remeasure_best = false;
    };

    explicit Ctl_GenProg(Module_Info* type = nullptr);
    ~Ctl_GenProg() override;
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;
    void StepHook(intptr_t) override { Step(); }
    // Finds the Clone, makes the unit, hands it the two arrays and, in Program mode, sets up a
    // random population with member 0 loaded into the Clone.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    // Redraws; after a finished Clone measurement also runs one search step.
    void Refresh() override;

    // ---- The search ---------------------------------------------------------------------------
    void Setup();
    // Scores the current member, breeds, loads the next member and sends code 3. Nothing
    // without a population.
    void Step();
    // 0 for identical spectrograms, more negative the further apart.
    float Score() const;
    void EvolveStep();
    // Sets every searched parameter of the Clone to the member's values.
    void LoadMember(int member);
    // Sorts the order array by score, best first, and sets the progress from it.
    void RankPopulation();
    // Reseeds the private generator (before Setup, for a repeatable search).
    void Seed(uint32_t seed) { random_.seed(seed); }

    // ---- The display's data -------------------------------------------------------------------
    // x <= 90: cursor band from y; right of it above y = 91 the next display mode, below the stop.
    void OnLButtonDown(int x, int y);
    static uint32_t RampColour(int entry);  // COLORREF: red low byte, then green, then blue
    static int RampEntryOfScore(float score);
    // The ramp as computed at construction.
    uint32_t Ramp(int entry) const { return ramp_.at(static_cast<size_t>(entry)); }

    float* MeasuredFrames() { return spectrograms_.data(); }
    float* ReferenceFrames() { return spectrograms_.data() + kFrameFloats; }
    float Progress() const { return progress_; }
    int DisplayMode() const { return display_mode_; }
    CUG* CloneModule() const { return clone_; }
    const std::vector<generic_parameter*>& SearchedParameters() const { return parameters_; }
    const std::vector<std::unique_ptr<gp_array>>& ValueArrays() const { return value_arrays_; }
    int PopulationSize() const { return population_size_; }
    const std::vector<int>& Order() const { return order_; }
    const std::vector<float>& Scores() const { return scores_; }
    int CurrentMember() const { return current_member_; }
    int Tests() const { return tests_; }
    int CursorBand() const { return cursor_band_; }
    WindowOrigin Window() const { return window_; }
    bool Stopped() const { return stop_; }
    const StepChoice& LastChoice() const { return last_choice_; }
    static int MemberColumn(int member) { return member % kColumns; }
    static int MemberRow(int member) { return member / kColumns; }

private:
    int Rows() const { return population_size_ / kColumns; }
    void ClearPopulation();
    ug_genprog* GenProgUnit() const;

    std::vector<float> spectrograms_;  // measured, then reference
    float progress_ = 0.0f;
    int display_mode_ = kShowCurrentTest;
    CUG* clone_ = nullptr;
    std::vector<generic_parameter*> parameters_;
    std::vector<std::unique_ptr<gp_array>> value_arrays_;
    int population_size_ = kPopulationSize;
    std::vector<int> order_;
    std::vector<float> scores_;
    int current_member_ = 0;
    int tests_ = 0;
    std::array<uint32_t, kRampEntries> ramp_{};
    int cursor_band_ = 128;
    WindowOrigin window_;
    bool stop_ = false;
    vl::Random15 random_{kDefaultSeed};
    StepChoice last_choice_;
    // The unit's measurement count when the last step ran: one step per Clone measurement.
    int stepped_at_measurement_ = -1;
};
