// The editor library's hand-over at start-up: the registry rows of its document classes and
// their archive classes, each a CUG record of schema 1 under the class's own name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "module_docs/module_document_classes.h"
#include "module_docs/feedback_delay_document.h"
#include "module_docs/midi_automator_document.h"
#include "module_docs/patch_select_document.h"
#include "module_docs/switch_document.h"
#include "module_docs_project_rig.h"
#include "platform/archive_class_registry.h"

namespace editor_test {
namespace {

// One table of registry row, type id and class name drives two of the three tests. The first makes
// each object through a registry and compares its class, type, title and plugs with the row; the
// last sends one module per row through a save and a load. The test between them looks at the
// archive classes alone, by name, schema and base.
struct ClassCase {
    int row;
    const char* type_id;
    const char* class_name;
};

// CSwitch stands in two rows, so these six rows need only five archive classes.
constexpr ClassCase kCases[] = {
    {15, "Patch Select", "Ctl_PatchSel"},      {38, "Switch (1->Many)", "CSwitch"},
    {39, "Switch (Many->1)", "CSwitch"},       {90, "MIDI Automator", "CMidiAutomator"},
    {121, "Control Plugs", "CControlPlugs"},   {124, "Feedback Delay", "CFeedbackDelay"},
};

TEST(EditorDocumentClasses, EveryRowMakesItsClassThroughTheProcessWideTables) {
    // Registered first, because the registry built below is given no document classes in its
    // options and has to find them in the process-wide table.
    register_document_classes(module_document_classes());
    // A row added to the library without a case here fails at this count.
    ASSERT_EQ(module_document_classes().size(), std::size(kCases));
    // The pins from the rig's unit classes; the document classes from the process-wide table.
    Module_Registry::Options options;
    options.unit_classes = editor_registry_options().unit_classes;
    Module_Registry built(std::move(options));
    Module_Registry* registry = &built;
    for (const ClassCase& c : kCases) {
        SCOPED_TRACE(c.type_id);
        EXPECT_EQ(registry->IndexOf(c.type_id), c.row);
        std::unique_ptr<CDocOb> object = registry->CreateEditorObject(c.type_id);
        auto* module = dynamic_cast<CUG*>(object.get());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetRuntimeClass().name(), c.class_name);
        // The class name cannot tell the two switch rows apart; the type pointer can.
        EXPECT_EQ(module->Type(), registry->TypeAtPosition(c.row));
        EXPECT_EQ(module->GetTitle(), c.type_id);
        // One plug per pin of the type.
        EXPECT_FALSE(module->Type()->Pins().empty());
        EXPECT_EQ(module->PlugCount(), static_cast<int>(module->Type()->Pins().size()));
    }
}

TEST(EditorDocumentClasses, TheArchiveClassesAreModuleRecordsOfSchemaOne) {
    vl::ArchiveClassRegistry classes;
    add_editor_archive_classes(classes);
    EXPECT_EQ(classes.size(), 5u);
    for (const char* name :
         {"CControlPlugs", "CFeedbackDelay", "CMidiAutomator", "CSwitch", "Ctl_PatchSel"}) {
        SCOPED_TRACE(name);
        const vl::ArchiveClass* record = classes.find(name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->name(), name);
        EXPECT_EQ(record->schema(), 1);
        // Compared by address: the base has to be the very archive class object that CUG hands
        // out.
        EXPECT_EQ(record->base(), &CUG::archive_class());
    }
    // Adding them again changes nothing.
    add_editor_archive_classes(classes);
    EXPECT_EQ(classes.size(), 5u);
}

// Unlike the first test, the rig's registry gets the document classes through its options.
class EditorArchive : public EditorProject {};

TEST_F(EditorArchive, EachClassKeepsItsClassNameTitleAndTypeThroughASaveAndALoad) {
    // A new module is titled with its type id, so the prefix makes a title lost in the file show
    // up as a failed lookup.
    for (const ClassCase& c : kCases)
        Add(c.type_id, std::string("My ") + c.type_id);
    const std::vector<uint8_t> bytes = Save();
    for (const ClassCase& c : kCases) {
        const std::string name = c.class_name;
        // The class name must stand in the saved bytes as plain characters; std::search returns
        // the end when it is absent.
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), name.begin(), name.end()), bytes.end())
            << name;
    }
    Reload();
    for (const ClassCase& c : kCases) {
        SCOPED_TRACE(c.type_id);
        CUG* module = Titled(std::string("My ") + c.type_id);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetRuntimeClass().name(), c.class_name);
        EXPECT_EQ(module->Type(), registry_.TypeAtPosition(c.row));
        EXPECT_EQ(module->PlugCount(), static_cast<int>(module->Type()->Pins().size()));
    }
}

}  // namespace
}  // namespace editor_test
