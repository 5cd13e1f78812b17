// parameter_sequencer: one setting or step of a pattern sequencer seen as a parameter, so that
// ordinary widgets and the host can show and change it. Kind 0 is one step of the drum
// sequencer's selected row ("DB"), kind 1 one drum row ("BB"), kind 2 one setting of the
// sequencer by index ("BPM", "StepNum", ...). The sequencer owns its parameters; every change made
// through one ends with a value-changed notification (an edit).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "document/generic_parameter.h"

class CPattSeq;

class parameter_sequencer : public generic_parameter {
public:
    enum Kind : int { kDrumStep = 0, kDrumRow = 1, kSetting = 2 };
    enum Setting : int {
        kBpm = 0,
        kStepNum = 1,
        kStepCount = 2,
        kBar = 3,
        kPattern = 4,
        kNote = 5,
        kVelocity = 6,
        kModulation = 7,
        kMode = 8,
        kBeat = 9,
        kSlide = 10,
    };

    parameter_sequencer(int kind, CPattSeq* sequencer, int index)
        : kind_(kind), sequencer_(sequencer), index_(index) {}

    int kind() const { return kind_; }
    int index() const { return index_; }

    // "***" below 0, else the note's letter name and its octave (48: "C4").
    static std::string NoteName(int note);
    // The note a text names ("C#4": 49); -1 for no note, at most 127.
    static int NoteFromText(std::string_view text);

    float get_normalised() const override;
    void set_normalised(float normalised) override;
    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return false; }
    bool is_exposed() const override { return false; }
    bool is_editable() const override;
    std::string get_text() const override;
    void set_text(std::string_view text) override;
    std::string get_name() const override;
    void set_name(std::string_view) override {}
    int datatype() const override;
    std::string choice_list() const override;
    std::string description() const override { return get_name(); }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }
    void randomise(gp_array&) override {}
    std::unique_ptr<gp_array> create_value_array(int count) override;
    // The sequencer panel's widgets: a step's "button", a drum row's text button, the settings'
    // edit boxes (with a spin button for the step, bar and pattern), the "Mode" list, the "Beat"
    // LED and the "Slide" button; none for other kinds or indices.
    CVisualOb* create_default_control() override;

private:
    int kind_;
    CPattSeq* sequencer_;
    int index_;
};
