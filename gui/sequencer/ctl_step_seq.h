// ctl_step_seq: the fixed panel of a pattern sequencer (step or drum). A grid of the sequencer's
// settings with their labels and the "Clear" and "Copy" buttons over the pattern's steps: one row
// of the step's note, velocity, modulation and slide, or, for the drum sequencer, the drum rows
// in two lines and the selected row's steps under them. Built when opened; it keeps the
// sequencer's panel rectangle in step with its own. GUI thread only.
#pragma once

#include "gui/panel/group.h"

class CDocOb;
class generic_parameter;
class pattern_sequencer_target;

class ctl_step_seq : public CGroup {
public:
    // Accent and sixteen drums.
    static constexpr int kDrumCount = 17;

    // The sequencer is not owned; a non-zero panel kind asks for the drum layout.
    ctl_step_seq(CDocOb& sequencer, int panel_kind);

    bool IsDrumLayout() const { return drum_layout_; }
    // The settings (row 0), the steps (row 1) and, for drums, the selected row's steps (row 2).
    CGroup* Settings() const { return settings_; }
    CGroup* Steps() const { return steps_; }
    CGroup* DrumSteps() const { return drum_steps_; }

    CDocOb* DocumentObject() override { return &sequencer_; }
    void Open() override;
    // The grid's layout, then the sequencer's rectangle for the view.
    void SetRect(const Rect& rect) override;

private:
    void Build();
    void BuildSettings();
    void BuildStepRow();
    void BuildDrumRows();
    // An owned inner group at a cell of another, with a tab index.
    static CGroup* AddGroup(CGroup& into, int row, int column, int tab);
    // An owned item at a cell, with a tab index (-1: none).
    static void AddOwned(CGroup& group, CVisualOb* item, int row, int column, int tab);
    static void AddWidget(CGroup& group, generic_parameter& parameter, int row, int column,
                          int tab);
    // The named parameter's widget; nothing when the sequencer has no such parameter.
    void AddParameter(CGroup& group, const char* name, int row, int column, int tab);
    static void AddLabel(CGroup& group, const char* text, int row, int column);
    // A push button whose release runs the menu command of that kind on the pattern.
    void AddPatternButton(CGroup& group, const char* caption, int kind, int column, int tab);

    CDocOb& sequencer_;
    pattern_sequencer_target* patterns_;
    bool drum_layout_;
    bool built_ = false;
    CGroup* settings_ = nullptr;
    CGroup* steps_ = nullptr;
    CGroup* drum_steps_ = nullptr;
};
