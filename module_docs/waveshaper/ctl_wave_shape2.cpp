/*
 * Keeps a formula in x as each program's text and samples it into the curve table. The audio
 * thread's FillCurveTable gets the text through the base class's TakeCurveText and evaluates it
 * with its own evaluator, while EvaluateAt serves the GUI thread with the other one. Both go
 * through EvaluateWith, so they cut and read a formula alike.
 */
#include "module_docs/waveshaper/ctl_wave_shape2.h"

#include <algorithm>

#include "engine/lookup_table.h"
#include "modules/signal/filters/ug_wave_shaper.h"
#include "platform/archive.h"

Ctl_WaveShape2::Ctl_WaveShape2(Module_Info* type) : Ctl_WaveShape(type) {
    // Emptying program 0 stores the default formula there at once; the copy then carries it
    // to every program.
    SetAllProgramsFromText({});
    Ctl_WaveShape2::OnValueChanged(false);
}

std::unique_ptr<CDocOb> Ctl_WaveShape2::Create(Module_Info* type) {
    return std::make_unique<Ctl_WaveShape2>(type);
}

// The record names Ctl_SelfDrawing as its base, and Serialize must call that same class. Going
// through Ctl_WaveShape would parse the formula as a list of points.
const vl::ArchiveClass& Ctl_WaveShape2::archive_class() {
    static const vl::ArchiveClass record("Ctl_WaveShape2", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_WaveShape2>());
    return record;
}

void Ctl_WaveShape2::Serialize(vl::Archive& ar) {
    Ctl_SelfDrawing::Serialize(ar);
}

void Ctl_WaveShape2::OnValueChanged(bool edited) {
    if (FormatProgramValue(-1).empty()) {
        SetProgramText(-1, kDefaultFormula);
        return;
    }
    RedrawDisplay();
    CControl::OnValueChanged(edited);
}

double Ctl_WaveShape2::EvaluateWith(Evaluator& evaluator, std::string_view text, double x) {
    double value = 0.0;
    bool assigned = false;
    // Set before every evaluation, because a formula such as "x=2" overwrites the variable.
    evaluator.SetVariable("x", x);
    evaluator.Evaluate(text.substr(0, std::min(text.size(), kMaxFormula)), value, assigned);
    return value;
}

double Ctl_WaveShape2::EvaluateAt(std::string_view text, double x) {
    return EvaluateWith(evaluator_, text, x);
}

void Ctl_WaveShape2::FillFromFormula(Evaluator& evaluator, std::string_view text, ULookup& table) {
    for (int i = 0; i <= ug_wave_shaper::kTopCurveEntry; ++i) {
        // Entry 0 is -5 V, entry 256 is 0 V and entry 512 is 5 V. Results are scaled by 0.1, so 5
        // V is stored as 0.5.
        const double x = (i / 512.0 - 0.5) * 10.0;
        table.SetValue(i, static_cast<float>(EvaluateWith(evaluator, text, x) * 0.1));
    }
}

void Ctl_WaveShape2::FillCurveTable(ULookup& table, int program) {
    if (table.size() < ug_wave_shaper::kCurveTableSize || !TakeCurveText(table, program))
        return;
    FillFromFormula(audio_evaluator_, CurveText(), table);
}
