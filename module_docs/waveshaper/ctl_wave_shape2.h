// Ctl_WaveShape2: the document side of "WaveShaper2", a transfer curve given as a formula in x
// (volts in, volts out), one per program; default "5 * sin(x/PI)". The curve table is filled
// by evaluating the formula at the 513 inputs -5 V to +5 V. The plot is the panel GUI's
// (gui/displays); its edit box and the size grip come with the module's panel visual.
//
// Archive record ("Ctl_WaveShape2", schema 1, base "Ctl_SelfDrawing"): no fields of its own;
// nothing is parsed after loading.
//
// The formula is evaluated on the GUI thread (EvaluateAt) through the shared evaluator, and on
// the audio thread (FillCurveTable) through an evaluator state of this object's own, so the two
// threads never share evaluator state.
#pragma once

#include <memory>
#include <string_view>

#include "module_docs/waveshaper/ctl_wave_shape.h"
#include "module_docs/waveshaper/evaluator.h"

class Ctl_WaveShape2 : public Ctl_WaveShape {
public:
    static constexpr std::string_view kDefaultFormula = "5 * sin(x/PI)";
    // Formulas are evaluated from their first 199 characters.
    static constexpr size_t kMaxFormula = 199;

    explicit Ctl_WaveShape2(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    void OnValueChanged(bool edited) override;
    void FillCurveTable(ULookup& table, int program) override;

    // GUI thread: the formula's value at x (volts); whatever the evaluator leaves on an error
    // (0 for an empty or unreadable formula, else the partial result).
    double EvaluateAt(std::string_view text, double x);
    // The curve of a formula into entries 0 to 512, evaluated with the given evaluator.
    static void FillFromFormula(Evaluator& evaluator, std::string_view text, ULookup& table);

private:
    static double EvaluateWith(Evaluator& evaluator, std::string_view text, double x);

    Evaluator evaluator_;
    // Audio thread only.
    std::unique_ptr<EvaluatorState> audio_state_ = std::make_unique<EvaluatorState>();
    Evaluator audio_evaluator_{*audio_state_};
};
