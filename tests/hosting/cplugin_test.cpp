// A module of our own plug-in module format whose library is not there: it loads with the
// generic "Plugin" type and its placeholder plugs, says once which plug-in is missing, is left
// out of the engine, and saves the plug-in's id back unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/document_archive_classes.h"
#include "document/module_class_table.h"
#include "document/module_registry.h"
#include "engine/ug_base.h"
#include "hosting/cplugin.h"
#include "hosting/hosting_unit_classes.h"
#include "platform/archive.h"
#include "platform/archive_class_registry.h"
#include "platform/message_sink.h"

namespace {

// Builds a registry that knows the hosting classes and gives the tests a way to write a CPlugin to
// bytes and read it back. Store and Read share registry_ as the archive's context, and the tests
// compare ids, plugs and messages on both sides of that trip. Messages collect in one process-wide
// sink, so a test clears it just before the step whose messages it counts.
class PluginModuleBench : public ::testing::Test {
protected:
    PluginModuleBench() {
        vl::MessageSink::instance().set_echo(false);
        // The unit and document classes are registered before the registry is made, and the
        // archive classes before any Read, which looks them up in classes_.
        std::vector<UnitClassRow> rows;
        for (const BuiltUnitClass& entry : hosting_unit_classes())
            rows.push_back({entry.row, entry.create, entry.runs});
        register_unit_classes(rows);
        register_document_classes(hosting_document_classes());
        registry_ = std::make_unique<Module_Registry>(Module_Registry::Options{});
        add_document_archive_classes(classes_);
        add_hosting_archive_classes(classes_);
    }
    // The sink outlives the fixture, so echoing is turned on again for tests that run later.
    ~PluginModuleBench() override { vl::MessageSink::instance().set_echo(true); }

    std::vector<uint8_t> Store(CPlugin& module) {
        vl::Archive out = vl::Archive::writing();
        out.set_context(registry_.get());
        module.Serialize(out);
        return out.take_bytes();
    }
    std::unique_ptr<CPlugin> Read(const std::vector<uint8_t>& bytes) {
        vl::Archive in = vl::Archive::reading(bytes, classes_);
        in.set_context(registry_.get());
        // The bytes hold a bare module, so the version is set by hand to the one in use now.
        in.set_file_version(vl::Archive::kCurrentFileVersion);
        auto module = std::make_unique<CPlugin>();
        module->Serialize(in);
        // Leftover bytes would mean that reading and writing disagree about the module's layout.
        EXPECT_TRUE(in.at_end());
        return module;
    }

    std::unique_ptr<Module_Registry> registry_;
    vl::ArchiveClassRegistry classes_;
};

TEST_F(PluginModuleBench, AMissingPluginKeepsItsIdPlugsAndWiresButMakesNoUnit) {
    std::unique_ptr<CDocOb> made = registry_->CreateEditorObject("Plugin");
    // The pointer is only borrowed; made owns the module and must stay alive while generic is
    // used.
    auto* generic = dynamic_cast<CPlugin*>(made.get());
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetPluginId(), "BI113");
    EXPECT_EQ(generic->PlugCount(), 20);
    EXPECT_TRUE(generic->IsDisabled());
    EXPECT_EQ(generic->CreateUnit(nullptr), nullptr);

    // A module that names a plug-in type this program has none of.
    vl::MessageSink::instance().clear();
    generic->LoadPlugin("VLsq", registry_.get());
    ASSERT_EQ(vl::MessageSink::instance().messages().size(), 1u);
    EXPECT_EQ(vl::MessageSink::instance().messages()[0], "Can't load VL Plugin. >VLsq");
    const std::vector<uint8_t> saved = Store(*generic);

    vl::MessageSink::instance().clear();
    const std::unique_ptr<CPlugin> loaded = Read(saved);
    EXPECT_EQ(vl::MessageSink::instance().messages(),
              std::vector<std::string>{"Can't load VL Plugin. >VLsq"});
    // The id that could not be found is kept, while the type falls back to the generic one;
    // storing again therefore gives the same bytes as before.
    EXPECT_EQ(loaded->GetPluginId(), "VLsq");
    ASSERT_NE(loaded->Type(), nullptr);
    EXPECT_EQ(loaded->Type()->TypeId(), "Plugin");
    EXPECT_EQ(loaded->PlugCount(), 20);
    EXPECT_TRUE(loaded->IsDisabled());
    EXPECT_EQ(loaded->CreateUnit(nullptr), nullptr);
    EXPECT_EQ(Store(*loaded), saved);
}

TEST_F(PluginModuleBench, TheGenericTypeLoadsWithoutAMessage) {
    std::unique_ptr<CDocOb> made = registry_->CreateEditorObject("Plugin");
    auto* generic = dynamic_cast<CPlugin*>(made.get());
    ASSERT_NE(generic, nullptr);
    const std::vector<uint8_t> saved = Store(*generic);
    // Cleared after the module is made and stored, so the check covers messages from reading
    // alone. The id here is the generic type's own, which has no library to miss.
    vl::MessageSink::instance().clear();
    const std::unique_ptr<CPlugin> loaded = Read(saved);
    EXPECT_TRUE(vl::MessageSink::instance().messages().empty());
    EXPECT_EQ(loaded->GetPluginId(), "BI113");
    EXPECT_EQ(loaded->Type()->NumericId(), CPlugin::kGenericRow);
}

}  // namespace
