// The document object base: its defaults, selection, the way it asks its parent and its
// document, deletion, commands, and its archive record under each file version.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/doc_ob.h"
#include "document/document_archive_classes.h"
#include "document_test_support.h"
#include "platform/archive.h"

namespace {

using doc_test::FakeContainer;
using doc_test::FakeDocument;
using doc_test::FakeModuleTypes;
using doc_test::RecordingListener;
using Events = std::vector<std::string>;

// Each entry is an id, a name and the type flags. Tests fetch types by position, so type(1) has id
// 3 and type(2) has id 35; as these differ, code that confuses position and id picks the wrong
// type and fails.
FakeModuleTypes make_types() {
    return FakeModuleTypes(
        {{0, "Oscillator", 0x100}, {3, "Container", 0x103}, {35, "Panel Group", 0x080}});
}

// Built on the first call and then shared, so the reference stays valid for every archive in these
// tests.
const vl::ArchiveClassRegistry& document_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        return r;
    }();
    return registry;
}

// Takes ints so that numbers and character literals can stand in one list; each is cut to its low
// eight bits.
std::vector<uint8_t> bytes_of(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// Copies the output into a vector, which can be compared directly with the expected bytes.
std::vector<uint8_t> written(const vl::Archive& ar) {
    return {ar.bytes().begin(), ar.bytes().end()};
}

// An object with a structure-view rectangle and a title, as modules have.
class PlacedObject : public CDocOb {
public:
    using CDocOb::CDocOb;
    // Only view 256 has a rectangle here: any other view reads as empty, and SetRect ignores it.
    DocRect GetRect(int view) override { return view == 256 ? rect : DocRect{}; }
    void SetRect(int view, const DocRect& r) override {
        if (view == 256)
            rect = r;
    }
    std::string GetTitle() override { return title; }
    DocRect rect;
    std::string title;
};

TEST(CDocOb, DefaultsOfAnObjectWithoutParent) {
    CDocOb object;
    EXPECT_FALSE(object.IsSelected());
    EXPECT_EQ(object.ModuleType(), nullptr);
    EXPECT_EQ(object.GetParent(), nullptr);
    EXPECT_EQ(object.GetDocument(), nullptr);
    EXPECT_FALSE(object.IsEditable());
    EXPECT_FALSE(object.IsEffectivelySelected());
    EXPECT_EQ(object.GetRect(256), DocRect{});
    EXPECT_EQ(object.GetCanvasRect(128), DocRect{});
    EXPECT_EQ(object.GetScroll(128), DocPoint{});
    EXPECT_EQ(object.GetTitle(), "");
    EXPECT_FALSE(object.OnIdle());
    EXPECT_EQ(object.CreateVisual(128), nullptr);
    EXPECT_EQ(object.TypeFlags(), 0u);
    // Given a value beforehand to show that a failed GetFeature leaves its output alone.
    std::string name = "unchanged";
    generic_feature* feature = nullptr;
    EXPECT_FALSE(object.GetFeature(0, name, feature));
    EXPECT_EQ(name, "unchanged");
    // An object without parameters still returns an iterator, one that is done at once, so callers
    // can loop without a null check.
    auto parameters = object.CreateParameterIterator();
    parameters->first();
    EXPECT_TRUE(parameters->is_done());
    EXPECT_STREQ(object.GetRuntimeClass().name().c_str(), "CDocOb");
    // This number is also stored in the archive's class header, where with_header expects it as
    // the bytes 01 00.
    EXPECT_EQ(object.GetRuntimeClass().schema(), 1);
    EXPECT_FALSE(object.GetRuntimeClass().is_versionable());
}

TEST(CDocOb, SelectionNotifiesOnlyChangesButAnExclusiveCallStillDeselectsTheSiblings) {
    FakeContainer container;
    auto* a = container.adopt(new CDocOb());
    auto* b = container.adopt(new CDocOb());
    RecordingListener listener_a, listener_b;
    a->AddListener(&listener_a);
    b->AddListener(&listener_b);
    b->SetSelected(true, false);
    // Not exclusive, so A and B are now both selected.
    a->SetSelected(true, false);
    a->SetSelected(true, false);  // unchanged: no code 9
    EXPECT_EQ(listener_a.calls.size(), 1u);
    a->SetSelected(true, true);  // unchanged, but exclusive: b is deselected
    EXPECT_EQ(listener_a.calls.size(), 1u);
    EXPECT_FALSE(b->IsSelected());
    // One call for being selected, with argument 1, and one for being deselected through A, with
    // argument 0.
    ASSERT_EQ(listener_b.calls.size(), 2u);
    EXPECT_EQ(listener_b.calls[1].code, 9);
    EXPECT_EQ(listener_b.calls[1].argument, 0);
    EXPECT_EQ(listener_a.calls[0].code, 9);
    EXPECT_EQ(listener_a.calls[0].argument, 1);
    // The listeners are declared after the container and are destroyed before it, so they are
    // taken off first.
    a->RemoveListener(&listener_a);
    b->RemoveListener(&listener_b);
}

TEST(CDocOb, SelectionEditabilityAndTheDocumentComeThroughTheParents) {
    FakeDocument document;
    FakeContainer root(&document);
    auto* inner = static_cast<FakeContainer*>(root.adopt(new FakeContainer()));
    auto* object = inner->adopt(new CDocOb());
    // Only the root was given the document; the object two levels below finds it by asking
    // upwards.
    EXPECT_EQ(object->GetDocument(), &document);
    EXPECT_TRUE(object->IsEditable());
    // Changed after the tree was built: the object asks the document each time and keeps no copy
    // of the answer.
    document.editable = false;
    EXPECT_FALSE(object->IsEditable());
    EXPECT_FALSE(object->IsEffectivelySelected());
    inner->SetSelected(true, false);
    // A selected parent makes the object count as selected, while its own flag stays false.
    EXPECT_TRUE(object->IsEffectivelySelected());
    EXPECT_FALSE(object->IsSelected());
    EXPECT_EQ(object->GetContainer<FakeContainer>(), inner);
}

TEST(CDocOb, DeleteObjectLeavesTheParentMarksTheDocumentModifiedAndTellsItOfTheDeletion) {
    FakeDocument document;
    FakeContainer root(&document);
    CDocOb* object = root.adopt(new CDocOb());
    object->DeleteObject();
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(root.events, (Events{"remove"}));
    // The order matters: the document is marked modified before it is told of the deletion.
    EXPECT_EQ(document.events, (Events{"modified", "notify 18"}));
    // The object is gone by now; its address is compared but not followed.
    EXPECT_EQ(document.notified, (std::vector<CDocOb*>{object}));
}

TEST(CDocOb, AnObjectWithoutDocumentIsDeletedQuietly) {
    FakeContainer detached;
    CDocOb* object = detached.adopt(new CDocOb());
    // With no document to mark or tell, the object still has to leave its parent's list.
    object->DeleteObject();
    EXPECT_TRUE(detached.children.empty());
    delete new CDocOb();  // no parent: nobody to tell
}

TEST(CDocOb, CommandsOpenTheObjectWindowAndShowTheHelpTopic) {
    FakeModuleTypes types = make_types();
    ModuleTypeLookup::install(&types);
    FakeDocument document;
    FakeContainer root(&document);
    auto* named = static_cast<PlacedObject*>(root.adopt(new PlacedObject(types.type(0))));
    // A title equal to the type's name adds nothing, so the window is called just "Oscillator".
    // The other object's title differs from its type name and is appended in quotes.
    named->title = "Oscillator";
    auto* renamed = static_cast<PlacedObject*>(root.adopt(new PlacedObject(types.type(2))));
    renamed->title = "Filters";
    named->OnCommand(512, CMD_OPEN_WINDOW);
    renamed->OnCommand(512, CMD_OPEN_WINDOW);
    renamed->OnCommand(512, CMD_SHOW_HELP);
    // A command the object does not know is ignored: four commands on top of this one would show,
    // but only three events are expected.
    renamed->OnCommand(512, 12345);
    EXPECT_EQ(named->TypeFlags(), 0x100u);
    // The lookup points at a local of this test, so it is reset before the checks.
    ModuleTypeLookup::install(nullptr);
    EXPECT_EQ(document.events, (Events{"view 512 Oscillator", "view 512 Panel Group 'Filters'",
                                       "help Modules.htm#mod_35"}));
}

TEST(CDocOb, BringToFrontOnlyWhenTheParentIsEditable) {
    FakeDocument document;
    FakeContainer root(&document);
    CDocOb* first = root.adopt(new CDocOb());
    CDocOb* second = root.adopt(new CDocOb());
    document.editable = false;
    // The request is dropped without an error while the document is not editable, and the order
    // stays.
    second->BringToFront();
    EXPECT_EQ(root.children.front(), first);
    document.editable = true;
    second->BringToFront();
    EXPECT_EQ(root.children.front(), second);
}

TEST(CDocOb, MoveToKeepsTheSizeAndIdleRequestsGoToTheDocument) {
    FakeDocument document;
    FakeContainer root(&document);
    auto* object = static_cast<PlacedObject*>(root.adopt(new PlacedObject()));
    object->rect = {10, 20, 110, 70};
    // The rectangle is 100 wide and 50 high, so its far corner becomes -5 + 100 = 95 and 7 + 50 =
    // 57.
    object->MoveTo(-5, 7, 256);
    EXPECT_EQ(object->rect, (DocRect{-5, 7, 95, 57}));
    object->RequestIdle();
    object->CancelIdle();
    object->SetModified();
    // The list starts with "idle", so MoveTo itself reported nothing to the document.
    EXPECT_EQ(document.events, (Events{"idle", "cancel idle", "modified"}));
}

TEST(CDocOb, CreateDocumentObjectUsesTheTypesCreator) {
    EXPECT_EQ(CDocOb::CreateDocumentObject("BI3"), nullptr);  // no registry yet
    FakeModuleTypes types = make_types();
    ModuleTypeLookup::install(&types);
    // The text is "BI" followed by the type's id: "BI3" is the type with id 3, found at position
    // 1. No type has id 77, so the next call returns null.
    std::unique_ptr<CDocOb> made = CDocOb::CreateDocumentObject("BI3");
    std::unique_ptr<CDocOb> none = CDocOb::CreateDocumentObject("BI77");
    // Reset before the assertions, because a failing ASSERT leaves the function at once and would
    // leave the lookup pointing at a destroyed local.
    ModuleTypeLookup::install(nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->ModuleType(), types.type(1));
    EXPECT_EQ(none, nullptr);
}

// ---- The archive record -------------------------------------------------------------------

class CDocObRecord : public ::testing::Test {
protected:
    // Types are compared by address, so the archives and the expectations have to use this same
    // set.
    FakeModuleTypes types_ = make_types();

    // Reads one record as if it came from a file of the given version. These bytes carry no
    // version header, so the version is set by hand. The at_end check catches a wrong layout even
    // where the type comes out right, since each version must use up exactly its own bytes.
    std::unique_ptr<CDocOb> read(const std::vector<uint8_t>& bytes, int32_t version) {
        vl::Archive in = vl::Archive::reading(bytes, document_classes());
        in.set_context(&types_);
        in.set_file_version(version);
        std::unique_ptr<CDocOb> object = in.read_owned<CDocOb>();
        EXPECT_TRUE(in.at_end());
        return object;
    }
    // Puts the archive's class header before a record: FF FF for a class not met before, the
    // schema 1, the name length 6 and the name. Numbers are stored low byte first.
    static std::vector<uint8_t> with_header(std::vector<uint8_t> record) {
        std::vector<uint8_t> bytes =
            bytes_of({0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00, 'C', 'D', 'o', 'c', 'O', 'b'});
        bytes.insert(bytes.end(), record.begin(), record.end());
        return bytes;
    }
};

TEST_F(CDocObRecord, WritesTheTypeIdText) {
    CDocOb object(types_.type(1));
    vl::Archive out = vl::Archive::writing();
    out.set_context(&types_);
    out.write_object(&object);
    // 03 is the length of the text that follows.
    EXPECT_EQ(written(out), with_header(bytes_of({0x03, 'B', 'I', '3'})));

    CDocOb untyped;
    vl::Archive untyped_out = vl::Archive::writing();
    untyped_out.write_object(&untyped);
    // An object without a type writes an empty text, which is the single length byte 0.
    EXPECT_EQ(written(untyped_out), with_header(bytes_of({0x00})));
}

TEST_F(CDocObRecord, ReadsTheTypeByFileVersion) {
    {
        std::unique_ptr<CDocOb> object =
            read(with_header(bytes_of({0x04, 'B', 'I', '3', '5'})), 94790);
        // The id 35 in the text leads to position 2.
        EXPECT_EQ(object->ModuleType(), types_.type(2));
    }
    {
        // 79 is the first version with the text form; one lower, in the next block, the record is
        // a number.
        std::unique_ptr<CDocOb> object = read(with_header(bytes_of({0x03, 'B', 'I', '0'})), 79);
        EXPECT_EQ(object->ModuleType(), types_.type(0));
    }
    {
        // Versions 59 to 78: a 32-bit registry index.
        std::unique_ptr<CDocOb> object = read(with_header(bytes_of({0x01, 0x00, 0x00, 0x00})), 78);
        // The number is a position, so 1 means the type with id 3, not id 1.
        EXPECT_EQ(object->ModuleType(), types_.type(1));
    }
    {
        // Version 7 and older: no record at all.
        std::unique_ptr<CDocOb> object = read(with_header({}), 7);
        // The class header is still there; only the object's own data is absent, and the type
        // stays null.
        EXPECT_EQ(object->ModuleType(), nullptr);
    }
}

TEST_F(CDocObRecord, FilesBefore59CarryAContainerReferenceThatIsDropped) {
    // The index, then a back-reference to the object itself (table entry 2), as an enclosing
    // container's would be.
    std::unique_ptr<CDocOb> object =
        read(with_header(bytes_of({0x02, 0x00, 0x00, 0x00, 0x02, 0x00})), 58);
    // The type comes from the index alone; the reference after it is read only to get past it.
    EXPECT_EQ(object->ModuleType(), types_.type(2));

    // A new object in that place is read, dropped and deleted with the archive.
    std::vector<uint8_t> bytes = with_header(bytes_of({0x00, 0x00, 0x00, 0x00}));
    // 01 80 is 0x8001, a new object of the class at table entry 1. Its own record follows: index
    // 1, then 00 00, a null container reference, as this old layout has one in each object.
    const std::vector<uint8_t> inner = bytes_of({0x01, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    vl::Archive in = vl::Archive::reading(bytes, document_classes());
    in.set_context(&types_);
    in.set_file_version(20);
    std::unique_ptr<CDocOb> outer = in.read_owned<CDocOb>();
    // Both records have to be used up, the inner one inside the outer.
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(outer->ModuleType(), types_.type(0));
    // The dropped object must not count as one that nobody took over.
    EXPECT_NO_THROW(in.require_all_owned());
}

TEST_F(CDocObRecord, AnUnknownTypeFailsTheLoadNamingTheId) {
    struct Case {
        std::vector<uint8_t> record;
        int32_t version;
        std::string message;
    };
    // Text records name the id in quotes, number records give the number. Position 3 is one past
    // the last type, and four FF bytes read as -1 because the number is signed. An empty text is
    // refused as well, although an untyped object writes one.
    const Case cases[] = {
        {bytes_of({0x05, 'B', 'I', '9', '9', '9'}), 94790, "Unknown module type \"BI999\""},
        {bytes_of({0x00}), 100, "Unknown module type \"\""},
        {bytes_of({0x03, 0x00, 0x00, 0x00}), 60, "Unknown module type number 3"},
        {bytes_of({0xFF, 0xFF, 0xFF, 0xFF}), 60, "Unknown module type number -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            read(with_header(c.record), c.version);
            // Reached only if the load succeeds; FAIL also leaves the test, so later cases are
            // then not tried.
            FAIL() << "no ArchiveError";
        } catch (const vl::ArchiveError& e) {
            EXPECT_EQ(e.kind(), vl::ArchiveErrorKind::unknown_module_type);
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // Without a registry every type is unknown.
    vl::Archive in = vl::Archive::reading_owned(with_header(bytes_of({0x03, 'B', 'I', '3'})),
                                                document_classes());
    // No context was set and no lookup is installed, so even "BI3", which loads in other tests, is
    // refused.
    EXPECT_THROW(in.read_owned<CDocOb>(), vl::ArchiveError);
}

TEST_F(CDocObRecord, AVersion60FileWrittenAgainCarriesTheCurrentVersionAndLayout) {
    // The version header is 60 as a 32-bit number, low byte first.
    std::vector<uint8_t> old_file = bytes_of({60, 0, 0, 0});
    const std::vector<uint8_t> record = with_header(bytes_of({0x01, 0x00, 0x00, 0x00}));
    old_file.insert(old_file.end(), record.begin(), record.end());

    vl::Archive in = vl::Archive::reading(old_file, document_classes());
    in.set_context(&types_);
    // Reading the header also sets the version for what follows: the record is then taken as an
    // index without a call to set_file_version.
    EXPECT_EQ(in.read_version_header(), 60);
    std::unique_ptr<CDocOb> object = in.read_owned<CDocOb>();
    ASSERT_EQ(object->ModuleType(), types_.type(1));

    vl::Archive out = vl::Archive::writing();
    out.set_context(&types_);
    out.write_version_header();
    out.write_object(object.get());
    // These bytes are 0x00017246, which is 94790, the version used for current records above.
    std::vector<uint8_t> expected = bytes_of({0x46, 0x72, 0x01, 0x00});
    // The type is kept, not its old encoding: position 1 in the old file becomes the text for id
    // 3.
    const std::vector<uint8_t> new_record = with_header(bytes_of({0x03, 'B', 'I', '3'}));
    expected.insert(expected.end(), new_record.begin(), new_record.end());
    EXPECT_EQ(written(out), expected);
}

TEST_F(CDocObRecord, TheInstalledRegistryServesArchivesWithoutAContext) {
    // Neither archive below gets a context, so the type can be found only through this lookup.
    ModuleTypeLookup::install(&types_);
    CDocOb object(types_.type(0));
    vl::Archive out = vl::Archive::writing();
    out.write_object(&object);
    vl::Archive in = vl::Archive::reading(out.bytes(), document_classes());
    std::unique_ptr<CDocOb> read_back = in.read_owned<CDocOb>();
    // Must happen before the fixture and its types_ are destroyed.
    ModuleTypeLookup::install(nullptr);
    EXPECT_EQ(read_back->ModuleType(), types_.type(0));
}

}  // namespace
