// The pin tables of the filter family and the wave shaper, text by text, and the module-table
// rows the family registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/pin_table.h"
#include "modules/signal/filters/filters_unit_classes.h"
#include "modules/signal/filters/ug_filter_allpass.h"
#include "modules/signal/filters/ug_filter_eq_parametric.h"
#include "modules/signal/filters/ug_filter_sv.h"
#include "modules/signal/filters/ug_wave_shaper.h"

namespace {

using pin_test::expect_pins;
using pin_test::pin_row;

constexpr const char* kSwitchablePitch =
    "Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable";
constexpr const char* kOctavePitch = "Controls the Filter's 'Cutoff'. 1 Volt per Octave";
// The list ends in a space, which is part of the expected text. An editor that trims it would
// change what is compared.
constexpr const char* kScaleList = "1 Volt/Octave, 1 Volt/kHz ";
constexpr const char* kScaleHint = "Switches between 1 Volt per Octave or 1 Volt per kHz response.";

// Descriptions are appended in plug order, which is why the tests can index the result with the
// plug constants. The value pointers inside refer to the unit that was described, so the unit must
// outlive any use of them.
std::vector<InterfaceObject> pins_of(ug_base& unit) {
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    return pins;
}

TEST(FilterPins, AllPass) {
    // The columns are name, direction, data type, default, list or range text, flags and hint. Row
    // order matters as much as the text, since a pin's position is its plug number.
    const pin_row expected[] = {
        {"Signal", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
        {"Pitch", DR_IN, DT_AUDIO, "5", "", 0x1, kOctavePitch},
        {"Resonance", DR_IN, DT_AUDIO, "5", "", 0x1, "Controls the rollover frequency band width"},
        {"Output", DR_OUT, DT_AUDIO, "0", "", 0, ""},
        {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", kScaleList, 0, kScaleHint},
    };
    ug_filter_allpass unit;
    const auto pins = pins_of(unit);
    expect_pins(pins, expected);
    EXPECT_NE(pins[ug_filter_allpass::kFreqScalePlug].ValuePointer(), nullptr);
    EXPECT_EQ(unit.unit_class_name(), "ug_filter_allpass");
    // The new instance is a temporary that dies with this statement, so the cast pointer is
    // compared with null and not kept.
    EXPECT_NE(dynamic_cast<ug_filter_allpass*>(unit.create_instance().get()), nullptr);
}

TEST(FilterPins, ParametricEqualiserShowsTheLaddersPinsWithOtherFlags) {
    const pin_row expected[] = {
        {"Signal", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
        {"Pitch", DR_IN, DT_AUDIO, "5", "", 0x1, kSwitchablePitch},
        {"Resonance", DR_IN, DT_AUDIO, "5", "", 0x1, "Emphasises the Cutoff frequency"},
        {"Output", DR_OUT, DT_AUDIO, "0", "", 0, ""},
        {"Mode", DR_IN, DT_ENUM, "0", "4 Pole LP", 0, "Not used at present"},
        {"Boost/Cut", DR_IN, DT_AUDIO, "0", "10,-10,10,-10", 0x1,
         "For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT"},
        {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", kScaleList, 0, kScaleHint},
    };
    ug_filter_eq_parametric unit;
    const auto pins = pins_of(unit);
    expect_pins(pins, expected);
    // "Mode" is an input, but as an enumeration it is bound to a variable just as the "Freq Scale"
    // parameter is, so both must offer a place to store their value.
    EXPECT_NE(pins[ug_filter_eq_parametric::kModePlug].ValuePointer(), nullptr);
    EXPECT_NE(pins[ug_filter_eq_parametric::kFreqScalePlug].ValuePointer(), nullptr);
    // The range text "10,-10,10,-10" puts the high end before the low end. Reading the two parsed
    // numbers separately catches an exchange that comparing the text cannot show.
    const PinRange gain = pins[ug_filter_eq_parametric::kBoostCutPlug].ValueRange();
    EXPECT_EQ(gain.high, 10.0);
    EXPECT_EQ(gain.low, -10.0);
    EXPECT_EQ(unit.unit_class_name(), "ug_filter_eq_parametric");
    EXPECT_NE(dynamic_cast<ug_filter_eq_parametric*>(unit.create_instance().get()), nullptr);
}

TEST(FilterPins, StateVariableFilterHasFourOutputs) {
    // The four outputs take plugs 3 to 6 in this order, which moves "Freq Scale" to plug 7; in the
    // all pass it is plug 4.
    const pin_row expected[] = {
        {"Signal", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
        {"Pitch", DR_IN, DT_AUDIO, "5", "", 0x1, kOctavePitch},
        {"Resonance", DR_IN, DT_AUDIO, "5", "", 0x1, "Emphasises the Cutoff frequency"},
        {"Low Pass", DR_OUT, DT_AUDIO, "0", "", 0, ""},
        {"Hi Pass", DR_OUT, DT_AUDIO, "0", "", 0, ""},
        {"Band Pass", DR_OUT, DT_AUDIO, "0", "", 0, ""},
        {"Band Reject", DR_OUT, DT_AUDIO, "0", "", 0, ""},
        {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", kScaleList, 0, kScaleHint},
    };
    ug_filter_sv unit;
    const auto pins = pins_of(unit);
    expect_pins(pins, expected);
    EXPECT_NE(pins[ug_filter_sv::kFreqScalePlug].ValuePointer(), nullptr);
    EXPECT_EQ(unit.unit_class_name(), "ug_filter_sv");
    EXPECT_NE(dynamic_cast<ug_filter_sv*>(unit.create_instance().get()), nullptr);
    // It counts as settled until "Signal" first changes state.
    EXPECT_TRUE(unit.is_settled());
}

TEST(FilterPins, WaveShaperLeavesThePanelControlPlugsOut) {
    // "Signal Out" has an empty default here, where the outputs of the filters have "0". The
    // difference is intended to be matched as it stands.
    const pin_row expected[] = {
        {"Signal In", DR_IN, DT_AUDIO, "0", "", 0x1, ""},
        {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Prevents this control responding to patch changes from 'Patch Select' module"},
    };
    ug_wave_shaper unit;
    const auto pins = pins_of(unit);
    expect_pins(pins, expected);
    // The parameter is the panel control's own flag.
    auto* flag = static_cast<bool*>(pins[ug_wave_shaper::kIgnoreProgramChangePlug].ValuePointer());
    ASSERT_NE(flag, nullptr);
    // The flag starts false, in line with the pin's default of "0". Writing true through the pin's
    // pointer must then change what the unit reports, which proves that the pin is bound to the
    // unit's own variable and not to a copy.
    EXPECT_FALSE(unit.ignores_program_change());
    *flag = true;
    EXPECT_TRUE(unit.ignores_program_change());
    EXPECT_EQ(unit.unit_class_name(), "ug_wave_shaper");
    EXPECT_NE(dynamic_cast<ug_wave_shaper*>(unit.create_instance().get()), nullptr);
}

TEST(FilterPins, TheFamilyServesItsRowsOfTheModuleTable) {
    struct row {
        std::string type;
        int id;
        std::string unit_class;
        bool runs;
    };
    // The order is part of the expectation, because rows are compared by index. It is not sorted
    // by id: the first five run from 12 up to 109, and the numbering starts again at 21. Several
    // rows may name one class, as the three ug_filter_biquad rows do.
    const std::vector<row> expected = {
        {"SV Filter", 12, "ug_filter_sv", true},
        {"WaveShaper", 47, "ug_wave_shaper", true},
        {"All Pass", 67, "ug_filter_allpass", true},
        {"WaveShaper2", 76, "ug_wave_shaper", true},
        {"Parametric EQ", 109, "ug_filter_eq_parametric", true},
        {"Filter2 obsolete", 21, "ug_filter_biquad", true},
        {"Filter obs", 25, "ug_filter_biquad", true},
        {"Moog Filter", 48, "ug_filter_biquad", true},
        {"1 Pole LP", 58, "ug_filter_1pole", true},
        {"1 Pole HP", 101, "ug_filter_1pole_hp", true},
    };
    const auto classes = filters_unit_classes();
    // The size check has to stop the test, since the loop below indexes classes by the length of
    // the expected list and would read past the end of a shorter one.
    ASSERT_EQ(classes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(classes[i].type_name, expected[i].type);
        EXPECT_EQ(classes[i].row, expected[i].id);
        EXPECT_EQ(classes[i].unit_class, expected[i].unit_class);
        EXPECT_EQ(classes[i].runs, expected[i].runs);
        // Creating the unit ties the row to real code: a row could carry the right class name and
        // still build something else. The null check stops the test because the next line uses the
        // pointer.
        const auto unit = classes[i].create();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), expected[i].unit_class);
    }
    EXPECT_EQ(ug_filter_sv::kTypeName, "SV Filter");
    EXPECT_EQ(ug_filter_sv::kModuleId, 12);
    EXPECT_EQ(ug_filter_allpass::kTypeName, "All Pass");
    EXPECT_EQ(ug_filter_allpass::kModuleId, 67);
    EXPECT_EQ(ug_filter_eq_parametric::kTypeName, "Parametric EQ");
    EXPECT_EQ(ug_filter_eq_parametric::kModuleId, 109);
    EXPECT_EQ(ug_wave_shaper::kTypeName, "WaveShaper");
    EXPECT_EQ(ug_wave_shaper::kModuleId, 47);
    // One class serves two rows, "WaveShaper" and "WaveShaper2", so it carries a second name and
    // id beside the usual pair.
    EXPECT_EQ(ug_wave_shaper::kFormulaTypeName, "WaveShaper2");
    EXPECT_EQ(ug_wave_shaper::kFormulaModuleId, 76);
}

}  // namespace
