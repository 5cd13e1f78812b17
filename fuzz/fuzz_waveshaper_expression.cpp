// The wave shaper's formulas: the evaluator on the user's text, with "x" set over the curve's
// range as the formula wave shaper sets it, on a state record of its own and on the shared one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "module_docs/waveshaper/evaluator.h"

namespace {

constexpr int kPoints = 9;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    EvaluatorState own;
    Evaluator evaluator(own);
    for (int i = 0; i < kPoints; ++i) {
        evaluator.SetVariable("x", -1.0 + 2.0 * i / (kPoints - 1));
        double value = 0.0;
        bool assigned = false;
        const int error = evaluator.Evaluate(text, value, assigned);
        if (!Evaluator::ErrorMessage(error).empty() && error == Evaluator::kOk)
            __builtin_trap();
        (void)evaluator.ErrorToken();
    }
    Evaluator shared;
    double value = 0.0;
    bool assigned = false;
    shared.Evaluate(text, value, assigned);
    return 0;
}
