// The unit classes the program registers at start-up: each serves exactly the module-table rows
// that name its class, modules made by the registry carry one plug per pin of their unit in pin
// order, units are made for the type and copy themselves, and a type whose unit class is not
// built still refuses to pretend.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/cug.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/plug2.h"
#include "engine/ug_base.h"
#include "plugin/unit_registration.h"

namespace {

std::vector<std::string> pin_names(const std::vector<InterfaceObject>& pins) {
    std::vector<std::string> names;
    for (const InterfaceObject& pin : pins)
        names.push_back(pin.Name());
    return names;
}

class RegisteredUnits : public ::testing::Test {
protected:
    RegisteredUnits() {
        register_built_unit_classes();
        // Other tests of this program stand test classes in for some rows; these tests are
        // about the program's own.
        std::vector<UnitClassRow> rows;
        for (const BuiltUnitClass& entry : built_unit_classes())
            rows.push_back({entry.row, entry.create, entry.runs});
        register_unit_classes(rows);
        registry_ = std::make_unique<Module_Registry>(Module_Registry::Options{});
    }
    std::unique_ptr<Module_Registry> registry_;
};

TEST_F(RegisteredUnits, EachClassServesTheRowsThatNameIt) {
    const auto table = module_table();
    std::set<std::string> classes;
    std::set<int> rows;
    for (const BuiltUnitClass& entry : built_unit_classes()) {
        SCOPED_TRACE(std::string(entry.type_name));
        ASSERT_GE(entry.row, 0);
        ASSERT_LT(entry.row, kBuiltInModuleTypeCount);
        EXPECT_EQ(table[static_cast<size_t>(entry.row)].type_id, entry.type_name);
        EXPECT_EQ(table[static_cast<size_t>(entry.row)].unit_class, entry.unit_class);
        // A type id that two rows carry ("LED Indicator") is found at its last row.
        EXPECT_EQ(table[static_cast<size_t>(registry_->IndexOf(entry.type_name))].type_id,
                  entry.type_name);
        EXPECT_TRUE(rows.insert(entry.row).second) << "row listed twice";
        classes.insert(std::string(entry.unit_class));
    }
    // No row of a built class is forgotten (old types of a class share its unit).
    for (int row = 0; row < kBuiltInModuleTypeCount; ++row) {
        if (classes.count(table[static_cast<size_t>(row)].unit_class) != 0) {
            EXPECT_EQ(rows.count(row), 1u) << table[static_cast<size_t>(row)].type_id;
        }
    }
    // The rows the demo synth and the host endpoints stand on.
    for (const auto& [name, row] : std::vector<std::pair<std::string, int>>{{"Oscillator", 0},
                                                                            {"ADSR", 2},
                                                                            {"Midi to CV", 9},
                                                                            {"VCA", 13},
                                                                            {"MIDI In", 16},
                                                                            {"Moog Filter", 48},
                                                                            {"VST Input", 94},
                                                                            {"VST Output", 95}})
        EXPECT_EQ(registry_->IndexOf(name), row) << name;
}

TEST_F(RegisteredUnits, EveryRowThatNamesAUnitClassDescribesItsPins) {
    // A project may hold a module of any built-in type: each one loads with all its plugs and
    // wires, whether or not its unit runs yet.
    const auto table = module_table();
    for (int row = 0; row < kBuiltInModuleTypeCount; ++row) {
        const Module_Table_Entry& entry = table[static_cast<size_t>(row)];
        if (std::string(entry.unit_class).empty())
            continue;
        SCOPED_TRACE(entry.type_id);
        const Module_Info* type = registry_->TypeAtPosition(row);
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(type->DescribesPins()) << "no unit class for row " << row;
        EXPECT_FALSE(type->Pins().empty());
    }
}

TEST_F(RegisteredUnits, ModulesCarryTheirUnitsPinsInOrderAndUnitsAreOfTheRowsClass) {
    for (const BuiltUnitClass& entry : built_unit_classes()) {
        SCOPED_TRACE(std::string(entry.type_name));
        EXPECT_EQ(registered_unit_class(entry.row), entry.create);
        Module_Info* type = registry_->TypeAtPosition(entry.row);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->CanCreateUnit(), entry.runs);
        ASSERT_TRUE(type->DescribesPins());

        std::unique_ptr<ug_base> unit = entry.create();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), entry.unit_class);
        std::vector<InterfaceObject> pins;
        unit->describe_plugs(pins);
        ASSERT_FALSE(pins.empty());
        EXPECT_EQ(pin_names(type->Pins()), pin_names(pins));

        // A copy for a voice is a fresh unit of the same class with the same pins.
        std::unique_ptr<ug_base> copy = unit->create_instance();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->unit_class_name(), entry.unit_class);
        std::vector<InterfaceObject> copy_pins;
        copy->describe_plugs(copy_pins);
        EXPECT_EQ(pin_names(copy_pins), pin_names(pins));

        std::unique_ptr<CDocOb> object =
            registry_->CreateDocumentObject("BI" + std::to_string(entry.row));
        auto* module = dynamic_cast<CUG*>(object.get());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->Type(), type);
        ASSERT_EQ(module->PlugCount(), static_cast<int>(pins.size()));
        // Plugs stand in pin order, except that a connection-to-outside plug that is last
        // stays last as later ones arrive (a module of placeholder pins ends with pin 0).
        std::vector<bool> seen(pins.size(), false);
        for (int i = 0; i < module->PlugCount(); ++i) {
            const CPlug2* plug = module->PlugAt(i);
            const int pin = plug->PinIndex();
            ASSERT_GE(pin, 0);
            ASSERT_LT(pin, static_cast<int>(pins.size()));
            EXPECT_FALSE(seen[static_cast<size_t>(pin)]) << "pin " << pin << " twice";
            seen[static_cast<size_t>(pin)] = true;
            if (pins[static_cast<size_t>(pin)].Direction() != DR_CONTAINER_IO) {
                EXPECT_EQ(pin, i);
            }
            EXPECT_EQ(plug->get_name(), pins[static_cast<size_t>(pin)].Name());
            EXPECT_EQ(plug->Direction(), pins[static_cast<size_t>(pin)].Direction());
            EXPECT_EQ(plug->Datatype(), pins[static_cast<size_t>(pin)].Datatype());
        }
    }
}

TEST_F(RegisteredUnits, TheHostEndpointsHaveTheirMidiPlugFirstAndASpareAudioPlug) {
    struct Case {
        const char* type;
        const char* midi;
        int direction;
    };
    for (const Case& c :
         {Case{"VST Input", "MIDI Out", DR_OUT}, Case{"VST Output", "MIDI In", DR_IN}}) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<CDocOb> object = registry_->CreateEditorObject(c.type);
        auto* module = dynamic_cast<CUG*>(object.get());
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(module->PlugCount(), 2);
        EXPECT_EQ(module->PlugAt(0)->get_name(), c.midi);
        EXPECT_EQ(module->PlugAt(0)->Datatype(), DT_MIDI);
        EXPECT_EQ(module->PlugAt(1)->get_name(), "Audio");
        EXPECT_EQ(module->PlugAt(1)->Datatype(), DT_AUDIO);
        EXPECT_EQ(module->PlugAt(1)->Direction(), c.direction);
        EXPECT_TRUE(module->PlugAt(1)->IsSpareAutoPlug());
    }
}

TEST_F(RegisteredUnits, ATypeWhoseUnitDoesNotRunRefusesClearly) {
    for (const BuiltUnitClass& entry : built_unit_classes()) {
        if (entry.runs)
            continue;
        SCOPED_TRACE(std::string(entry.type_name));
        Module_Info* type = registry_->Find("BI" + std::to_string(entry.row));
        ASSERT_NE(type, nullptr);
        EXPECT_FALSE(type->CanCreateUnit());
        EXPECT_TRUE(type->HasEngineUnit());
        EXPECT_FALSE(type->Pins().empty());
        EXPECT_EQ(registry_->create_unit(entry.type_name), nullptr);
        try {
            type->CreateDspObject();
            ADD_FAILURE() << "made a unit";
        } catch (const ModuleUnitUnavailable& refusal) {
            const std::string text = refusal.what();
            EXPECT_NE(text.find("\"" + type->TypeId() + "\" cannot be run yet"), std::string::npos)
                << text;
            EXPECT_NE(text.find(type->UnitClass()), std::string::npos) << text;
        }
    }
    // A name no row carries makes nothing at all.
    EXPECT_EQ(registry_->CreateEditorObject("Oscillator3"), nullptr);
    EXPECT_EQ(registry_->create_unit("Oscillator3"), nullptr);
}

TEST_F(RegisteredUnits, RegisteringAgainFromManyThreadsChangesNothing) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { register_built_unit_classes(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const BuiltUnitClass& entry : built_unit_classes())
        EXPECT_EQ(registered_unit_class(entry.row), entry.create) << entry.type_name;
    // Rows of the engine's own classes are untouched.
    for (const UnitClassRow& row : engine_unit_class_rows())
        EXPECT_EQ(registered_unit_class(row.row), row.create);
    const Module_Registry again(Module_Registry::Options{});
    EXPECT_EQ(pin_names(again.TypeAtPosition(0)->Pins()),
              pin_names(registry_->TypeAtPosition(0)->Pins()));
}

}  // namespace
