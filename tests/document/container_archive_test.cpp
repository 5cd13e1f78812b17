// The container's archive record: the bytes it writes, what a save and a load give back, every
// version gate of older files, and the conversions of the oldest ones.
#include <gtest/gtest.h>

#include <functional>

#include "document/legacy_graphic_objects.h"
#include "document/panel_box2.h"
#include "document/view_kinds.h"
#include "project_fixture.h"

namespace project_test {
namespace {

using Bytes = std::vector<uint8_t>;

void put_u16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put_i32(Bytes& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(u >> shift));
}
void put_text(Bytes& out, std::string_view text) {
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}
// Order in the record: left, top, right, bottom, each as 32 bits.
void put_rect(Bytes& out, int32_t l, int32_t t, int32_t r, int32_t b) {
    for (int32_t v : {l, t, r, b})
        put_i32(out, v);
}

// An object that writes whatever record a test gives it under a class name of the file format:
// how the tests make files of older versions.
class OldRecord : public vl::CObject {
public:
    // The body is kept and runs when the object is written, not when it is made. Whatever it
    // captured by reference or pointer must therefore live until store_old, and may still be
    // filled in before then.
    OldRecord(const vl::ArchiveClass& record, std::function<void(vl::Archive&)> body)
        : record_(record), body_(std::move(body)) {}
    const vl::ArchiveClass& GetRuntimeClass() const override { return record_; }
    void Serialize(vl::Archive& ar) override { body_(ar); }

private:
    // Held by reference, so the class record must outlive the object; old_class keeps its records
    // in a static list for that.
    const vl::ArchiveClass& record_;
    std::function<void(vl::Archive&)> body_;
};

// One record per name for the whole run. The schema counts only on the first call for a name, so
// all callers must agree on it, as they do here: CContainer 95, CUG 1, CPlug2 2, CLine 1. The
// records are held by pointer so that references handed out earlier stay good when the vector
// grows.
const vl::ArchiveClass& old_class(const char* name, uint16_t schema) {
    static std::vector<std::unique_ptr<vl::ArchiveClass>> classes;
    for (const auto& c : classes) {
        if (c->name() == name)
            return *c;
    }
    classes.push_back(
        std::make_unique<vl::ArchiveClass>(name, schema, vl::SchemaRule::exact, nullptr, nullptr));
    return *classes.back();
}

// Writes the object alone, with no file version in front, which is why Read has to be told the
// version.
Bytes store_old(const vl::CObject& object) {
    vl::Archive ar = vl::Archive::writing();
    ar.write_object(&object);
    return ar.take_bytes();
}

class ContainerArchive : public ProjectFixture {
protected:
    std::unique_ptr<CContainer> Read(const Bytes& bytes, int32_t version) {
        vl::Archive ar = vl::Archive::reading(bytes, project_classes());
        // The registry must be in place before the read, since modules find their type in it by id
        // or index.
        ar.set_context(&registry_);
        ar.set_file_version(version);
        std::unique_ptr<CContainer> box = ar.read_owned<CContainer>();
        ar.require_all_owned();
        // A version gate that reads too little leaves bytes over, and this catches it even if the
        // fields checked by the test happen to look right.
        EXPECT_TRUE(ar.at_end());
        // The follow-up step runs only when the whole record has been read and there is a
        // container to run it on.
        if (box)
            box->AfterLoad();
        return box;
    }
    static std::vector<std::string> Titles(const CContainer& box) {
        std::vector<std::string> titles;
        for (CDocOb* child : box.Children())
            titles.push_back(child->GetTitle());
        return titles;
    }
};

TEST_F(ContainerArchive, RecordBytesAreTheHandMadeOnes) {
    CContainer box;  // no type, no plugs: every byte of the record is the container's own
    box.SetViewFlags(0x180);
    box.SetScroll(VIEW_PANEL, 3, 4);
    box.SetScroll(VIEW_STRUCTURE, -1, 2);
    box.SetCanvasRect(VIEW_STRUCTURE, DocRect{1, 2, 300, 200});
    box.SetProgramNameAt(1, "Second");
    box.SetCurrentProgram(1);
    const Bytes written = store_old(box);

    // A class seen for the first time: the mark 0xFFFF, the schema 95, the length 10 of the name,
    // each 16 bits with the low byte first, then the name without a terminator.
    Bytes expected = {0xFF, 0xFF, 95, 0, 10, 0};
    const std::string_view name = "CContainer";
    expected.insert(expected.end(), name.begin(), name.end());
    put_text(expected, "");  // the document-object record: no type id
    put_u16(expected, 0);    // no plugs
    put_text(expected, "");  // title
    put_u16(expected, 0);    // not disabled
    put_rect(expected, 0, 0, 20, 20);
    put_i32(expected, 0);  // children
    // The panel canvas was not set above, so its default is written. It comes before the structure
    // canvas, and the scroll positions below follow in the same order: panel 3, 4, then structure
    // -1, 2.
    put_rect(expected, 30, 30, 530, 330);
    put_rect(expected, 1, 2, 300, 200);
    put_i32(expected, 3);
    put_i32(expected, 4);
    put_i32(expected, -1);
    put_i32(expected, 2);
    put_i32(expected, 0x180);
    put_text(expected, "default");
    // The number of names is 16 bits wide, unlike the 32-bit child count above. All 128 are
    // written, changed or not; index 1 is "Second" and the others have their default of index plus
    // one.
    put_u16(expected, 128);
    for (int p = 0; p < 128; ++p)
        put_text(expected, p == 1 ? "Second" : "Patch " + vl::format_int(p + 1));
    put_i32(expected, 1);
    EXPECT_EQ(written, expected);
}

TEST_F(ContainerArchive, LoadingReversesTheModulesAndKeepsTheWires) {
    auto box = std::make_unique<CContainer>(registry_.TypeAtPosition(kContainerRow));
    CUG* a = Add(*box, "1 KHz Tone", "A");
    CUG* b = Add(*box, "Level Adj", "B");
    CUG* c = Add(*box, "Audio Out", "C");
    Wire(a, "Out", b, "In");
    Wire(b, "Out", c, "In");
    // Modules added later stand in front of earlier ones, while wires collect behind the modules.
    ASSERT_EQ(Titles(*box), (std::vector<std::string>{"C", "B", "A", "Line", "Line"}));
    // One load turns the modules round, from C, B, A to A, B, C, and a second load turns them
    // back. Code that saves an index into the children would point at another module after a load.
    std::unique_ptr<CContainer> once = Load(Save(*box));
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(Titles(*once), (std::vector<std::string>{"A", "B", "C", "Line", "Line"}));
    std::unique_ptr<CContainer> twice = Load(Save(*once));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(Titles(*twice), (std::vector<std::string>{"C", "B", "A", "Line", "Line"}));
    // The wires keep their order and still join the same plugs.
    const auto* first = dynamic_cast<CLine2*>(twice->Children()[3]);
    // Index 3 is the first child after the three modules, so it is the wire made first, from A to
    // B. Had the wires been turned round as well, B to C would be found here.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->From()->Owner()->GetTitle(), "A");
    EXPECT_EQ(first->To()->Owner()->GetTitle(), "B");
    for (CDocOb* child : twice->Children())
        EXPECT_EQ(child->GetParent(), twice.get());
}

TEST_F(ContainerArchive, EveryFieldComesBack) {
    root().SetViewFlags(0x100);
    root().SetScroll(VIEW_PANEL, 5, 6);
    root().SetCanvasRect(VIEW_PANEL, DocRect{1, 1, 99, 99});
    root().SetSkin("blue");
    root().SetProgramNameAt(127, "Last");
    root().SetCurrentProgram(9);
    Plug(&root(), "Polyphony")->SetValueText("16");
    // From here on the checks go through root() again, and do not use anything taken from the
    // container before the reload.
    Reload();
    EXPECT_EQ(root().ViewFlags(), 0x100u);
    EXPECT_EQ(root().GetScroll(VIEW_PANEL), (DocPoint{5, 6}));
    EXPECT_EQ(root().GetCanvasRect(VIEW_PANEL), (DocRect{1, 1, 99, 99}));
    // Only the panel canvas was changed above; the structure canvas has to come back with its own
    // rectangle.
    EXPECT_EQ(root().GetCanvasRect(VIEW_STRUCTURE), (DocRect{0, 0, 500, 400}));
    EXPECT_EQ(root().SkinName(), "blue");
    EXPECT_EQ(root().ProgramName(127), "Last");
    EXPECT_EQ(root().CurrentProgram(), 9);
    EXPECT_EQ(Plug(&root(), "Polyphony")->ValueText(), "16");
    EXPECT_EQ(root().GetTitle(), "Main");
    EXPECT_EQ(root().Type(), registry_.TypeAtPosition(kContainerRow));
}

// A container record as a file of that version holds it, without plugs or children.
Bytes old_container(int32_t version) {
    // The writes follow the order of the record, and each condition gives the first or last
    // version that holds the field. Values differ from the defaults wherever the test tells "read"
    // from "not there", for example "Old 127" against "Patch 128".
    OldRecord box(old_class("CContainer", 95), [version](vl::Archive& ar) {
        if (version >= 79) {
            ar.write_text("BI3");
        } else if (version >= 37) {
            // From 37 to 78 the type is an index in place of the text id, and up to 58 an object
            // follows it, null here. Versions 8 to 36 have no type at all.
            ar.write_i32(3);
            if (version < 59)
                ar.write_object(nullptr);
        }
        ar.write_count(0);
        ar.write_text("Old");
        if (version <= 7)
            ar.write_i32(3);
        ar.write_u16(0);
        if (version >= 37) {
            DocRect rect{1, 2, 3, 4};
            archive_rect(ar, rect);
        }
        // The child count is a full 32-bit number from version 10 on. Before that it has the same
        // form as the plug count above, so a wrong gate here would shift all that follows.
        if (version >= 10) {
            ar.write_u32(0);
        } else {
            ar.write_count(0);
        }
        DocRect panel{5, 5, 50, 50};
        DocRect structure{6, 6, 60, 60};
        archive_rect(ar, panel);
        archive_rect(ar, structure);
        if (version >= 28) {
            // Panel x and y, then structure x and y; four different numbers, so that a swap of any
            // two would be noticed.
            for (int32_t v : {7, 8, 9, 10})
                ar.write_i32(v);
        }
        if (version >= 9)
            ar.write_u32(0x80);
        if (version >= 48)
            ar.write_text("blue");
        if (version >= 50) {
            std::vector<std::string> names;
            for (int p = 0; p < 128; ++p)
                names.push_back("Old " + vl::format_int(p));
            ar.write_text_array(names);
            ar.write_i32(3);
        }
    });
    return store_old(box);
}

TEST_F(ContainerArchive, EachFieldIsReadFromTheVersionThatHasIt) {
    // The list has both sides of each gate: 7 and 8, 8 and 9, 9 and 10, 27 and 28, 36 and 37, 47
    // and 48, 49 and 50, 58 and 59, 78 and 79. The last is the current version. A new gate needs
    // its own pair here.
    for (int32_t version : {7, 8, 9, 10, 27, 28, 36, 37, 47, 48, 49, 50, 58, 59, 78, 79, 94790}) {
        SCOPED_TRACE(version);
        std::unique_ptr<CContainer> box = Read(old_container(version), version);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetTitle(), "Old");
        // The module type: from the record (37 on), from the index after the title (7 and
        // older), none between.
        const bool typed = version >= 37 || version <= 7;
        EXPECT_EQ(box->Type(), typed ? registry_.TypeAtPosition(kContainerRow) : nullptr);
        EXPECT_EQ(box->GetRect(VIEW_STRUCTURE),
                  version >= 37 ? (DocRect{1, 2, 3, 4}) : (DocRect{0, 0, 20, 20}));
        EXPECT_EQ(box->GetCanvasRect(VIEW_PANEL), (DocRect{5, 5, 50, 50}));
        EXPECT_EQ(box->GetCanvasRect(VIEW_STRUCTURE), (DocRect{6, 6, 60, 60}));
        EXPECT_EQ(box->GetScroll(VIEW_PANEL), version >= 28 ? (DocPoint{7, 8}) : DocPoint{});
        EXPECT_EQ(box->GetScroll(VIEW_STRUCTURE), version >= 28 ? (DocPoint{9, 10}) : DocPoint{});
        EXPECT_EQ(box->ViewFlags(), version >= 9 ? 0x80u : 0u);
        EXPECT_EQ(box->SkinName(), version >= 48 ? "blue" : "default");
        EXPECT_EQ(box->ProgramName(127), version >= 50 ? "Old 127" : "Patch 128");
        EXPECT_EQ(box->CurrentProgram(), version >= 50 ? 3 : 0);
    }
}

TEST_F(ContainerArchive, StoredProgramsOutsideTheRangeAreNotTaken) {
    // Writes a complete record of the current layout in which only the number of names and the
    // current program vary. The names are all alike, so a name that was not taken is recognised by
    // its default.
    const auto with_programs = [](int name_count, int32_t current) {
        OldRecord box(old_class("CContainer", 95), [=](vl::Archive& ar) {
            ar.write_text("BI3");
            ar.write_count(0);
            ar.write_text("T");
            // Set to 1 to have the disabled flag checked as well; the other records in these tests
            // leave it 0.
            ar.write_u16(1);
            DocRect rect;
            archive_rect(ar, rect);
            ar.write_u32(0);
            archive_rect(ar, rect);
            archive_rect(ar, rect);
            for (int i = 0; i < 4; ++i)
                ar.write_i32(0);
            ar.write_u32(0);
            ar.write_text("default");
            std::vector<std::string> names(static_cast<size_t>(name_count), "Stored");
            ar.write_text_array(names);
            ar.write_i32(current);
        });
        return store_old(box);
    };
    // Three names fill programs 0 to 2, and program 3 keeps "Patch 4". A current program of 200
    // lies beyond 127 and becomes 0, not the nearest valid number.
    std::unique_ptr<CContainer> few = Read(with_programs(3, 200), 94790);
    ASSERT_NE(few, nullptr);
    EXPECT_EQ(few->ProgramName(2), "Stored");
    EXPECT_EQ(few->ProgramName(3), "Patch 4");
    EXPECT_EQ(few->CurrentProgram(), 0);
    EXPECT_TRUE(few->IsDisabled());
    // Of 130 names the last two have no program to go to, but they must still be read, or the
    // current program behind them would be taken from the wrong bytes. A negative number becomes 0
    // as well.
    std::unique_ptr<CContainer> many = Read(with_programs(130, -4), 94790);
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->ProgramName(127), "Stored");
    EXPECT_EQ(many->CurrentProgram(), 0);
}

// A plug of a typeless module, as files before version 36 hold it.
std::unique_ptr<OldRecord> old_plug(const char* value) {
    // The record ends after the value: no list of wires follows, so the wires of such a file can
    // be learned only from the wire records themselves.
    return std::make_unique<OldRecord>(old_class("CPlug2", 2), [value](vl::Archive& ar) {
        ar.write_u16(0);
        ar.write_text(value);
    });
}
// A module of a file of version 8 to 36 (no document-object record, no rectangle).
std::unique_ptr<OldRecord> old_module(const char* title, vl::CObject* plug) {
    // The plug is captured as a plain pointer and stays with the caller, who must keep it until
    // the container has been stored.
    return std::make_unique<OldRecord>(old_class("CUG", 1), [=](vl::Archive& ar) {
        ar.write_count(1);
        ar.write_object(plug);
        ar.write_text(title);
        ar.write_u16(0);
    });
}

TEST_F(ContainerArchive, TheOldestFilesConvertWiresAndPanelBoxes) {
    const std::unique_ptr<OldRecord> plug_a = old_plug("a");
    const std::unique_ptr<OldRecord> plug_b = old_plug("b");
    const std::unique_ptr<OldRecord> module_a = old_module("A", plug_a.get());
    const std::unique_ptr<OldRecord> module_b = old_module("B", plug_b.get());
    CPanelBox box("Box title");
    box.SetRect(DocRect{1, 2, 3, 4});
    CGraphicObject stray;
    // The two ends stand last, the source before the target. They are the same plug objects that
    // the modules write, and the modules come earlier in the child list.
    OldRecord wire(old_class("CLine", 1), [&](vl::Archive& ar) {
        ar.write_i32(5);
        ar.write_object(nullptr);
        DocRect rect;
        archive_rect(ar, rect);
        ar.write_object(plug_a.get());
        ar.write_object(plug_b.get());
    });
    OldRecord container(old_class("CContainer", 95), [&](vl::Archive& ar) {
        ar.write_count(0);
        ar.write_text("Old root");
        ar.write_u16(0);
        // Five children go in: a panel box, a plain graphic object, two modules and a wire. The
        // graphic object has no counterpart to be converted to and is missing from the titles
        // checked below.
        const std::vector<const vl::CObject*> children = {&box, &stray, module_a.get(),
                                                          module_b.get(), &wire};
        ar.write_object_list(children);
        DocRect rect;
        archive_rect(ar, rect);
        archive_rect(ar, rect);
        ar.write_u32(0);  // view flags (version 9)
    });
    std::unique_ptr<CContainer> loaded = Read(store_old(container), 9);
    ASSERT_NE(loaded, nullptr);
    // Only the modules change their order, and they move to the front; the converted box and wire
    // follow in the order they were stored.
    EXPECT_EQ(Titles(*loaded), (std::vector<std::string>{"B", "A", "Box title", "Line"}));
    auto* group = dynamic_cast<CPanelBox2*>(loaded->Children()[2]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ModuleType()->TypeId(), "Panel Group");
    // The old box had a single rectangle, which becomes the one of the panel view.
    EXPECT_EQ(group->GetRect(VIEW_PANEL), (DocRect{1, 2, 3, 4}));
    const auto* converted = dynamic_cast<CLine2*>(loaded->Children()[3]);
    ASSERT_NE(converted, nullptr);
    ASSERT_NE(converted->From(), nullptr);
    ASSERT_NE(converted->To(), nullptr);
    // The texts tell the two plugs apart, so this checks that the wire was not turned round in the
    // conversion.
    EXPECT_EQ(converted->From()->get_text(), "a");
    EXPECT_EQ(converted->To()->get_text(), "b");
    // Their plugs kept no wire lists in such files: the wire is entered in both.
    EXPECT_EQ(converted->From()->Wires(), std::vector<CLine2*>{const_cast<CLine2*>(converted)});
    EXPECT_EQ(converted->To()->Wires(), std::vector<CLine2*>{const_cast<CLine2*>(converted)});
}

TEST_F(ContainerArchive, LegacyWiresAreConvertedUpToVersion44AndDroppedAfter) {
    // The versions on both sides of the limit, with the same file contents apart from that number.
    for (int32_t version : {44, 45}) {
        SCOPED_TRACE(version);
        const std::unique_ptr<OldRecord> plug_a = old_plug("a");
        const std::unique_ptr<OldRecord> plug_b = old_plug("b");
        // Modules of these versions carry the document-object record and plug wire lists.
        const auto module = [&](const char* title, vl::CObject* plug) {
            return std::make_unique<OldRecord>(old_class("CUG", 1), [=](vl::Archive& ar) {
                ar.write_i32(kGainRow);
                ar.write_object(nullptr);
                ar.write_count(1);
                ar.write_object(plug);
                ar.write_text(title);
                ar.write_u16(0);
                DocRect rect;
                archive_rect(ar, rect);
            });
        };
        // The plugs list the legacy wire itself.
        vl::CObject* legacy_wire = nullptr;
        // Here plug and wire name each other, a circle that can be written only because the
        // archive stores a repeated object as a reference to the first. The pointer to the wire is
        // captured by reference: it is still null when the plugs are made and is read when they
        // are written.
        const auto plug_with_wires = [&legacy_wire](const char* value) {
            return std::make_unique<OldRecord>(old_class("CPlug2", 2),
                                               [value, &legacy_wire](vl::Archive& ar) {
                                                   ar.write_u16(0);
                                                   ar.write_text(value);
                                                   ar.write_count(1);
                                                   ar.write_object(legacy_wire);
                                               });
        };
        const std::unique_ptr<OldRecord> in_plug = plug_with_wires("in");
        const std::unique_ptr<OldRecord> out_plug = plug_with_wires("out");
        const std::unique_ptr<OldRecord> a = module("A", out_plug.get());
        const std::unique_ptr<OldRecord> b = module("B", in_plug.get());
        OldRecord wire(old_class("CLine", 1), [&](vl::Archive& ar) {
            ar.write_i32(1);
            ar.write_object(nullptr);
            DocRect rect;
            archive_rect(ar, rect);
            ar.write_object(out_plug.get());
            ar.write_object(in_plug.get());
        });
        // Must come before store_old, and cannot come earlier because the wire needs both plugs
        // first. Left out, the plugs would list a null object and the test would no longer cover
        // their wire lists.
        legacy_wire = &wire;
        OldRecord container(old_class("CContainer", 95), [&](vl::Archive& ar) {
            ar.write_i32(3);
            ar.write_object(nullptr);
            ar.write_count(0);
            ar.write_text("Root");
            ar.write_u16(0);
            DocRect rect;
            archive_rect(ar, rect);
            // The count must match the three objects written after it. It is 32 bits wide, as both
            // versions are past 10; the scroll numbers and view flags below are there too, but
            // skin and program names are not, since they start at 48 and 50.
            ar.write_u32(3);
            ar.write_object(a.get());
            ar.write_object(b.get());
            ar.write_object(&wire);
            archive_rect(ar, rect);
            archive_rect(ar, rect);
            for (int i = 0; i < 4; ++i)
                ar.write_i32(0);
            ar.write_u32(0);
        });
        std::unique_ptr<CContainer> loaded = Read(store_old(container), version);
        ASSERT_NE(loaded, nullptr);
        // Two modules and the converted wire, or the two modules alone.
        const size_t expected_children = version <= 44 ? 3u : 2u;
        ASSERT_EQ(loaded->Children().size(), expected_children);
        if (version <= 44) {
            const auto* converted = dynamic_cast<CLine2*>(loaded->Children().back());
            ASSERT_NE(converted, nullptr);
            ASSERT_NE(converted->From(), nullptr);
            ASSERT_NE(converted->To(), nullptr);
            EXPECT_EQ(converted->From()->get_text(), "out");
            // Exactly one entry: the plug's stored list named the old wire, and the new one must
            // take its place without being entered a second time.
            EXPECT_EQ(converted->To()->Wires(),
                      std::vector<CLine2*>{const_cast<CLine2*>(converted)});
        } else {
            // Dropping the wire from the children is not enough. The plugs' stored lists named it
            // too, and an entry left there would point to a wire the container does not have.
            for (CDocOb* child : loaded->Children()) {
                for (const auto& plug : dynamic_cast<CUG*>(child)->Plugs())
                    EXPECT_FALSE(plug->HasWires());
            }
        }
    }
}

TEST_F(ContainerArchive, DamagedChildListsFailTheLoadWithoutLeaks) {
    OldRecord huge(old_class("CContainer", 95), [](vl::Archive& ar) {
        ar.write_text("BI3");
        ar.write_count(0);
        ar.write_text("T");
        ar.write_u16(0);
        DocRect rect;
        archive_rect(ar, rect);
        // The record stops after a count of 0x7FFFFFFF children with none present. The load has to
        // end in an archive error when the data runs out, whatever the count promised.
        ar.write_u32(0x7FFFFFFF);
    });
    EXPECT_THROW(Read(store_old(huge), 94790), vl::ArchiveError);

    // A child of a class that is no document object is dropped.
    imbedded_file stray_file;
    // The child is readable but of the wrong kind. The fields after it are complete, so the
    // container loads only if the child is read to its end before it is let go.
    OldRecord odd_child(old_class("CContainer", 95), [&](vl::Archive& ar) {
        ar.write_text("BI3");
        ar.write_count(0);
        ar.write_text("T");
        ar.write_u16(0);
        DocRect rect;
        archive_rect(ar, rect);
        ar.write_u32(1);
        ar.write_object(&stray_file);
        archive_rect(ar, rect);
        archive_rect(ar, rect);
        for (int i = 0; i < 4; ++i)
            ar.write_i32(0);
        ar.write_u32(0);
        ar.write_text("default");
        // An empty list of names is valid and leaves the programs with their defaults.
        std::vector<std::string> names;
        ar.write_text_array(names);
        ar.write_i32(0);
    });
    std::unique_ptr<CContainer> loaded = Read(store_old(odd_child), 94790);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Children().empty());

    // A project cut anywhere fails as an archive error and leaves nothing behind.
    Add(root(), "1 KHz Tone", "A");
    const Bytes whole = Save(root());
    // Steps of 7 keep the number of loads down while the cuts still fall at different places
    // within a field: 4, 11, 18 and 25 leave 0, 3, 2 and 1 when divided by 4.
    for (size_t length = 4; length < whole.size(); length += 7) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_THROW(Load(cut), vl::ArchiveError) << length;
    }
}

// 94791 is one more than the version the other tests use as the current one, the smallest number
// that must be refused. The four bytes are the whole input, so the refusal has to come from the
// header alone.
TEST_F(ContainerArchive, FilesNewerThanTheCurrentVersionAreRefused) {
    Bytes bytes;
    put_i32(bytes, 94791);
    vl::Archive ar = vl::Archive::reading(bytes, project_classes());
    // Caught by hand because the kind and the number in the error are checked too: a caller can
    // tell a newer file from a damaged one and name the version it found.
    try {
        ar.read_version_header();
        FAIL() << "a newer file was read";
    } catch (const vl::ArchiveError& error) {
        EXPECT_EQ(error.kind(), vl::ArchiveErrorKind::newer_version);
        EXPECT_EQ(error.value(), 94791);
    }
}

}  // namespace
}  // namespace project_test
