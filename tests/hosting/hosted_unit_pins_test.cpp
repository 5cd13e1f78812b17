// The units of hosted plug-in modules describe the pins their modules are made with: the VST
// module's plugs (its per-channel audio pins marked for repeating) and the 20 placeholder pins
// that keep the wires of a module whose plug-in library is missing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/pin_table.h"
#include "engine/plug_types.h"
#include "hosting/hosting_unit_classes.h"
#include "hosting/ug_plugin.h"
#include "hosting/ug_vst_plugin.h"

namespace {

using pin_test::pin_row;

TEST(HostedUnitPins, VstPluginModule) {
    const pin_row expected[] = {
        {"MIDI In", DR_IN, DT_MIDI, "", "", 0, "MIDI Input Plug"},
        {"Channel", DR_IN, DT_ENUM, "0", "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 3,
         "MIDI Channel"},
        {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, "MIDI Output Plug"},
        {"Signal in", DR_IN, DT_AUDIO, "0", "", 0x41, ""},
        {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0x40, ""},
        {"ProcessReplacing Fix", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Some Plugins malfunction in 'ProcessReplacing' mode. This works around the 'bug'"},
        {"Data Alignment Fix", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Some Plugins expect audio aligned in memory. This fixes the problem (with some "
         "performance overhead)"},
        {"MIDI Automation", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Enables Automation of incoming MIDI to plugin's paramters"},
    };
    ug_vst_plugin unit;
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
}

TEST(HostedUnitPins, UnboundPluginModuleHasTwentyPlaceholders) {
    ug_plugin unit;
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    ASSERT_EQ(pins.size(), 20u);
    for (const InterfaceObject& pin : pins) {
        EXPECT_EQ(pin.Name(), "");
        EXPECT_EQ(pin.Direction(), DR_CONTAINER_IO);
        EXPECT_EQ(pin.Datatype(), DT_AUDIO);
        EXPECT_EQ(pin.DefaultText(), "0");
        EXPECT_EQ(pin.Flags(), 0x44u);
    }
}

TEST(HostedUnitPins, TheVstModuleRunsAndTheOwnFormatPlaceholderDoesNot) {
    const auto classes = hosting_unit_classes();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].row, 40);
    EXPECT_TRUE(classes[0].runs);
    EXPECT_EQ(classes[1].row, 113);
    EXPECT_FALSE(classes[1].runs);
    for (const BuiltUnitClass& entry : classes)
        EXPECT_EQ(entry.create()->unit_class_name(), entry.unit_class);
    const auto documents = hosting_document_classes();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0].row, 40);   // "VST Plugin"
    EXPECT_EQ(documents[1].row, 113);  // "Plugin": a module that makes no unit
}

}  // namespace
