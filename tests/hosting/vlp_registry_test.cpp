// The registry finds module libraries of our own format in the module folders and among a
// project's embedded files, one type per library; modules of such a type are CPlugin modules
// that name it by its id; a module whose library cannot run here (a 32-bit build) keeps its id,
// plugs and stored data and saves them back unchanged.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/document_archive_classes.h"
#include "document/imbedded_file.h"
#include "document/module_class_table.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "hosting/cplugin.h"
#include "hosting/hosting_unit_classes.h"
#include "hosting/module_info_plugin.h"
#include "hosting_test_support.h"
#include "platform/archive.h"
#include "platform/archive_class_registry.h"
#include "platform/file_bytes.h"
#include "platform/message_sink.h"

namespace {

std::string test_library_path() {
    return std::string(VELOSTRUM_BINARY_DIR) + "/tests/vlp_modules/vlp_test_module.vlp";
}

std::vector<uint8_t> library_bytes() {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(vl::read_file_bytes(test_library_path(), 1u << 26, bytes, error)) << error;
    return bytes;
}

// The header of a 32-bit ELF shared object: what an old build of a library begins with.
std::string elf32_header() {
    // 64 zero bytes are more than the 52 of a 32-bit ELF header; header fields not written below
    // stay zero.
    std::string bytes(64, '\0');
    // The literal is in two pieces because a hex escape takes in as many hex digits as follow it:
    // in one piece the E of ELF would be read as part of the number.
    bytes.replace(0, 4,
                  "\x7F"
                  "ELF");
    // Identification byte 4 set to 1 marks the 32-bit class, which sets this file apart from a
    // library that can run here; byte 5 set to 1 means little-endian. The 3 at offset 16 is the
    // low byte of the file type, a shared object, and the 3 at 18 that of the machine, 32-bit x86.
    bytes[4] = 1;
    bytes[5] = 1;
    bytes[16] = 3;
    bytes[18] = 3;
    return bytes;
}

// Sets up what the tests need to store and read CPlugin modules: an emptied message sink, the unit
// and document class tables, the archive classes and a scratch data folder. Registries are made
// separately, so that one test can use two of them over the same folder.
class ModuleFolders : public ::testing::Test {
protected:
    ModuleFolders() {
        vl::MessageSink::instance().set_echo(false);
        vl::MessageSink::instance().clear();
        std::vector<UnitClassRow> rows;
        for (const BuiltUnitClass& entry : hosting_unit_classes())
            rows.push_back({entry.row, entry.create, entry.runs});
        register_unit_classes(rows);
        register_document_classes(hosting_document_classes());
        add_document_archive_classes(classes_);
        add_hosting_archive_classes(classes_);
        data_folder_ = scratch_.Path("Velo") + "/";
    }
    ~ModuleFolders() override { vl::MessageSink::instance().set_echo(true); }

    std::unique_ptr<Module_Registry> NewRegistry() {
        Module_Registry::Options options;
        options.folder = scratch_.path();
        options.module_path = scratch_.Path("Velo.so");
        auto registry = std::make_unique<Module_Registry>(options);
        // The factory is set before the registry is handed out, so it is in place for both ways a
        // library arrives, a folder scan and an embedded file.
        registry->SetPluginTypeFactory(&Module_Info_Plugin::Make);
        return registry;
    }
    void CopyLibrary(const std::string& relative) {
        const std::filesystem::path target = data_folder_ + relative;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(test_library_path(), target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<uint8_t> Store(CDocOb& module, Module_Registry& registry) {
        vl::Archive out = vl::Archive::writing();
        out.set_context(&registry);
        module.Serialize(out);
        return out.take_bytes();
    }
    // Reads a module back the way Store wrote it: the registry is the archive's context, through
    // which the stored id finds its type, and the file version is set before Serialize runs.
    // at_end() then shows that the record was consumed to its last byte.
    std::unique_ptr<CPlugin> Read(const std::vector<uint8_t>& bytes, Module_Registry& registry) {
        vl::Archive in = vl::Archive::reading(bytes, classes_);
        in.set_context(&registry);
        in.set_file_version(vl::Archive::kCurrentFileVersion);
        auto module = std::make_unique<CPlugin>();
        module->Serialize(in);
        EXPECT_TRUE(in.at_end());
        return module;
    }

    vl::test::ScratchFolder scratch_;
    std::string data_folder_;
    vl::ArchiveClassRegistry classes_;
};

TEST_F(ModuleFolders, EveryLibraryInTheFoldersBecomesOneTypeWithItsFolderAsGroup) {
    CopyLibrary("Gain.vlp");
    CopyLibrary("effects/More Gain.VLP");
    vl::test::write_file(data_folder_ + "notes.txt", "not a library");
    std::unique_ptr<Module_Registry> registry = NewRegistry();
    // Built-in types come first, so this count is also the position of the first type the scan
    // adds.
    const int built_in = registry->TypeCount();
    registry->ScanModuleFolders();
    ASSERT_EQ(registry->TypeCount(), built_in + 2);
    const Module_Info* first = registry->TypeAtPosition(built_in);
    const Module_Info* second = registry->TypeAtPosition(built_in + 1);
    EXPECT_EQ(first->TypeId(), "Gain");
    EXPECT_EQ(first->GroupText(), "");
    EXPECT_EQ(first->NumericId(), built_in);
    EXPECT_EQ(second->TypeId(), "More Gain");
    EXPECT_EQ(second->GroupText(), "effects");
    // Both files are copies of one library and so carry the same id; TypeId comes from the file
    // name, which tells the two types apart.
    EXPECT_EQ(registry->Find("vlp.test.gain"), second) << "the later of two types of one id";
    EXPECT_EQ(registry->DisplayName(*first), "Test Gain");
    // The same file found again, by another spelling of its path, is no second type.
    registry->AddFile("", "Gain.vlp", data_folder_ + "effects/../Gain.vlp");
    registry->ScanModuleFolders();
    EXPECT_EQ(registry->TypeCount(), built_in + 2);
    EXPECT_TRUE(vl::MessageSink::instance().messages().empty());
}

TEST_F(ModuleFolders, ALibraryAProjectCarriesIsWrittenOutAndBecomesAType) {
    std::unique_ptr<Module_Registry> registry = NewRegistry();
    const int built_in = registry->TypeCount();
    std::vector<std::unique_ptr<imbedded_file>> files;
    // The stored name is a full path of another system; what is written to the data folder is just
    // its last part, Gain.vlp.
    files.push_back(std::make_unique<imbedded_file>("C:\\Modules\\Gain.vlp", library_bytes()));
    registry->AdoptEmbeddedFiles(std::move(files));
    ASSERT_EQ(registry->TypeCount(), built_in + 1);
    EXPECT_EQ(registry->TypeAtPosition(built_in)->IdString(), "vlp.test.gain");
    EXPECT_TRUE(std::filesystem::exists(data_folder_ + "Gain.vlp"));

    // A module of the type: its plugs are the library's pins; it saves and loads by the id.
    std::unique_ptr<CDocOb> made = registry->TypeAtPosition(built_in)->CreateEditorObject();
    auto* module = dynamic_cast<CPlugin*>(made.get());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetPluginId(), "vlp.test.gain");
    ASSERT_EQ(module->PlugCount(), 7);
    EXPECT_EQ(module->PlugAt(2)->get_name(), "Gain");
    EXPECT_FALSE(module->IsDisabled());
    const std::unique_ptr<CPlugin> loaded = Read(Store(*module, *registry), *registry);
    EXPECT_EQ(loaded->Type(), registry->TypeAtPosition(built_in));
    // Checked before ShowHelp, since that call posts the help text to this same sink.
    EXPECT_TRUE(vl::MessageSink::instance().messages().empty());
    loaded->ShowHelp();
    EXPECT_EQ(vl::MessageSink::instance().last(), "Signal Out is Signal In times Gain");
}

TEST_F(ModuleFolders, AModuleOfA32BitLibraryKeepsItsIdPlugsAndDataUnchanged) {
    // Saved where the library ran.
    CopyLibrary("Gain.vlp");
    // Declared outside the block so that the bytes outlive the first registry and module, which
    // are gone before the library file is overwritten.
    std::vector<uint8_t> saved;
    {
        std::unique_ptr<Module_Registry> registry = NewRegistry();
        registry->ScanModuleFolders();
        std::unique_ptr<CDocOb> made = registry->CreateDocumentObject("vlp.test.gain");
        auto* module = dynamic_cast<CPlugin*>(made.get());
        ASSERT_NE(module, nullptr);
        module->PlugAt(2)->SetValueText("0.75");
        module->PlugAt(5)->SetValueText("a label");
        module->SetTitle("My gain");
        saved = Store(*module, *registry);
    }
    // Loaded where only a 32-bit build of it is there.
    vl::test::write_file(data_folder_ + "Gain.vlp", elf32_header());
    std::unique_ptr<Module_Registry> registry = NewRegistry();
    const int built_in = registry->TypeCount();
    vl::MessageSink::instance().clear();
    registry->ScanModuleFolders();
    EXPECT_EQ(registry->TypeCount(), built_in);
    const std::unique_ptr<CPlugin> loaded = Read(saved, *registry);
    // The first message comes from the scan that met the 32-bit file, the second from reading a
    // module whose id no type has. The sink was cleared just before the scan, so the exact list
    // can be compared.
    EXPECT_EQ(vl::MessageSink::instance().messages(),
              (std::vector<std::string>{
                  "Can't load VL Plugin(a 32-bit library: this program runs only 64-bit x86_64 "
                  "Linux libraries). (" +
                      data_folder_ + "Gain.vlp).",
                  "Can't load VL Plugin. >vlp.test.gain"}));
    EXPECT_EQ(loaded->GetPluginId(), "vlp.test.gain");
    // With no type for its id the module falls back to the general Plugin type, while GetPluginId
    // still answers the stored id that the next save needs.
    EXPECT_EQ(loaded->Type()->TypeId(), "Plugin");
    EXPECT_TRUE(loaded->IsDisabled());
    ASSERT_EQ(loaded->PlugCount(), 7);
    EXPECT_EQ(loaded->PlugAt(2)->ValueText(), "0.75");
    EXPECT_EQ(loaded->PlugAt(5)->ValueText(), "a label");
    EXPECT_EQ(Store(*loaded, *registry), saved);
}

}  // namespace
