// Object references of the archive format: class table, back-references, big indices, schema and
// class checks, who owns what the reader makes, nesting limits, and archives over files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive_test_classes.h"
#include "platform/archive.h"

namespace vl {
namespace {

using archive_test::append_bytes;
using archive_test::append_text;
using archive_test::bytes_of;
using archive_test::live_objects;
using archive_test::test_classes;
using archive_test::TestLeaf;
using archive_test::TestNode;
using archive_test::TestOther;
using archive_test::TestVersioned;
using archive_test::written;

// The record of a TestNode without children or link: value, empty name, count 0, null link.
void append_plain_node_record(std::vector<uint8_t>& bytes, int value) {
    // Nine bytes in the order a node's record is read: four for the value, one for the text
    // length, two for the child count and two for the link tag. The value goes into the lowest
    // byte alone, so callers pass 0 to 255.
    append_bytes(bytes, {value, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00});
}

// Builds what stands before the first object of a class: the tag 0xFFFF, a 16-bit schema, a 16-bit
// name length and the name without a terminator, with low bytes first. For "TestNode" with schema
// 1 that is FF FF 01 00 08 00 and eight letters, 14 bytes. The high length byte is fixed at 0, so
// names must stay below 256 characters.
std::vector<uint8_t> new_class_header(std::string_view name, int schema) {
    std::vector<uint8_t> bytes =
        bytes_of({0xFF, 0xFF, schema & 0xFF, schema >> 8, static_cast<int>(name.size()), 0});
    append_text(bytes, name);
    return bytes;
}

// Reads one owned TestNode from the bytes and hands back the error by value, so that callers can
// check both its kind and its text after the archive is gone. Another type of exception passes
// through and fails the test. If nothing is thrown, the failure is recorded and a placeholder of
// kind io is returned, a kind that no caller here expects.
ArchiveError read_failure(const std::vector<uint8_t>& bytes) {
    Archive ar = Archive::reading(bytes, test_classes());
    try {
        ar.read_owned<TestNode>();
    } catch (const ArchiveError& e) {
        return e;
    }
    ADD_FAILURE() << "no ArchiveError";
    return ArchiveError(ArchiveErrorKind::io, "none");
}

// Adds a leak check to each test of the fixture. TearDown runs after the test body has returned,
// so nodes on the test's stack and objects held by its archives are already destroyed, and a count
// other than 0 means that a read object was lost or deleted wrongly.
class ArchiveObjects : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(live_objects(), 0) << "objects left behind"; }
};

// Classes and objects share one index table in order of first appearance: the class is 1, root 2
// and child 3. The child is written inside root's record, before root's own link, so both links
// shrink to two-byte back-references. A class reference sets bit 15, which makes class 1 the tag
// 0x8001, stored as 01 80.
TEST_F(ArchiveObjects, NewClassClassReferenceAndBackReferencesByteForByte) {
    TestNode root;
    root.value = 1;
    root.name = "r";
    TestNode* child = root.add_child(2);
    root.link = child;
    child->link = &root;

    Archive out = Archive::writing();
    out.write_object(&root);
    std::vector<uint8_t> expected = new_class_header("TestNode", 1);  // class 1, root object 2
    append_bytes(expected, {0x01, 0, 0, 0, 0x01, 'r', 0x01, 0x00});   // value, name, one child
    append_bytes(expected, {0x01, 0x80});                             // class 1 again: child is 3
    append_bytes(expected, {0x02, 0, 0, 0, 0x00, 0x00, 0x00});        // value, name, no children
    append_bytes(expected, {0x02, 0x00});                             // child link: object 2
    append_bytes(expected, {0x03, 0x00});                             // root link: object 3
    EXPECT_EQ(written(out), expected);

    Archive in = Archive::reading(out.bytes(), test_classes());
    std::unique_ptr<TestNode> read = in.read_owned<TestNode>();
    ASSERT_TRUE(read);
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(read->value, 1);
    EXPECT_EQ(read->name, "r");
    ASSERT_EQ(read->children.size(), 1u);
    // The second reference is the same object, not a copy.
    EXPECT_EQ(read->link, read->children[0].get());
    // The child names root while root's record is still being read. This works because an object
    // enters the table before its fields are read; entered afterwards, index 2 would not resolve.
    EXPECT_EQ(read->children[0]->link, read.get());
    EXPECT_EQ(in.unowned_count(), 0u);
    EXPECT_NO_THROW(in.require_all_owned());
}

// Tag 0 is free to mean null because table indices start at 1. Reading it gives an empty pointer
// and no error, so a caller that needs an object has to test for null itself.
TEST_F(ArchiveObjects, NullReferenceIsTwoZeroBytes) {
    Archive out = Archive::writing();
    out.write_object(nullptr);
    EXPECT_EQ(written(out), bytes_of({0x00, 0x00}));
    Archive in = Archive::reading(out.bytes(), test_classes());
    EXPECT_EQ(in.read_owned<TestNode>(), nullptr);
}

// Indices count classes and objects together from 1: TestNode class 1, root 2, children 3 to
// 0x8002; TestLeaf class 0x8003, leaves 0x8004 and 0x8005.
TEST_F(ArchiveObjects, IndicesFrom0x7FFFUseTheBigForm) {
    {
        // The child at position k gets index k + 3, after the class and root. Position 0x7FFB
        // therefore has index 0x7FFE, the last one that fits a plain tag. Position 0x7FFC has
        // 0x7FFF, which is itself the mark of the big form and so must be written as that mark
        // plus 32 bits.
        TestNode root;
        for (int i = 0; i < 0x8000; ++i)
            root.add_child(i & 0x7F);
        auto leaf1 = std::make_unique<TestLeaf>();
        auto leaf2 = std::make_unique<TestLeaf>();
        leaf1->value = 6;
        leaf1->link = root.children[0x7FFB].get();  // index 0x7FFE: still 16 bits
        leaf2->value = 7;
        leaf2->link = root.children[0x7FFC].get();  // index 0x7FFF: big form
        // The raw pointer is taken before the moves below, since leaf2 is null once children owns
        // the leaf. The leaf itself does not move in memory, so the link stays valid.
        root.link = leaf2.get();
        root.children.push_back(std::move(leaf1));
        root.children.push_back(std::move(leaf2));

        Archive out = Archive::writing();
        out.write_object(&root);
        // The expected end of the archive, from the first leaf on. TestLeaf appears here for the
        // first time, so its full class header comes first. A leaf's record is a node's record
        // followed by the eight bytes of its weight, which are all zero for 0.0.
        std::vector<uint8_t> tail = new_class_header("TestLeaf", 1);
        append_bytes(tail, {6, 0, 0, 0, 0x00, 0x00, 0x00, 0xFE, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0});
        append_bytes(tail, {0xFF, 0x7F, 0x03, 0x80, 0x00, 0x80});  // class 0x8003, bit 31 set
        append_bytes(tail, {7, 0, 0, 0, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00});
        append_bytes(tail, {0, 0, 0, 0, 0, 0, 0, 0});
        append_bytes(tail, {0xFF, 0x7F, 0x05, 0x80, 0x00, 0x00});  // root link: object 0x8005
        const std::vector<uint8_t> bytes = written(out);
        // Without this check, a short output would make bytes.end() - tail.size() point before the
        // start of the vector.
        ASSERT_GT(bytes.size(), tail.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - tail.size(), bytes.end()), tail);
        // Children past the first name their class as 0x8001.
        EXPECT_EQ(bytes[new_class_header("TestNode", 1).size() + 7], 0x01);
        // High byte of the tag 0x8001. The offset skips the class header, then root's value (4
        // bytes), empty name (1) and child count (2): 0x8002 children still fit the 16-bit count.
        EXPECT_EQ(bytes[new_class_header("TestNode", 1).size() + 8], 0x80);

        Archive in = Archive::reading(bytes, test_classes());
        std::unique_ptr<TestNode> read = in.read_owned<TestNode>();
        // Stops the test on a wrong count, because the checks below index up to 0x8001.
        ASSERT_EQ(read->children.size(), 0x8002u);
        auto* read_leaf1 = dynamic_cast<TestLeaf*>(read->children[0x8000].get());
        auto* read_leaf2 = dynamic_cast<TestLeaf*>(read->children[0x8001].get());
        ASSERT_NE(read_leaf1, nullptr);
        ASSERT_NE(read_leaf2, nullptr);
        EXPECT_EQ(read_leaf1->link, read->children[0x7FFB].get());
        EXPECT_EQ(read_leaf2->link, read->children[0x7FFC].get());
        EXPECT_EQ(read->link, read_leaf2);
        EXPECT_EQ(read_leaf2->value, 7);
        EXPECT_EQ(read->children[0x7F]->value, 0x7F);
    }
}

// The record behind the header is complete, so the name is the one thing to refuse. The reported
// offset is that of the object's tag, here 0, and not the position after the name.
TEST_F(ArchiveObjects, UnknownClassNameIsRefused) {
    std::vector<uint8_t> bytes = new_class_header("CNoSuchClass", 1);
    append_plain_node_record(bytes, 1);
    const ArchiveError e = read_failure(bytes);
    EXPECT_EQ(e.kind(), ArchiveErrorKind::unknown_class);
    EXPECT_STREQ(e.what(), "Archive names an unknown class \"CNoSuchClass\" at offset 0");
}

// TestNode is registered with schema 1 and must match exactly. The header here says 2 while the
// record has the layout of schema 1, so the refusal comes from comparing the numbers and not from
// bytes that fail to parse.
TEST_F(ArchiveObjects, ExactClassWithAnotherSchemaIsRefused) {
    std::vector<uint8_t> bytes = new_class_header("TestNode", 2);
    append_plain_node_record(bytes, 1);
    const ArchiveError e = read_failure(bytes);
    EXPECT_EQ(e.kind(), ArchiveErrorKind::wrong_schema);
    EXPECT_STREQ(e.what(),
                 "Archive class TestNode has schema 2, this program reads schema 1 at offset 0");
}

// The schema found in the file, 3, is passed on to the object, which keeps it in seen_schema and
// can choose its layout by it. Writing the same object back uses the class's own schema, 7, so a
// load followed by a save changes the header while the level bytes 05 00 stay the same.
TEST_F(ArchiveObjects, VersionableClassAcceptsAnySchemaAndWritesItsOwn) {
    std::vector<uint8_t> bytes = new_class_header("TestVersioned", 3);
    append_bytes(bytes, {0x05, 0x00});
    Archive in = Archive::reading(bytes, test_classes());
    std::unique_ptr<TestVersioned> read = in.read_owned<TestVersioned>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->seen_schema, 3);
    EXPECT_EQ(read->level, 5);

    Archive out = Archive::writing();
    out.write_object(read.get());
    std::vector<uint8_t> expected = new_class_header("TestVersioned", 7);
    append_bytes(expected, {0x05, 0x00});
    EXPECT_EQ(written(out), expected);
}

// The class in the archive must be the one asked for or derived from it. Three cases cover this:
// an unrelated class, a base where a derived class is wanted (both refused), and a derived class
// where its base is wanted (accepted).
TEST_F(ArchiveObjects, ObjectOfAnotherClassThanAskedForIsRefused) {
    TestOther other;
    other.texts = {"a"};
    Archive out = Archive::writing();
    out.write_object(&other);
    {
        Archive in = Archive::reading(out.bytes(), test_classes());
        EXPECT_THROW(in.read_owned<TestNode>(), ArchiveError);
    }
    TestNode node;
    Archive node_out = Archive::writing();
    node_out.write_object(&node);
    {
        // A TestNode is no TestLeaf; a TestLeaf is a TestNode.
        Archive in = Archive::reading(node_out.bytes(), test_classes());
        try {
            in.read_owned<TestLeaf>();
            FAIL() << "no ArchiveError";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.kind(), ArchiveErrorKind::wrong_class);
        }
    }
    TestLeaf leaf;
    leaf.weight = 0.5;
    Archive leaf_out = Archive::writing();
    leaf_out.write_object(&leaf);
    Archive in = Archive::reading(leaf_out.bytes(), test_classes());
    std::unique_ptr<TestNode> read = in.read_owned<TestNode>();
    // Asking for the base does not cut the object down: the class named in the archive decides
    // what is created, so the leaf arrives with its weight. This check also makes the static_cast
    // below valid.
    ASSERT_NE(dynamic_cast<TestLeaf*>(read.get()), nullptr);
    EXPECT_EQ(static_cast<TestLeaf*>(read.get())->weight, 0.5);
}

// The second write of the same object yields the back-reference 2. Its class has to be checked
// again at each use, because the object was accepted earlier as a TestOther and handing it out as
// a TestNode would give a pointer of the wrong type.
TEST_F(ArchiveObjects, BackReferenceOfTheWrongClassIsRefused) {
    // A TestOther, then a back-reference to it where a TestNode is asked for.
    TestOther other;
    Archive out = Archive::writing();
    out.write_object(&other);
    out.write_object(&other);
    Archive in = Archive::reading(out.bytes(), test_classes());
    std::unique_ptr<TestOther> first = in.read_owned<TestOther>();
    ASSERT_TRUE(first);
    try {
        in.read_reference<TestNode>();
        FAIL() << "no ArchiveError";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.kind(), ArchiveErrorKind::wrong_class);
    }
}

// Each tag is placed where root's link belongs. At that point the table holds two entries, class 1
// and object 2 (root itself), which decides what is out of range or of the wrong sort. For example
// 02 80 is class bit plus index 2, but entry 2 is an object. In the big form, bit 31 of the 32-bit
// index is the class bit.
TEST_F(ArchiveObjects, BadTagsAndIndicesAreMalformed) {
    struct Case {
        const char* what;
        std::vector<int> link_tag;
    };
    const Case cases[] = {
        {"back-reference to the class entry", {0x01, 0x00}},
        {"index past the table", {0x09, 0x00}},
        {"class tag of index 0", {0x00, 0x80}},
        {"class tag naming an object", {0x02, 0x80}},
        {"big index 0", {0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00}},
        {"big index past the table", {0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}},
        {"big class index naming an object", {0xFF, 0x7F, 0x02, 0x00, 0x00, 0x80}},
        {"empty class name", {0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = new_class_header("TestNode", 1);
        append_bytes(bytes, {1, 0, 0, 0, 0x00, 0x00, 0x00});
        for (int b : c.link_tag)
            bytes.push_back(static_cast<uint8_t>(b));
        // Spare zero bytes, so that a reader which wrongly accepted the tag would not run out of
        // data at once and the expected kind is malformed, not truncated.
        append_bytes(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(read_failure(bytes).kind(), ArchiveErrorKind::malformed);
    }
}

// A back-reference is valid as a link, but the child list takes ownership. Here both child slots
// name object 3, and two unique_ptrs to one node would delete it twice.
TEST_F(ArchiveObjects, AnObjectWithTwoOwnersIsRefused) {
    std::vector<uint8_t> bytes = new_class_header("TestNode", 1);
    append_bytes(bytes, {1, 0, 0, 0, 0x00, 0x02, 0x00});  // root with two children
    append_bytes(bytes, {0x01, 0x80});                    // child, object 3
    append_plain_node_record(bytes, 2);
    append_bytes(bytes, {0x03, 0x00, 0x00, 0x00});  // object 3 again, then null link
    const ArchiveError e = read_failure(bytes);
    EXPECT_EQ(e.kind(), ArchiveErrorKind::malformed);
    EXPECT_STREQ(e.what(), "Archive malformed: object of class TestNode has two owners");
}

// Root's single child slot holds tag 2, which is root itself. If this were accepted, root would
// sit in its own child list and no outside owner could ever free it. It has to be caught while
// root's record is still being read, before the caller has received root.
TEST_F(ArchiveObjects, AnObjectOwnedFromItsOwnRecordIsRefused) {
    std::vector<uint8_t> bytes = new_class_header("TestNode", 1);
    append_bytes(bytes, {1, 0, 0, 0, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00});
    EXPECT_EQ(read_failure(bytes).kind(), ArchiveErrorKind::malformed);
}

// The full record of c is written at a's link, its first appearance: a is 3, c is 4, b is 5, and
// b's child slot then holds just the back-reference 4. On reading, c exists without an owner until
// b's list claims it, so a lack of owners can be judged only after the whole load.
TEST_F(ArchiveObjects, AnObjectMetFirstAsAReferenceIsOwnedByItsLaterOwner) {
    // root owns a and b; a refers to c before b owns it.
    TestNode root;
    TestNode* a = root.add_child(1);
    TestNode* b = root.add_child(2);
    TestNode* c = b->add_child(3);
    a->link = c;
    Archive out = Archive::writing();
    out.write_object(&root);

    Archive in = Archive::reading(out.bytes(), test_classes());
    std::unique_ptr<TestNode> read = in.read_owned<TestNode>();
    ASSERT_EQ(read->children.size(), 2u);
    ASSERT_EQ(read->children[1]->children.size(), 1u);
    EXPECT_EQ(read->children[0]->link, read->children[1]->children[0].get());
    EXPECT_EQ(read->children[1]->children[0]->value, 3);
    EXPECT_EQ(in.unowned_count(), 0u);
}

// The writer follows a link like any other reference, so stray is stored in full although no child
// list holds it. On reading, it belongs to the archive until somebody claims it. The three blocks
// show what can be done about it: leave it, drop it or adopt it.
TEST_F(ArchiveObjects, ObjectsNobodyOwnsAreCountedAndDeletedWithTheArchive) {
    TestNode root;
    TestNode stray;  // referred to, owned by nobody in the archive
    stray.value = 9;
    root.link = &stray;
    Archive out = Archive::writing();
    out.write_object(&root);
    std::vector<uint8_t> bytes = written(out);

    {
        Archive in = Archive::reading(bytes, test_classes());
        std::unique_ptr<TestNode> read = in.read_owned<TestNode>();
        ASSERT_NE(read->link, nullptr);
        EXPECT_EQ(read->link->value, 9);
        EXPECT_EQ(in.unowned_count(), 1u);
        // Ownership is checked on request. The read itself succeeded with an object left over, so
        // a loader that wants to refuse such archives must call this after its last read.
        EXPECT_THROW(in.require_all_owned(), ArchiveError);
        EXPECT_EQ(live_objects(), 2 + 2);  // root and stray here, and the two read
        read->link = nullptr;
    }
    EXPECT_EQ(live_objects(), 2);
    {
        // Dropped: no longer counted, still deleted with the archive.
        Archive in = Archive::reading(bytes, test_classes());
        std::unique_ptr<TestNode> read = in.read_owned<TestNode>();
        in.drop(read->link);
        EXPECT_NO_THROW(in.require_all_owned());
        read->link = nullptr;
    }
    EXPECT_EQ(live_objects(), 2);
    {
        // Adopted: the caller owns it.
        Archive in = Archive::reading(bytes, test_classes());
        std::unique_ptr<TestNode> read = in.read_owned<TestNode>();
        // Adopting ends the archive's duty to delete the object, so the caller has to take the raw
        // pointer into an owner right away, as the next line does. If both still owned it, it
        // would be deleted twice at the end of this block.
        in.adopt(read->link);
        std::unique_ptr<TestNode> kept(read->link);
        EXPECT_EQ(in.unowned_count(), 0u);
        EXPECT_THROW(in.adopt(read->link), ArchiveError);  // a second owner
    }
    EXPECT_EQ(live_objects(), 2);
}

// Cuts the archive at each length from 0 to one byte short of complete. The last bytes are root's
// link, which the reader needs, so even the longest part must fail. Objects made before the cut,
// finished or not, have to be deleted during the failure or with the archive.
TEST_F(ArchiveObjects, ALoadThatFailsHalfWayLeavesNoObjects) {
    TestNode root;
    for (int i = 0; i < 5; ++i)
        root.add_child(i, "child")->add_child(i + 10);
    root.link = root.children[3]->children[0].get();
    Archive out = Archive::writing();
    out.write_object(&root);
    const std::vector<uint8_t> bytes = written(out);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        Archive in = Archive::reading(part, test_classes());
        EXPECT_THROW(in.read_owned<TestNode>(), ArchiveError) << cut;
    }
    // The nodes left are those of the source tree: root, its five children and their five
    // children.
    EXPECT_EQ(live_objects(), 1 + 10);
}

TEST_F(ArchiveObjects, NestingDeeperThanTheLimitIsRefused) {
    // 50 nodes, each the only child of the one before.
    std::vector<uint8_t> bytes = new_class_header("TestNode", 1);
    // Each turn adds a value, an empty name and a count of 1, then the class reference that opens
    // the next node. The last node gets no such reference, since nothing follows it.
    for (int level = 0; level < 50; ++level) {
        append_bytes(bytes, {level, 0, 0, 0, 0x00, 0x01, 0x00});
        if (level < 49)
            append_bytes(bytes, {0x01, 0x80});
    }
    // Takes back the two count bytes 01 00 of the last node, so that the next line can put 0
    // there.
    bytes.pop_back();
    bytes.pop_back();
    append_bytes(bytes, {0x00, 0x00});  // the last node has no children
    // A link follows the children in a record, so the 50 null links come together at the end,
    // innermost node first.
    for (int level = 0; level < 50; ++level)
        append_bytes(bytes, {0x00, 0x00});
    {
        Archive in = Archive::reading(bytes, test_classes());
        EXPECT_NO_THROW(in.read_owned<TestNode>());
    }
    Archive in = Archive::reading(bytes, test_classes());
    // The limit has to be set before the read. The same bytes loaded above under the default
    // limit, so the refusal here comes from the depth alone.
    in.set_max_depth(20);
    try {
        in.read_owned<TestNode>();
        FAIL() << "no ArchiveError";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.kind(), ArchiveErrorKind::too_deep);
    }
}

// Writing descends through the children as reading does and has its own check. Root and 30 nested
// nodes make 31 levels against a limit of 10.
TEST_F(ArchiveObjects, WritingTooDeepATreeIsRefused) {
    TestNode root;
    TestNode* last = &root;
    for (int i = 0; i < 30; ++i)
        last = last->add_child(i);
    Archive out = Archive::writing();
    out.set_max_depth(10);
    EXPECT_THROW(out.write_object(&root), ArchiveError);
}

// The object table has to move along with the bytes. The second archive still knows node as object
// 2 and writes 02 00; with a fresh table it would store the whole object again. The reading side
// is the same: the moved reader resolves that tag to the object handed out before the move.
TEST_F(ArchiveObjects, AMovedArchiveKeepsItsStateAndLeavesTheOldOneEmpty) {
    TestNode node;
    node.value = 4;
    Archive first = Archive::writing();
    first.write_object(&node);
    Archive second(std::move(first));
    EXPECT_EQ(first.bytes().size(), 0u);
    second.write_object(&node);  // still known to the moved archive: a back-reference
    std::vector<uint8_t> bytes = written(second);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 2, bytes.end()), bytes_of({0x02, 0x00}));

    Archive reader = Archive::reading(bytes, test_classes());
    std::unique_ptr<TestNode> read = reader.read_owned<TestNode>();
    Archive moved_reader(std::move(reader));
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(moved_reader.read_reference<TestNode>(), read.get());
}

// The context is null until it is set, so code that uses it must allow for that. Callers get the
// base type back and reach their own fields by dynamic_cast. The registry is declared before the
// archive and so outlives it.
TEST_F(ArchiveObjects, TheContextReachesTheRecords) {
    struct Registry : ArchiveContext {
        int id = 42;
    } registry;
    Archive ar = Archive::writing();
    EXPECT_EQ(ar.context(), nullptr);
    ar.set_context(&registry);
    auto* found = dynamic_cast<Registry*>(ar.context());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, 42);
}

class ArchiveFiles : public ArchiveObjects {
protected:
    // One file per test and process: ctest runs the tests of this fixture side by side.
    std::string path_ = ::testing::TempDir() + "archive_files_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                        std::to_string(::getpid()) + ".vl1";
    // This replaces the base version, so the base must be called by hand or the leak check would
    // be lost for file tests. The result of remove is ignored, because some tests create no file
    // at this path.
    void TearDown() override {
        std::remove(path_.c_str());
        ArchiveObjects::TearDown();
    }
    // Binary mode keeps the bytes unchanged on all platforms. A file that cannot be opened gives
    // an empty vector, just like an empty file.
    static std::vector<uint8_t> file_bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

// The same calls go to a memory archive and a file archive, and the results must agree byte for
// byte. The file is compared after close, which is when the contents are written. The name of 300
// characters brings in the longer text length form, FF 2C 01.
TEST_F(ArchiveFiles, RoundTripOverAFileMatchesMemory) {
    TestNode root;
    root.name = std::string(300, 'n');
    root.add_child(5, "five");
    TestOther other;
    other.texts = {"x", "yy"};
    other.block = bytes_of({1, 2, 3});

    Archive memory = Archive::writing();
    memory.write_version_header();
    memory.write_object(&root);
    memory.write_object(&other);

    Archive file = Archive::writing_file(path_);
    file.write_version_header();
    file.write_object(&root);
    file.write_object(&other);
    file.close();
    EXPECT_EQ(file_bytes(path_), written(memory));

    Archive in = Archive::reading_file(path_, test_classes());
    EXPECT_EQ(in.read_version_header(), Archive::kCurrentFileVersion);
    std::unique_ptr<TestNode> read = in.read_owned<TestNode>();
    std::unique_ptr<TestOther> read_other = in.read_owned<TestOther>();
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(read->name, root.name);
    ASSERT_EQ(read->children.size(), 1u);
    EXPECT_EQ(read->children[0]->name, "five");
    EXPECT_EQ(read_other->texts, other.texts);
    EXPECT_EQ(read_other->block, other.block);
}

// Destroying an unclosed archive discards its contents and leaves the old file alone, so a save
// broken off by an exception does not damage what was there. A successful close replaces the whole
// file, and a second close changes nothing.
TEST_F(ArchiveFiles, NothingReachesTheFileUnlessTheArchiveIsClosed) {
    {
        std::ofstream old(path_, std::ios::binary);
        old << "old";
    }
    {
        Archive file = Archive::writing_file(path_);
        file.write_text("new contents");
    }
    EXPECT_EQ(file_bytes(path_), bytes_of({'o', 'l', 'd'}));
    Archive file = Archive::writing_file(path_);
    file.write_u8(7);
    file.close();
    file.close();
    EXPECT_EQ(file_bytes(path_), bytes_of({7}));
}

// The two directions fail at different moments. Reading fails when the archive is opened. Writing
// to a folder that does not exist goes unnoticed through opening and writing and fails at close,
// so a caller must be ready for an error there.
TEST_F(ArchiveFiles, MissingFilesAndUnwritableFoldersRaiseIoErrors) {
    try {
        Archive::reading_file(path_ + ".missing", test_classes());
        FAIL() << "no ArchiveError";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.kind(), ArchiveErrorKind::io);
    }
    Archive file = Archive::writing_file(::testing::TempDir() + "no/such/folder/x.vl1");
    file.write_u8(1);
    EXPECT_THROW(file.close(), ArchiveError);
}

}  // namespace
}  // namespace vl
