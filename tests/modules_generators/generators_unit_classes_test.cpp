// The family's list for the module registry: one entry per module-table row its classes serve,
// each making a unit of the named class; the rows whose modules cannot run yet are marked so.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ug_base.h"
#include "modules/signal/generators/generators_unit_classes.h"

namespace {

TEST(GeneratorsUnitClasses, ListEveryRowWithItsClass) {
    struct row {
        const char* type;
        int id;
        const char* unit_class;
        bool runs;
    };
    const row expected[] = {
        {"1 KHz Tone", 80, "ug_test_tone", true},
        {"Phase Dist Osc", 87, "ug_oscillator_pd", true},
        {"Multistage Env", 96, "ug_envelope_ms", true},
        {"Oscillator", 0, "ug_oscillator2", true},
        {"ADSR", 2, "ug_adsr", true},
        {"SAMPLE Adder", 10, "ug_oscillator2", true},
        {"8 Stage Env", 50, "ug_8_stage", true},
        {"New Osc", 88, "ug_oscillator2", true},
    };
    const auto classes = generators_unit_classes();
    ASSERT_EQ(classes.size(), std::size(expected));
    for (size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(classes[i].type_name, expected[i].type);
        EXPECT_EQ(classes[i].row, expected[i].id);
        EXPECT_EQ(classes[i].unit_class, expected[i].unit_class);
        EXPECT_EQ(classes[i].runs, expected[i].runs);
        const std::unique_ptr<ug_base> unit = classes[i].create();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), expected[i].unit_class);
        std::vector<InterfaceObject> pins;
        unit->describe_plugs(pins);
        EXPECT_FALSE(pins.empty());
    }
}

}  // namespace
