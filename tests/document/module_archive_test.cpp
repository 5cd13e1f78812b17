// Modules, plugs and wires through the archive: the bytes of a few records, whole structures
// written and read back (and written again byte for byte), records of older file versions,
// unknown module types, and damaged data that must fail cleanly.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "document/cug.h"
#include "document/line2.h"
#include "document/plug_controled.h"
#include "document/plug_io2.h"
#include "document/view_kinds.h"
#include "module_test_support.h"

namespace {

using module_test::InstalledRegistry;
using module_test::TestContainer;

// Takes ints so that computed values can stand in the list; a braced list of uint8_t would refuse
// them as narrowing. Each value keeps its low 8 bits.
std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// The two vectors must be different objects: inserting a vector's own range into itself is not
// allowed.
void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A text as the archive writes a short one: its length byte, then its characters.
std::vector<uint8_t> text(const std::string& s) {
    // The length has to fit one byte, so this form suits texts of up to 255 characters at the very
    // most; 256 would be written as 0.
    std::vector<uint8_t> out{static_cast<uint8_t>(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

// Low byte first, so 500 becomes F4 01 00 00. The value is made unsigned before shifting, which
// gives -1 the bytes FF FF FF FF without depending on how negative numbers shift.
std::vector<uint8_t> i32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return bytes({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                  static_cast<int>((u >> 16) & 0xFF), static_cast<int>(u >> 24)});
}

// The reference that introduces a class: the new-class tag, the schema and the name.
std::vector<uint8_t> new_class(const std::string& name, int schema) {
    // Schema and name length are 16-bit numbers with the high byte fixed at 0, so both must stay
    // below 256. "CUG" with schema 1 gives FF FF 01 00 03 00 followed by the three letters.
    std::vector<uint8_t> out = bytes({0xFF, 0xFF, schema, 0, static_cast<int>(name.size()), 0});
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

// Sixteen bytes in the order left, top, right, bottom.
std::vector<uint8_t> rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    std::vector<uint8_t> out;
    for (int32_t v : {l, t, r, b})
        append(out, i32(v));
    return out;
}

// Each test gets a new fixture and with it a registry of its own. Storing and loading within one
// test use the same registry, which is why the types of a read module can be compared by pointer.
class ArchiveTest : public ::testing::Test {
protected:
    // The version tells the reader which record layout to expect. Hand-made records of older
    // layouts must pass their own version, since the default is the current one.
    template <class T>
    std::unique_ptr<T> load(const std::vector<uint8_t>& data,
                            int32_t version = vl::Archive::kCurrentFileVersion) {
        return module_test::load<T>(data, *registry_, version);
    }
    // Returns the error so that a test can look at its kind, value and message. If the data loads
    // after all, the test is marked as failed and an error of kind io is returned, so the caller
    // can go on to its own checks.
    vl::ArchiveError load_error(const std::vector<uint8_t>& data, int32_t version) {
        try {
            load<CUG>(data, version);
        } catch (const vl::ArchiveError& error) {
            return error;
        }
        ADD_FAILURE() << "the data loaded";
        return vl::ArchiveError(vl::ArchiveErrorKind::io, "");
    }

    InstalledRegistry registry_;
};

// ---- Record bytes -----------------------------------------------------------------------------

TEST_F(ArchiveTest, TheBytesOfAModuleWithoutPlugs) {
    CUG group(registry_->TypeAtPosition(registry_->IndexOf("Group")));
    // Title, disabled flag and rectangle all get values other than their defaults, so each shows
    // up in the record and a mix-up of fields would be noticed.
    group.SetTitle("G");
    group.SetDisabled(true);
    group.SetRect(VIEW_STRUCTURE, DocRect{10, 20, 110, 70});
    // The order of a module record is class reference, type id, plug count, title, disabled flag,
    // rectangle. The reader has no field names to go by, so the order is part of the format.
    std::vector<uint8_t> expected = new_class("CUG", 1);
    append(expected, text("BI43"));
    append(expected, bytes({0, 0}));  // no plugs
    append(expected, text("G"));
    append(expected, bytes({1, 0}));  // disabled, 16 bits
    append(expected, rect(10, 20, 110, 70));
    const std::vector<uint8_t> written = module_test::store(&group, *registry_);
    EXPECT_EQ(written, expected);

    std::unique_ptr<CUG> read = load<CUG>(written);
    EXPECT_EQ(read->Type(), group.Type());
    EXPECT_EQ(read->GetTitle(), "G");
    EXPECT_TRUE(read->IsDisabled());
    EXPECT_EQ(read->GetRect(VIEW_STRUCTURE), (DocRect{10, 20, 110, 70}));
    EXPECT_EQ(read->PlugCount(), 0);
    // The record holds the title only as text; the parameter that offers it is made again by
    // reading.
    EXPECT_NE(read->FindParameter("Title"), nullptr);
}

// Plugs A, a spare and B, the module titled by its type ("SV Filter").
std::vector<uint8_t> three_plug_record() {
    // Classes and objects share one count in the archive: the class CUG takes 1 and the module 2,
    // which is why the plug class introduced below is number 3.
    std::vector<uint8_t> expected = new_class("CUG", 1);
    append(expected, text("BI12"));
    append(expected, bytes({3, 0}));
    append(expected, new_class("CPlug2", 2));  // class 3, the plug object 4
    append(expected, bytes({0, 0}));           // pin 0
    append(expected, text("0"));
    append(expected, bytes({0, 0}));        // no wires
    // The reference is 0x8003 with the low byte first: the top bit marks a class already
    // introduced, and the rest is its number. The name is thus written only for the first plug.
    append(expected, bytes({0x03, 0x80}));  // another object of class 3
    append(expected, bytes({1, 0}));
    append(expected, text("0"));
    append(expected, bytes({0, 0}));
    append(expected, bytes({0x03, 0x80}));
    append(expected, bytes({2, 0}));
    append(expected, text("0"));
    append(expected, bytes({0, 0}));
    append(expected, text("SV Filter"));
    append(expected, bytes({0, 0}));
    append(expected, rect(0, 0, 20, 20));
    return expected;
}

// The plug records hold pin, value and wire count but no names. That the third plug is called "B"
// after reading, and the second is known as a spare, must come from the module type, looked up by
// pin.
TEST_F(ArchiveTest, TheBytesOfAModuleWithPlugs) {
    CUG module(registry_->TypeAtPosition(module_test::kSpareBetweenRow));
    EXPECT_EQ(module_test::store(&module, *registry_), three_plug_record());
    std::unique_ptr<CUG> read = load<CUG>(three_plug_record());
    ASSERT_EQ(read->PlugCount(), 3);
    EXPECT_EQ(read->PlugAt(2)->get_name(), "B");
    EXPECT_EQ(read->PlugAt(2)->Owner(), read.get());
    EXPECT_TRUE(read->PlugAt(1)->IsSpareAutoPlug());
}

// A wire writes the fixed type id BI42 and then its two ends. A missing end is a null reference of
// two zero bytes, so the wire can be read back without any plug.
TEST_F(ArchiveTest, TheBytesOfAWireWithoutEnds) {
    CLine2 wire;
    std::vector<uint8_t> expected = new_class("CLine2", 1);
    append(expected, text("BI42"));
    append(expected, bytes({0, 0, 0, 0}));  // two null references
    EXPECT_EQ(module_test::store(&wire, *registry_), expected);
    std::unique_ptr<CLine2> read = load<CLine2>(expected);
    EXPECT_EQ(read->ModuleType(), registry_->TypeAtPosition(42));
    EXPECT_EQ(read->From(), nullptr);
}

// ---- Whole structures -------------------------------------------------------------------------

struct Structure {
    std::unique_ptr<TestContainer> root;
};

// Puts the harder cases into one structure: a container within a container, wires on both sides of
// its boundary, a spare plug in use, a disabled module, a longer text, a moved rectangle and a
// mirroring plug. The order of the steps fixes the order of the children, which other tests use by
// index: 0 is Voice, 1 Tone, 2 the list entry.
std::unique_ptr<TestContainer> build_structure(Module_Registry& registry) {
    auto root = module_test::make_container(registry);
    auto* inner = module_test::make_container(registry).release();
    // This container is not made through Add, so its parent link and its place in the child list
    // are both set by hand. It was released from its unique_ptr because the child list holds plain
    // pointers.
    inner->SetContainer(root.get());
    root->children.push_back(inner);
    inner->SetTitle("Voice");
    CUG* tone = root->Add("Oscillator");
    CUG* list = root->Add("List Entry");
    CUG* sw = root->Add("Switch (1->Many)");
    tone->SetTitle("Tone");
    tone->SetRect(VIEW_STRUCTURE, DocRect{1, 2, 3, 4});
    tone->FindPlug("Name")->SetValueText("a longer name with spaces");
    list->FindPlug("Choice")->Connect(tone->FindPlug("Mode"));
    // Connected from outside before the IO module is wired up inside. In the finished structure
    // this boundary plug is linked to a plug of the IO module, so the signal goes on from there.
    tone->FindPlug("Out")->Connect(inner->PlugAt(0));
    CUG* inside = inner->Add("Oscillator");
    CUG* io = inner->FindOrCreateIoModule();
    io->PlugAt(0)->Connect(inside->FindPlug("Signal"));
    // Out of the container through the IO module's spare.
    inside->FindPlug("Out")->Connect(io->PlugAt(io->PlugCount() - 1));
    sw->PlugAt(1)->Connect(tone->FindPlug("Signal"));
    sw->SetDisabled(true);
    // All properties are set while the plug is still held here: the insertion below moves it into
    // the module and leaves this pointer empty.
    auto mirror = std::make_unique<CPlugControled>(nullptr, 0);
    mirror->SetDirection(DR_OUT);
    mirror->SetDatatype(DT_TEXT);
    mirror->SetFileExtension("mid");
    mirror->SetValueText("song");
    list->InsertPlugOrdered(std::move(mirror));
    return root;
}

// A readable account of a structure: modules with their plugs, wires by their ends.
std::vector<std::string> describe(const TestContainer& container) {
    // Gives one entry for each child, in child order, with the contents of inner containers
    // indented after their container. Comparing two accounts therefore checks order and nesting as
    // well as values.
    std::vector<std::string> lines;
    for (CDocOb* child : container.children) {
        // Both ends are followed without a check, so only structures whose wires are connected at
        // both ends can be described.
        if (auto* wire = dynamic_cast<CLine2*>(child)) {
            lines.push_back("wire " + wire->From()->Owner()->GetTitle() + "." +
                            wire->From()->get_name() + " -> " + wire->To()->Owner()->GetTitle() +
                            "." + wire->To()->get_name());
            continue;
        }
        // A child that is not a wire is taken to be a module; any other kind of object would give
        // a null pointer here.
        auto* module = dynamic_cast<CUG*>(child);
        std::string line = "module " + module->Type()->TypeId() + " '" + module->GetTitle() + "'" +
                           (module->IsDisabled() ? " disabled" : "");
        const DocRect r = module->GetRect(VIEW_STRUCTURE);
        line += " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                std::to_string(r.right) + "," + std::to_string(r.bottom);
        for (const auto& plug : module->Plugs()) {
            // Each plug is shown as class name, plug name, direction after d, data type after t,
            // value in quotes and number of wires after w. The class name matters because a plug
            // read back as another class could still look the same otherwise.
            line += " [" + std::string(plug->GetRuntimeClass().name()) + " " + plug->get_name() +
                    " d" + std::to_string(plug->Direction()) + " t" +
                    std::to_string(plug->Datatype()) + " '" + plug->ValueText() + "' w" +
                    std::to_string(plug->WireCount());
            // The linked plug is the partner on the other side of a container's boundary, not the
            // far end of a wire.
            if (CPlug2* linked = plug->LinkedPlug())
                line += " ~" + linked->Owner()->GetTitle() + "." + linked->get_name();
            line += "]";
        }
        lines.push_back(line);
        if (auto* inner = dynamic_cast<TestContainer*>(module)) {
            for (const std::string& inside : describe(*inner))
                lines.push_back("  " + inside);
        }
    }
    return lines;
}

// The text account shows what changed when a field is lost. The second writing then covers what
// the account leaves out, because it must give the same bytes.
TEST_F(ArchiveTest, AStructureReadsBackAsItWasAndWritesTheSameBytes) {
    std::unique_ptr<TestContainer> original = build_structure(*registry_);
    const std::vector<uint8_t> written = module_test::store(original.get(), *registry_);
    std::unique_ptr<TestContainer> read = load<TestContainer>(written);
    ASSERT_NE(read, nullptr);
    const std::vector<std::string> expected = describe(*original);
    // Four modules and three wires in the outer container, two modules and two wires in the inner
    // one: 7 + 4 = 11.
    ASSERT_EQ(expected.size(), 11u);
    // The first plug carries the outside wire, hence w1. The second was made by the wire to the IO
    // module's spare and has none outside yet, hence w0. A new spare follows them, so further
    // connections remain possible.
    EXPECT_EQ(expected[0],
              "module Container 'Voice' 0,0,20,20 [CPlugIO2 Out d0 t5 '0' w1 ~IO Mod.Out] "
              "[CPlugIO2 Out d1 t5 '0' w0 ~IO Mod.Out] [CPlugIO2 Spare d2 t5 '0' w0] "
              "[CPlug2 Polyphony d3 t0 '6' w0] [CPlug2 MIDI Automation d3 t4 '0' w0]");
    EXPECT_EQ(describe(*read), expected);
    EXPECT_EQ(module_test::store(read.get(), *registry_), written);

    // The mirroring plug came back with its kind and a value holder.
    auto* list = dynamic_cast<CUG*>(read->children[2]);
    ASSERT_NE(list, nullptr);
    CPlugControled* mirror = nullptr;
    for (const auto& plug : list->Plugs()) {
        // The cast succeeds only if reading restored the plug's own class and not just a general
        // plug.
        if (auto* found = dynamic_cast<CPlugControled*>(plug.get()))
            mirror = found;
    }
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->Direction(), DR_OUT);
    EXPECT_EQ(mirror->Datatype(), DT_TEXT);
    EXPECT_EQ(mirror->file_extension(), "mid");
    ASSERT_NE(mirror->ValueHolder(), nullptr);
    EXPECT_EQ(mirror->ValueText(), "song");
    // And it reads well enough to be taken apart again.
    read.reset();
}

// The copy starts from one module, and its wires lead on to others. Tone and the list are
// selected, the switch and the inner container are not, so of Tone's three connections only the
// one at "Mode" may be written.
TEST_F(ArchiveTest, CopyingASelectionWritesOnlyItsWires) {
    std::unique_ptr<TestContainer> root = build_structure(*registry_);
    auto* tone = dynamic_cast<CUG*>(root->children[1]);
    auto* list = dynamic_cast<CUG*>(root->children[2]);
    tone->SetSelected(true, false);
    list->SetSelected(true, false);
    std::vector<uint8_t> selection;
    {
        // The copying mode lasts as long as this object, so the writing has to happen inside the
        // block. The mode has ended again before anything is read.
        const CPlug2::SelectionCopyScope copying;
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&*registry_);
        ar.write_object(tone);
        selection = ar.take_bytes();
    }
    vl::Archive in = vl::Archive::reading(selection, module_test::test_classes());
    // The reading archive needs the same registry as the writing one, to turn type ids back into
    // module types.
    in.set_context(&*registry_);
    // Only the module itself is handed over here. The wire and the list's plug were read along
    // with it and are still to be claimed below.
    std::unique_ptr<CUG> copy = in.read_owned<CUG>();
    ASSERT_NE(copy, nullptr);
    // Of the tone's wires only the one to the (selected) list was written.
    EXPECT_EQ(copy->FindPlug("Mode")->WireCount(), 1u);
    EXPECT_EQ(copy->FindPlug("Out")->WireCount(), 0u);
    EXPECT_EQ(copy->FindPlug("Signal")->WireCount(), 0u);
    // Without a container the wire and the list's plug are nobody's: this test takes them.
    CLine2* wire = copy->FindPlug("Mode")->Wires().front();
    CPlug2* far = wire->OtherEnd(copy->FindPlug("Mode"));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->get_text(), list->FindPlug("Choice")->get_text());
    // Takes both objects over from the archive, because the test deletes them itself.
    in.adopt(wire);
    in.adopt(far);
    // The copy is deleted while the wire still exists, so that its plug can detach from it. The
    // wire then goes before the far plug it is still attached to.
    copy.reset();
    EXPECT_EQ(wire->To(), nullptr);  // the copy's plug let go of it
    delete wire;
    delete far;
}

// ---- Older file versions ----------------------------------------------------------------------

std::vector<uint8_t> group_record(const std::vector<uint8_t>& doc_part, bool with_rect,
                                  const std::vector<uint8_t>& after_title = {}) {
    // The parts that all these versions share are fixed here: no plugs, the title "G" and the
    // disabled flag. What differs is passed in: the bytes before the plug count, those after the
    // title, and whether a rectangle closes the record.
    std::vector<uint8_t> out = new_class("CUG", 1);
    append(out, doc_part);
    append(out, bytes({0, 0}));
    append(out, text("G"));
    append(out, after_title);
    append(out, bytes({1, 0}));
    if (with_rect)
        append(out, rect(5, 6, 7, 8));
    return out;
}

TEST_F(ArchiveTest, ModulesOfOlderVersionsFindTheirTypeByRegistryIndex) {
    struct Case {
        int32_t version;
        std::vector<uint8_t> record;
        int type_row;  // -1: the record names no type
        bool has_rect;
    };
    const Case cases[] = {
        {78, group_record(i32(43), true), 43, true},
        {60, group_record(i32(43), true), 43, true},
        // Before 59 the document part ends with a reference to the container (here none).
        {58,
         group_record(
             [] {
                 // Built in a lambda because append changes a vector in place and returns nothing,
                 // so it cannot stand inside the argument. The container reference is null, which
                 // takes two bytes.
                 auto v = i32(43);
                 append(v, bytes({0, 0}));
                 return v;
             }(),
             true),
         43, true},
        {37,
         group_record(
             [] {
                 auto v = i32(35);
                 append(v, bytes({0, 0}));
                 return v;
             }(),
             true),
         35, true},
        // 8 to 36: no document part, no rectangle, and no type.
        {36, group_record({}, false), -1, false},
        // 7 and older: the registry index follows the title.
        {7, group_record({}, false, i32(43)), 43, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::unique_ptr<CUG> read = load<CUG>(c.record, c.version);
        ASSERT_NE(read, nullptr);
        // A record that names no type still loads; the module then has a null type. Title and
        // disabled flag are expected in each version.
        EXPECT_EQ(read->Type(), c.type_row < 0 ? nullptr : registry_->TypeAtPosition(c.type_row));
        EXPECT_EQ(read->GetTitle(), "G");
        EXPECT_TRUE(read->IsDisabled());
        // Versions without a stored rectangle leave the module at its default of 0, 0, 20, 20.
        EXPECT_EQ(read->GetRect(VIEW_STRUCTURE),
                  c.has_rect ? (DocRect{5, 6, 7, 8}) : (DocRect{0, 0, 20, 20}));
    }
}

// A type can be named in three ways: by index before the plugs, by index after the title in old
// versions, and by text id. Each way must refuse an unknown type with the same kind of error and
// name it in the message.
TEST_F(ArchiveTest, UnknownModuleTypesFailTheLoadNamingTheId) {
    vl::ArchiveError by_index = load_error(group_record(i32(500), true), 78);
    EXPECT_EQ(by_index.kind(), vl::ArchiveErrorKind::unknown_module_type);
    // The error also carries the index as a number, so a caller need not take it out of the
    // message.
    EXPECT_EQ(by_index.value(), 500);
    EXPECT_STREQ(by_index.what(), "Unknown module type number 500");

    // A negative index has to be refused as well; checking only against the upper end of the
    // registry would let it through.
    vl::ArchiveError negative = load_error(group_record({}, false, i32(-1)), 7);
    EXPECT_EQ(negative.kind(), vl::ArchiveErrorKind::unknown_module_type);
    EXPECT_STREQ(negative.what(), "Unknown module type number -1");

    vl::ArchiveError by_text = load_error(group_record(text("BI999"), true), 94790);
    EXPECT_EQ(by_text.kind(), vl::ArchiveErrorKind::unknown_module_type);
    EXPECT_NE(std::string(by_text.what()).find("BI999"), std::string::npos);
}

// The plug record ends after pin and value; the title follows at once. If the reader expected a
// wire count here, it would take the first two bytes of the title for it and misread the rest.
TEST_F(ArchiveTest, PlugsOfVersion35AndOlderHaveNoWireLists) {
    std::vector<uint8_t> record = new_class("CUG", 1);
    append(record, bytes({1, 0}));
    append(record, new_class("CPlug2", 2));
    append(record, bytes({1, 0}));
    append(record, text("7"));
    append(record, text("G"));
    append(record, bytes({0, 0}));
    std::unique_ptr<CUG> read = load<CUG>(record, 35);
    ASSERT_EQ(read->PlugCount(), 1);
    // The only plug stands at position 0 but carries pin 1: the pin comes from the record and not
    // from the place in the list.
    EXPECT_EQ(read->PlugAt(0)->PinIndex(), 1);
    EXPECT_EQ(read->PlugAt(0)->get_text(), "7");
    EXPECT_EQ(read->GetTitle(), "G");
}

// The same fields come in two orders: direction, name, partner before version 29, and name,
// direction, partner from then on. Neither record has a wire count, as both versions are below 36.
TEST_F(ArchiveTest, BoundaryPlugsBeforeVersion29HoldTheirNameAfterTheDirection) {
    std::vector<uint8_t> record = new_class("CUG", 1);
    append(record, bytes({1, 0}));
    append(record, new_class("CPlugIO2", 1));
    append(record, bytes({0, 0}));
    append(record, text("0"));
    append(record, bytes({1, 0}));  // direction: output
    append(record, text("Thru"));
    append(record, bytes({0, 0}));  // no partner
    append(record, text("G"));
    append(record, bytes({0, 0}));
    std::unique_ptr<CUG> read = load<CUG>(record, 28);
    auto* plug = dynamic_cast<CPlugIO2*>(read->PlugAt(0));
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(plug->Direction(), DR_OUT);
    EXPECT_EQ(plug->get_name(), "Thru");
    EXPECT_EQ(plug->Partner(), nullptr);

    // From 29 on: the nameable part (with the name) first.
    std::vector<uint8_t> newer = new_class("CUG", 1);
    append(newer, bytes({1, 0}));
    append(newer, new_class("CPlugIO2", 1));
    append(newer, bytes({0, 0}));
    append(newer, text("0"));
    append(newer, text("Thru"));
    append(newer, bytes({0, 0}));  // direction: input
    append(newer, bytes({0, 0}));
    append(newer, text("G"));
    append(newer, bytes({0, 0}));
    std::unique_ptr<CUG> newer_read = load<CUG>(newer, 30);
    EXPECT_EQ(newer_read->PlugAt(0)->get_name(), "Thru");
    EXPECT_EQ(newer_read->PlugAt(0)->Direction(), DR_IN);

    // A direction no plug can have is refused.
    std::vector<uint8_t> damaged = record;
    // Counted from the end: disabled flag 2 bytes, title 2, partner 2, "Thru" with its length 5
    // and direction 2 make 13. This is the low byte of the direction, which becomes 9, while the
    // length of the record stays right.
    damaged[damaged.size() - 13] = 9;
    vl::ArchiveError error = load_error(damaged, 28);
    EXPECT_EQ(error.kind(), vl::ArchiveErrorKind::malformed);
}

// Wires of older versions may name no type: version 50 accepts -1 and version 36 has no type
// field. Both are given the wire type at row 42. In version 78 the index must be a real one, so
// the same -1 is refused.
TEST_F(ArchiveTest, WiresOfOlderVersions) {
    const auto wire_record = [](const std::vector<uint8_t>& doc_part) {
        std::vector<uint8_t> out = new_class("CLine2", 1);
        append(out, doc_part);
        append(out, bytes({0, 0, 0, 0}));
        return out;
    };
    const std::vector<uint8_t> untyped = [] {
        auto v = i32(-1);
        append(v, bytes({0, 0}));  // the container reference of these versions
        return v;
    }();
    std::unique_ptr<CLine2> v50 = load<CLine2>(wire_record(untyped), 50);
    EXPECT_EQ(v50->ModuleType(), registry_->TypeAtPosition(42));
    std::unique_ptr<CLine2> v36 = load<CLine2>(wire_record({}), 36);
    EXPECT_EQ(v36->ModuleType(), registry_->TypeAtPosition(42));
    std::unique_ptr<CLine2> v78 = load<CLine2>(wire_record(i32(42)), 78);
    EXPECT_EQ(v78->ModuleType(), registry_->TypeAtPosition(42));
    EXPECT_THROW(load<CLine2>(wire_record(i32(-1)), 78), vl::ArchiveError);
}

// The record is complete and valid in its other fields, direction 1 being an output. The error can
// therefore only come from the data type, not from data that ends too early.
TEST_F(ArchiveTest, AMirroringPlugWithAnImpossibleKindIsRefused) {
    std::vector<uint8_t> record = new_class("CUG", 1);
    append(record, text("BI43"));
    append(record, bytes({1, 0}));
    append(record, new_class("CPlugControled", 1));
    append(record, bytes({0, 0}));
    append(record, text("0"));
    append(record, bytes({0, 0}));
    append(record, text("x"));
    append(record, i32(1));
    append(record, i32(42));  // no such data type
    append(record, text(""));
    append(record, text("G"));
    append(record, bytes({0, 0}));
    append(record, rect(0, 0, 0, 0));
    EXPECT_EQ(load_error(record, 94790).kind(), vl::ArchiveErrorKind::malformed);
}

// ---- Damaged data -----------------------------------------------------------------------------

// Walks everything a damaged structure holds the way editing and building would.
size_t exercise(const CUG& module) {
    // The total has no meaning of its own. It puts the result of each access to use, so that
    // following a pointer to something already deleted has a chance to show.
    size_t visited = 0;
    for (const auto& plug : module.Plugs()) {
        visited += plug->ValueText().size() + plug->choice_list().size();
        visited += static_cast<size_t>(plug->Datatype() + plug->Direction());
        visited += plug->EnabledWireCount() + (plug->IsSpareAutoPlug() ? 1 : 0);
        // A plug in a damaged structure may have no far end or no partner, so each pointer is
        // tested before it is followed.
        if (CPlug2* far = plug->ConnectedPlug())
            visited += far->get_name().size();
        for (CLine2* wire : plug->Wires())
            visited += wire->OtherEnd(plug.get()) != nullptr ? 1 : 0;
        if (CPlug2* linked = plug->LinkedPlug())
            visited += linked->LinkedPlug() == plug.get() ? 1 : 0;
    }
    if (auto* container = dynamic_cast<const TestContainer*>(&module)) {
        for (CDocOb* child : container->children) {
            // Goes down into inner containers; the recursion ends because no container is expected
            // to hold itself, directly or through a child.
            if (auto* inner = dynamic_cast<CUG*>(child))
                visited += exercise(*inner);
        }
    }
    return visited;
}

// Tries each length from 0 up to one byte short of the whole, so the data ends once at each point
// of the records, also in the middle of a number or a text. The full length is left out because it
// loads.
TEST_F(ArchiveTest, EveryTruncationFailsCleanly) {
    std::unique_ptr<TestContainer> original = build_structure(*registry_);
    const std::vector<uint8_t> written = module_test::store(original.get(), *registry_);
    for (size_t length = 0; length < written.size(); ++length) {
        const std::vector<uint8_t> part(written.begin(), written.begin() + length);
        EXPECT_THROW(load<TestContainer>(part), vl::ArchiveError) << length;
    }
}

TEST_F(ArchiveTest, DamagedBytesEitherFailOrGiveAStructureThatCanBeTakenApart) {
    std::unique_ptr<TestContainer> original = build_structure(*registry_);
    const std::vector<uint8_t> written = module_test::store(original.get(), *registry_);
    int loaded = 0;
    int refused = 0;
    for (size_t position = 0; position < written.size(); ++position) {
        // Each byte is cleared, filled, and changed in its lowest and its highest bit: 0x01
        // becomes 00, FF, 00 and 81. A change can leave a byte as it was, in which case the intact
        // data is loaded again.
        for (int change : {0x00, 0xFF, written[position] ^ 0x01, written[position] ^ 0x80}) {
            std::vector<uint8_t> damaged = written;
            damaged[position] = static_cast<uint8_t>(change);
            try {
                // The structure is owned inside the try block, so it is deleted before the next
                // change is tried. Only ArchiveError is caught; any other exception fails the
                // test.
                std::unique_ptr<TestContainer> read = load<TestContainer>(damaged);
                // Whatever came back must survive use and deletion.
                if (read) {
                    // The comparison holds for any result of an unsigned type. What counts is that
                    // the walk through the structure comes to an end.
                    EXPECT_GE(exercise(*read), 0u);
                    ++loaded;
                }
            } catch (const vl::ArchiveError&) {
                ++refused;
            }
        }
    }
    // Both counts must be above zero, otherwise the loop would have tested only one of the two
    // outcomes. A load that gives null is counted in neither.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
