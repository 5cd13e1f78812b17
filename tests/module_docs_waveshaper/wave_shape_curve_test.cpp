// The wave-shaper documents without an engine: the per-program texts a new module holds, the
// point text parsed into display points and written back, and the curve table each fills (from
// its points, from its formula), refilled only when the text changed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "module_docs/waveshaper/ctl_wave_shape.h"
#include "module_docs/waveshaper/ctl_wave_shape2.h"
#include "engine/lookup_table.h"
#include "modules/signal/filters/ug_wave_shaper.h"
#include "waveshaper_rig.h"

namespace waveshaper_test {
namespace {

using Points = Ctl_WaveShape::PointList;

void Prepare(ULookup& table) {
    table.SetSize(514);
    for (int i = 0; i < 514; ++i)
        table.data()[i] = -7.0f;  // what the fill must overwrite
}

class WaveShapeDocuments : public WaveShaperProject {};

TEST_F(WaveShapeDocuments, ANewPointShaperHoldsTheDiagonalInProgramZeroOnly) {
    auto* shaper = Add<Ctl_WaveShape>("WaveShaper", "Shape");
    ASSERT_NE(shaper, nullptr);
    EXPECT_EQ(shaper->FormatProgramValue(0), Ctl_WaveShape::kDefaultPointText);
    EXPECT_EQ(shaper->FormatProgramValue(1), "");
    EXPECT_EQ(shaper->FormatProgramValue(127), "");
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(shaper->Points()[i].x, 10 * i) << i;
        EXPECT_EQ(shaper->Points()[i].y, 100 - 10 * i) << i;
    }
    EXPECT_EQ(shaper->SelectedPoint(), -1);
    EXPECT_EQ(shaper->datatype(), DT_TEXT);
}

TEST_F(WaveShapeDocuments, AnEmptyProgramGetsTheDefaultPointsWhenItBecomesCurrent) {
    auto* shaper = Add<Ctl_WaveShape>("WaveShaper", "Shape");
    root().SetCurrentProgram(5);
    EXPECT_EQ(shaper->FormatProgramValue(5), Ctl_WaveShape::kDefaultPointText);
    EXPECT_EQ(shaper->FormatProgramValue(6), "");
}

TEST_F(WaveShapeDocuments, ANewFormulaShaperHoldsTheDefaultFormulaInEveryProgram) {
    auto* shaper = Add<Ctl_WaveShape2>("WaveShaper2", "Formula");
    ASSERT_NE(shaper, nullptr);
    for (int p : {0, 1, 64, 127})
        EXPECT_EQ(shaper->FormatProgramValue(p), "5 * sin(x/PI)") << p;
    // Its hidden points are the default diagonal parsed once during construction.
    EXPECT_EQ(shaper->Points()[0], (Ctl_WaveShape::Point{0, 100}));
    EXPECT_EQ(shaper->Points()[10], (Ctl_WaveShape::Point{100, 0}));
    // Emptied, the current program takes the default formula again.
    shaper->SetProgramText(-1, "");
    EXPECT_EQ(shaper->FormatProgramValue(-1), "5 * sin(x/PI)");
}

TEST_F(WaveShapeDocuments, EditingThePointTextMovesOnlyThePointsItReaches) {
    auto* shaper = Add<Ctl_WaveShape>("WaveShaper", "Shape");
    shaper->SetProgramText(-1, "(-5.0,2.0)(-3.7,-1.25)");
    EXPECT_EQ(shaper->Points()[0], (Ctl_WaveShape::Point{0, 30}));
    // (-3.7 + 5) x 10 = 12.99..., truncated; (5 + 1.25) x 10 = 62.5, truncated.
    EXPECT_EQ(shaper->Points()[1], (Ctl_WaveShape::Point{12, 62}));
    EXPECT_EQ(shaper->Points()[2], (Ctl_WaveShape::Point{20, 80}));
    EXPECT_EQ(shaper->Points()[10], (Ctl_WaveShape::Point{100, 0}));
}

TEST(WaveShapePointText, ParsesReadableItemsAndSurvivesDamagedOnes) {
    struct Case {
        std::string text;
        int reached;  // points changed from the starting (1,1) grid
        Ctl_WaveShape::Point first;
    };
    const Case cases[] = {
        {"", 0, {1, 1}},
        {")(1,1)", 0, {1, 1}},  // a ")" first stops the parse
        {"(0,0)", 1, {50, 50}},
        {"(abc,def)", 1, {50, 50}},                     // not numbers: 0 V
        {"(2)", 1, {70, 50}},                           // no comma: Y reads 0
        {"2,3)", 1, {70, 20}},                          // no "("
        {"(1e40,-1e40)", 1, {2147483647, 2147483647}},  // saturated, not undefined
        {"(nan,inf)", 1, {50, 50}},
        {std::string(5000, '('), 0, {1, 1}},
    };
    for (const Case& c : cases) {
        Points points;
        points.fill({1, 1});
        Ctl_WaveShape::ParsePointText(c.text, points);
        EXPECT_EQ(points[0], c.first) << c.text.substr(0, 20);
        for (int i = c.reached; i < 11; ++i)
            EXPECT_EQ(points[i], (Ctl_WaveShape::Point{1, 1})) << c.text.substr(0, 20) << i;
    }
    // More than eleven items: the twelfth is ignored.
    Points points;
    points.fill({1, 1});
    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += "(" + std::to_string(i - 5) + ",0)";
    Ctl_WaveShape::ParsePointText(twelve, points);
    EXPECT_EQ(points[10], (Ctl_WaveShape::Point{100, 50}));
}

TEST(WaveShapePointText, WritesEachPointAsVoltsWithOneDecimal) {
    Points points;
    for (int i = 0; i < 11; ++i)
        points[i] = {10 * i, 100 - 10 * i};
    EXPECT_EQ(Ctl_WaveShape::FormatPointText(points), Ctl_WaveShape::kDefaultPointText);
    points[3] = {37, 12};
    const std::string text = Ctl_WaveShape::FormatPointText(points);
    EXPECT_EQ(text.substr(33, 11), "(-1.3,3.8)(");
    Points back;
    Ctl_WaveShape::ParsePointText(text, back);
    EXPECT_EQ(back[3], (Ctl_WaveShape::Point{37, 12}));
}

// Independent of the class: the straight-segment rule with truncated segment starts.
TEST(WaveShapeCurve, TheDiagonalFillsTheIdentityUpToTheSegmentStarts) {
    Points points;
    for (int i = 0; i < 11; ++i)
        points[i] = {10 * i, 100 - 10 * i};
    ULookup table;
    Prepare(table);
    Ctl_WaveShape::FillFromPoints(points, table);
    const float* e = table.data();
    EXPECT_FLOAT_EQ(e[0], -0.5f);
    EXPECT_FLOAT_EQ(e[50], (50 - 256) / 512.0f);  // the first segment is exact
    // Entry 51 is rewritten by the second segment, which starts there at -4 V.
    EXPECT_FLOAT_EQ(e[51], -0.4f);
    EXPECT_FLOAT_EQ(e[52], static_cast<float>((50.0 - (90.0 - 10.0 / 51.4)) * 0.01));
    EXPECT_EQ(e[256], 0.0f);
    EXPECT_FLOAT_EQ(e[307], 0.1f);
    EXPECT_FLOAT_EQ(e[511], static_cast<float>((50.0 - (10.0 - 10.0 * 51 / 52)) * 0.01));
    EXPECT_NEAR(e[512], 0.5f, 1e-6f);
    EXPECT_EQ(e[513], -7.0f);  // never written
    for (int i = 0; i < 512; ++i)
        EXPECT_NEAR(e[i], (i - 256) / 512.0, 0.0016) << i;
}

TEST(WaveShapeCurve, PointsOutsideTheDisplayWriteOnlyInsideTheTable) {
    Points points;
    for (int i = 0; i < 11; ++i)
        points[i] = {i < 5 ? -1000000 : 1000000000, 0};
    ULookup table;
    Prepare(table);
    Ctl_WaveShape::FillFromPoints(points, table);
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ(table.data()[i], 0.5f) << i;
    EXPECT_EQ(table.data()[513], -7.0f);
}

TEST(WaveShapeCurve, TheFormulaIsEvaluatedAtEveryInputInVolts) {
    Evaluator evaluator;
    ULookup table;
    Prepare(table);
    Ctl_WaveShape2::FillFromFormula(evaluator, "5 * sin(x/PI)", table);
    for (int i : {0, 1, 128, 256, 300, 511, 512}) {
        const double x = (i / 512.0 - 0.5) * 10.0;
        EXPECT_FLOAT_EQ(table.data()[i], static_cast<float>(0.5 * std::sin(x / M_PI))) << i;
    }
    EXPECT_EQ(table.data()[513], -7.0f);
    // A formula that fails at its first token is flat at 0; a later failure at the partial
    // value; tiny values are stored as 0.
    Ctl_WaveShape2::FillFromFormula(evaluator, "*", table);
    EXPECT_EQ(table.data()[10], 0.0f);
    Ctl_WaveShape2::FillFromFormula(evaluator, "x * 2 + nope", table);
    EXPECT_FLOAT_EQ(table.data()[512], 1.0f);
    EXPECT_FLOAT_EQ(table.data()[0], -1.0f);
    Ctl_WaveShape2::FillFromFormula(evaluator, "x * 0.00000000000000000001", table);
    EXPECT_EQ(table.data()[0], 0.0f);
}

TEST_F(WaveShapeDocuments, EvaluateAtReadsTheFirst199Characters) {
    auto* shaper = Add<Ctl_WaveShape2>("WaveShaper2", "Formula");
    EXPECT_DOUBLE_EQ(shaper->EvaluateAt("x * x", 3.0), 9.0);
    EXPECT_DOUBLE_EQ(shaper->EvaluateAt("", 3.0), 0.0);
    EXPECT_DOUBLE_EQ(shaper->EvaluateAt("x + foo", 3.0), 3.0);
    // 199 characters of "1+1+...": "1" and 99 "+1"; the rest is not read.
    std::string sum = "1";
    while (sum.size() < 260)
        sum += "+1";
    EXPECT_DOUBLE_EQ(shaper->EvaluateAt(sum, 0.0), 100.0);
}

TEST_F(WaveShapeDocuments, FillingFollowsTheProgramsTextAndSkipsAnUnchangedOne) {
    auto* shaper = Add<Ctl_WaveShape>("WaveShaper", "Shape");
    ULookup table;
    Prepare(table);
    shaper->FillCurveTable(table, -1);
    EXPECT_FLOAT_EQ(table.data()[0], -0.5f);
    // The same text again: the table is taken as holding it already.
    table.data()[0] = 3.0f;
    shaper->FillCurveTable(table, -1);
    EXPECT_EQ(table.data()[0], 3.0f);
    // A changed text refills it.
    shaper->SetProgramText(-1, "(-5.0,5.0)(-4.0,5.0)");
    shaper->FillCurveTable(table, -1);
    EXPECT_FLOAT_EQ(table.data()[0], 0.5f);
    EXPECT_FLOAT_EQ(table.data()[60], static_cast<float>((50.0 - (0.0 + 9.0 / 51.4 * 80)) * 0.01));
    // Another table (a new engine's) is filled even though the text is the same.
    ULookup other;
    Prepare(other);
    shaper->FillCurveTable(other, -1);
    EXPECT_FLOAT_EQ(other.data()[0], 0.5f);
    // A table of the wrong size is left alone.
    ULookup small;
    small.SetSize(10);
    small.data()[0] = 2.0f;
    shaper->FillCurveTable(small, -1);
    EXPECT_EQ(small.data()[0], 2.0f);
}

TEST_F(WaveShapeDocuments, TwoShapersUseTwoTables) {
    auto* one = Add<Ctl_WaveShape>("WaveShaper", "One");
    auto* two = Add<Ctl_WaveShape2>("WaveShaper2", "Two");
    EXPECT_NE(
        ug_wave_shaper::curve_table_name(reinterpret_cast<uintptr_t>(static_cast<CUG*>(one))),
        ug_wave_shaper::curve_table_name(reinterpret_cast<uintptr_t>(static_cast<CUG*>(two))));
}

}  // namespace
}  // namespace waveshaper_test
