// ctl_step_seq: the fixed panel of a pattern sequencer (step or drum). A grid of the sequencer's
// settings with their labels and the "Clear" and "Copy" buttons over the pattern's steps: one row
// of the step's note, velocity, modulation and slide, or, for the drum sequencer, the drum rows
// in two lines and the selected row's steps under them. Built when opened; it keeps the
// sequencer's panel rectangle in step with its own. GUI thread only.
#pragma once

#include "gui/sequencer/sequencer_grid.h"

class CDocOb;
class pattern_sequencer_target;

class ctl_step_seq : public SequencerGrid {
public:
    // Accent and sixteen drums.
    static constexpr int kDrumCount = 17;

    // The sequencer is not owned; a non-zero panel kind asks for the drum layout.
    ctl_step_seq(CDocOb& sequencer, int panel_kind);

    bool IsDrumLayout() const { return drum_layout_; }
    // The settings (row 0), the steps (row 1) and, for drums, the selected row's steps (row 2).
    SequencerGrid* Settings() const { return settings_; }
    SequencerGrid* Steps() const { return steps_; }
    SequencerGrid* DrumSteps() const { return drum_steps_; }

    CDocOb* DocumentObject() override { return &sequencer_; }
    void Open() override;
    // The grid's layout, then the sequencer's rectangle for the view.
    void SetRect(const Rect& rect) override;

private:
    void Build();
    void BuildSettings();
    void BuildStepRow();
    void BuildDrumRows();
    // The named parameter's widget at a cell, with a tab index (-1: none); nothing when the
    // sequencer has no such parameter.
    void AddParameter(SequencerGrid& grid, const char* name, int row, int column, int tab);
    void AddLabel(SequencerGrid& grid, const char* text, int row, int column);

    CDocOb& sequencer_;
    pattern_sequencer_target* patterns_;
    bool drum_layout_;
    bool built_ = false;
    SequencerGrid* settings_ = nullptr;
    SequencerGrid* steps_ = nullptr;
    SequencerGrid* drum_steps_ = nullptr;
};
