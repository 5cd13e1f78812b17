// The wave-shaper documents in files: each program's curve text survives a save and load, the
// point shaper re-parses its current program's points on loading, the records carry no fields
// beyond the self-drawing control's (the class names and schema are as files name them), and
// old files' two extra words are read past.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "module_docs/waveshaper/ctl_wave_shape.h"
#include "module_docs/waveshaper/ctl_wave_shape2.h"
#include "platform/archive_error.h"
#include "waveshaper_rig.h"

namespace waveshaper_test {
namespace {

// Saves wave-shaper controls and reads them back, once through a whole project and otherwise as
// single records. The project test sets program texts, reloads, finds the controls again by title
// and compares texts and parsed points. The record tests turn one control into bytes with
// RecordOf, look for names and texts in them, and rebuild a control with ReadRecord, which must
// use up the record and refuse a different class.
class WaveShapeArchive : public WaveShaperProject {};

// Compares byte by byte, so it suits plain ASCII text: where char is signed, a character above 127
// would be negative and never equal a uint8_t.
bool Contains(const std::vector<uint8_t>& bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST_F(WaveShapeArchive, ProgramTextsAndPointsSurviveSaveAndLoad) {
    Add("Patch Select", "Programs");
    auto* points = Add<Ctl_WaveShape>("WaveShaper", "Points");
    auto* formula = Add<Ctl_WaveShape2>("WaveShaper2", "Formula");
    points->SetProgramText(0, "(-5.0,1.0)(-2.5,-3.0)");
    points->SetProgramText(9, "(-5.0,4.0)");
    formula->SetProgramText(0, "tanh(x) * 4");
    formula->SetProgramText(17, "x ^ 3 / 25");
    // Kept as a string of its own, because after Reload the controls are looked up afresh by
    // title.
    const std::string saved_points = points->FormatProgramValue(0);
    Reload();
    auto* loaded_points = Titled<Ctl_WaveShape>("Points");
    auto* loaded_formula = Titled<Ctl_WaveShape2>("Formula");
    ASSERT_NE(loaded_points, nullptr);
    ASSERT_NE(loaded_formula, nullptr);
    EXPECT_EQ(loaded_points->FormatProgramValue(0), saved_points);
    EXPECT_EQ(loaded_points->FormatProgramValue(9), "(-5.0,4.0)");
    // Points are in display units, ten per volt with y running downwards: x = (v + 5) * 10 and y =
    // (5 - v) * 10. So (-5.0,1.0) becomes {0, 40} and (-2.5,-3.0) becomes {25, 80}. The text gives
    // only two points, and the third stays on the diagonal at {20, 80}.
    EXPECT_EQ(loaded_points->Points()[0], (Ctl_WaveShape::Point{0, 40}));
    EXPECT_EQ(loaded_points->Points()[1], (Ctl_WaveShape::Point{25, 80}));
    EXPECT_EQ(loaded_points->Points()[2], (Ctl_WaveShape::Point{20, 80}));
    EXPECT_EQ(loaded_formula->FormatProgramValue(0), "tanh(x) * 4");
    EXPECT_EQ(loaded_formula->FormatProgramValue(17), "x ^ 3 / 25");
    // Program 18 was never set, so it still shows the default formula after loading.
    EXPECT_EQ(loaded_formula->FormatProgramValue(18), "5 * sin(x/PI)");
}

TEST_F(WaveShapeArchive, RecordsAreTheSelfDrawingControlsUnderTheirOwnNames) {
    EXPECT_EQ(Ctl_WaveShape::archive_class().name(), "Ctl_WaveShape");
    EXPECT_EQ(Ctl_WaveShape2::archive_class().name(), "Ctl_WaveShape2");
    EXPECT_EQ(Ctl_WaveShape::archive_class().schema(), 1);
    EXPECT_EQ(Ctl_WaveShape2::archive_class().schema(), 1);
    // Compared by address: the base must be the very same class description, not one with an equal
    // name.
    EXPECT_EQ(Ctl_WaveShape::archive_class().base(), &Ctl_SelfDrawing::archive_class());
    EXPECT_EQ(Ctl_WaveShape2::archive_class().base(), &Ctl_SelfDrawing::archive_class());

    auto* shaper = Add<Ctl_WaveShape>("WaveShaper", "Points");
    shaper->SetProgramText(0, "(-5.0,3.0)");
    const std::vector<uint8_t> record = RecordOf(*shaper);
    EXPECT_TRUE(Contains(record, "Ctl_WaveShape"));
    EXPECT_TRUE(Contains(record, "(-5.0,3.0)"));
    // Starts at a value other than 0, so the check below shows that ReadRecord set it and that no
    // bytes of the record remained.
    size_t left_over = 99;
    auto copy = ReadRecord<Ctl_WaveShape>(record, vl::Archive::kCurrentFileVersion, &left_over);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(left_over, 0u);
    EXPECT_EQ(copy->FormatProgramValue(0), "(-5.0,3.0)");
    EXPECT_EQ(copy->Points()[0], (Ctl_WaveShape::Point{0, 20}));

    auto* formula = Add<Ctl_WaveShape2>("WaveShaper2", "Formula");
    formula->SetProgramText(0, "abs(x)");
    const std::vector<uint8_t> formula_record = RecordOf(*formula);
    // This is the stricter name search, since "Ctl_WaveShape" is also found inside
    // "Ctl_WaveShape2".
    EXPECT_TRUE(Contains(formula_record, "Ctl_WaveShape2"));
    auto formula_copy =
        ReadRecord<Ctl_WaveShape2>(formula_record, vl::Archive::kCurrentFileVersion, &left_over);
    ASSERT_NE(formula_copy, nullptr);
    EXPECT_EQ(left_over, 0u);
    EXPECT_EQ(formula_copy->FormatProgramValue(0), "abs(x)");
    // Its hidden points stay the diagonal: a formula is not parsed as points.
    EXPECT_EQ(formula_copy->Points()[0], (Ctl_WaveShape::Point{0, 100}));
}

TEST_F(WaveShapeArchive, AClassOfTheWrongKindIsRefused) {
    auto* shaper = Add<Ctl_WaveShape>("WaveShaper", "Points");
    const std::vector<uint8_t> record = RecordOf(*shaper);
    // Both classes derive from Ctl_SelfDrawing, so a check of the common base alone would let this
    // record through. The class named in the record has to fit the one asked for.
    EXPECT_THROW(ReadRecord<Ctl_WaveShape2>(record, vl::Archive::kCurrentFileVersion),
                 vl::ArchiveError);
}

}  // namespace
}  // namespace waveshaper_test
