// Numbers, texts, counts, blocks and the version header of the archive format, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive_test_classes.h"
#include "platform/archive.h"

namespace vl {
namespace {

using archive_test::bytes_of;
using archive_test::test_classes;
using archive_test::written;

// Runs one read on the bytes and returns the kind of error it raises. The parameter is a plain
// function pointer, so the lambdas passed in cannot capture anything. A different exception type,
// such as the logic_error for a wrong direction, is not caught and fails the test. The io result
// after a missing error matches no expectation in these tests.
ArchiveErrorKind kind_of_failure(const std::vector<uint8_t>& bytes, void (*read)(Archive&)) {
    Archive ar = Archive::reading(bytes, test_classes());
    try {
        read(ar);
    } catch (const ArchiveError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no ArchiveError";
    return ArchiveErrorKind::io;
}

// Values follow each other without padding, 30 bytes for the eight fields. Signed numbers are
// stored in two's complement: -94790 is 0xFFFE8DBA and becomes BA 8D FE FF. The fields carry no
// type marks, so reading has to use the same widths in the same order.
TEST(ArchivePrimitives, IntegersOfEachWidthAreLittleEndian) {
    Archive ar = Archive::writing();
    ar.write_u8(0x12);
    ar.write_i8(-2);
    ar.write_u16(0x3456);
    ar.write_i16(-2);
    ar.write_u32(0x789ABCDEu);
    ar.write_i32(-94790);
    ar.write_u64(0x0102030405060708ull);
    ar.write_i64(-1);
    EXPECT_EQ(written(ar), bytes_of({0x12, 0xFE, 0x56, 0x34, 0xFE, 0xFF, 0xDE, 0xBC, 0x9A, 0x78,
                                     0xBA, 0x8D, 0xFE, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                                     0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    Archive in = Archive::reading(ar.bytes(), test_classes());
    EXPECT_EQ(in.read_u8(), 0x12);
    EXPECT_EQ(in.read_i8(), -2);
    EXPECT_EQ(in.read_u16(), 0x3456);
    EXPECT_EQ(in.read_i16(), -2);
    EXPECT_EQ(in.read_u32(), 0x789ABCDEu);
    EXPECT_EQ(in.read_i32(), -94790);
    EXPECT_EQ(in.read_u64(), 0x0102030405060708ull);
    EXPECT_EQ(in.read_i64(), -1);
    EXPECT_TRUE(in.at_end());
}

// The bit patterns are stored low byte first: 1.0f is 0x3F800000, -2.5 is 0xC004000000000000 and
// infinity is 0x7F800000. Infinity passes through without an error, so a record that needs finite
// numbers must check for itself.
TEST(ArchivePrimitives, FloatsAndDoublesAreTheirIeeeBytes) {
    Archive ar = Archive::writing();
    ar.write_float(1.0f);
    ar.write_double(-2.5);
    ar.write_float(std::numeric_limits<float>::infinity());
    EXPECT_EQ(written(ar), bytes_of({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x04, 0xC0, 0x00, 0x00, 0x80, 0x7F}));
    Archive in = Archive::reading(ar.bytes(), test_classes());
    EXPECT_EQ(in.read_float(), 1.0f);
    EXPECT_EQ(in.read_double(), -2.5);
    EXPECT_TRUE(std::isinf(in.read_float()));
}

// One io call serves both directions: the archive's mode decides whether the variable is written
// or filled, and its type decides the width. A class can thus list its fields once and keep both
// orders equal. Here that gives 2 bytes, 4 bytes and a text of 1 + 3 bytes.
TEST(ArchivePrimitives, IoReadsAndWritesTheSameFields) {
    int16_t flag = 1;
    float level = 0.25f;
    std::string title = "Osc";
    Archive out = Archive::writing();
    out.io(flag);
    out.io(level);
    out.io(title);
    EXPECT_EQ(written(out), bytes_of({0x01, 0x00, 0x00, 0x00, 0x80, 0x3E, 0x03, 'O', 's', 'c'}));

    int16_t flag_in = 0;
    float level_in = 0;
    std::string title_in;
    Archive in = Archive::reading(out.bytes(), test_classes());
    in.io(flag_in);
    in.io(level_in);
    in.io(title_in);
    EXPECT_EQ(flag_in, 1);
    EXPECT_EQ(level_in, 0.25f);
    EXPECT_EQ(title_in, "Osc");
}

// Length prefixes: below 255 one byte; 0xFF + 16 bits below 0xFFFE; else 0xFF 0xFFFF + 32 bits.
TEST(ArchivePrimitives, TextLengthFormsAtEachBoundary) {
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    };
    // The boundaries sit where a length would collide with a mark. 255 is the one-byte mark 0xFF,
    // so it moves to 16 bits as FF FF 00. 0xFFFE is not used as a 16-bit length, so it already
    // takes the 32-bit form with a prefix of seven bytes.
    const Case cases[] = {
        {0, bytes_of({0x00})},
        {254, bytes_of({0xFE})},
        {255, bytes_of({0xFF, 0xFF, 0x00})},
        {256, bytes_of({0xFF, 0x00, 0x01})},
        {0xFFFD, bytes_of({0xFF, 0xFD, 0xFF})},
        {0xFFFE, bytes_of({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {0x10000, bytes_of({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A different last character makes a text that is cut short or shifted by one unequal to
        // the original. The empty text has no last character to change.
        if (!text.empty())
            text.back() = 'y';
        Archive out = Archive::writing();
        out.write_text(text);
        const std::vector<uint8_t> bytes = written(out);
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
        Archive in = Archive::reading(bytes, test_classes());
        EXPECT_EQ(in.read_text(), text);
        EXPECT_TRUE(in.at_end());
    }
}

// The mark 0xFF followed by 0xFFFE is not a length. The 0x10000 bytes behind it are more than
// 0xFFFE, so a reader that took it for a length would succeed; the error can come only from the
// form itself.
TEST(ArchivePrimitives, ReservedTextLengthFormIsRefused) {
    std::vector<uint8_t> bytes = bytes_of({0xFF, 0xFE, 0xFF});
    bytes.resize(bytes.size() + 0x10000, 'a');
    EXPECT_EQ(kind_of_failure(bytes, [](Archive& ar) { ar.read_text(); }),
              ArchiveErrorKind::malformed);
}

TEST(ArchivePrimitives, TextLongerThanTheBytesLeftIsRefusedBeforeAllocating) {
    // Claims 4 GiB - 1 characters in a 9-byte archive.
    const std::vector<uint8_t> bytes =
        bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'});
    // The prefix takes seven of the nine bytes, leaving two. The claimed length is compared with
    // that rest first, so a few damaged bytes cannot cause an allocation of 4 GiB.
    Archive ar = Archive::reading(bytes, test_classes());
    try {
        ar.read_text();
        FAIL() << "no ArchiveError";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.kind(), ArchiveErrorKind::truncated);
        EXPECT_NE(
            std::string(e.what()).find("4294967295 characters at offset 7 but only 2 bytes left"),
            std::string::npos)
            << e.what();
    }
}

// Counts have one mark, 0xFFFF, followed by 32 bits. Unlike text lengths, 0xFFFE is still an
// ordinary 16-bit value here. 0x12345 becomes FF FF 45 23 01 00.
TEST(ArchivePrimitives, CountsUseTheWideFormFrom0xFFFF) {
    struct Case {
        size_t count;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0, bytes_of({0x00, 0x00})},
        {0xFFFE, bytes_of({0xFE, 0xFF})},
        {0xFFFF, bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {0x12345, bytes_of({0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Archive out = Archive::writing();
        out.write_count(c.count);
        EXPECT_EQ(written(out), c.bytes);
        // Elements of zero bytes each, so that the count alone is read back.
        Archive in = Archive::reading(out.bytes(), test_classes());
        EXPECT_EQ(in.read_count(0), c.count);
    }
}

// 0xFFFF is the smallest number of texts that needs the wide count. The first and last entries
// differ from the empty ones between them, so a lost or shifted element shows up in the
// comparison.
TEST(ArchivePrimitives, TextArrayOf0xFFFFTextsRoundTrips) {
    std::vector<std::string> texts(0xFFFF);
    texts[0] = "first";
    texts[0xFFFE] = std::string(300, 'z');
    Archive out = Archive::writing();
    out.write_text_array(texts);
    ASSERT_GE(out.bytes().size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(out.bytes().begin(), out.bytes().begin() + 6),
              bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    Archive in = Archive::reading(out.bytes(), test_classes());
    EXPECT_EQ(in.read_text_array(), texts);
    EXPECT_TRUE(in.at_end());
}

TEST(ArchivePrimitives, CountLargerThanTheBytesLeftIsRefused) {
    // 1,000,000 texts claimed, 3 bytes left: each text needs at least its length byte.
    const std::vector<uint8_t> bytes =
        bytes_of({0xFF, 0xFF, 0x40, 0x42, 0x0F, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(kind_of_failure(bytes, [](Archive& ar) { ar.read_text_array(); }),
              ArchiveErrorKind::truncated);
    // Steps over the six bytes of the wide count by hand to test the check at its limit. With
    // three bytes left, four elements of at least one byte cannot fit, while three fit exactly and
    // must pass.
    Archive ar = Archive::reading(bytes, test_classes());
    ar.read_u16();
    ar.read_u32();
    EXPECT_THROW(ar.require_elements(4, 1), ArchiveError);
    EXPECT_NO_THROW(ar.require_elements(3, 1));
}

// Each case ends inside a field: in a number, in a length or count prefix, in a text body, in a
// block or in an object tag. All must report truncated, so that a file cut short can be told apart
// from one with wrong contents.
TEST(ArchivePrimitives, EveryTruncatedFieldRaisesTruncated) {
    using Read = void (*)(Archive&);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Read read;
    };
    const Case cases[] = {
        {"u8 of nothing", {}, [](Archive& ar) { ar.read_u8(); }},
        {"u16 of one byte", bytes_of({1}), [](Archive& ar) { ar.read_u16(); }},
        {"u32 of three", bytes_of({1, 2, 3}), [](Archive& ar) { ar.read_u32(); }},
        {"double of seven", bytes_of({1, 2, 3, 4, 5, 6, 7}), [](Archive& ar) { ar.read_double(); }},
        {"text body", bytes_of({3, 'a', 'b'}), [](Archive& ar) { ar.read_text(); }},
        {"text 16-bit length", bytes_of({0xFF, 0x01}), [](Archive& ar) { ar.read_text(); }},
        {"text 32-bit length", bytes_of({0xFF, 0xFF, 0xFF, 0x01}),
         [](Archive& ar) { ar.read_text(); }},
        {"wide count", bytes_of({0xFF, 0xFF, 0x00}), [](Archive& ar) { ar.read_count(0); }},
        {"block", bytes_of({1, 2}), [](Archive& ar) { ar.read_block(3); }},
        {"object tag", bytes_of({0xFF}),
         [](Archive& ar) { ar.read_object(CObject::archive_class()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kind_of_failure(c.bytes, c.read), ArchiveErrorKind::truncated);
    }
}

// A block is stored without a length, so the output equals the input and the reader must know the
// size from elsewhere. The reader may also split it differently, here 2 + 3 bytes, because no
// boundary is recorded.
TEST(ArchivePrimitives, BlocksAreCopiedWhole) {
    const std::vector<uint8_t> block = bytes_of({9, 8, 7, 6, 5});
    Archive out = Archive::writing();
    out.write_bytes(block.data(), block.size());
    EXPECT_EQ(written(out), block);
    Archive in = Archive::reading(out.bytes(), test_classes());
    uint8_t first[2] = {};
    in.read_bytes(first, 2);
    EXPECT_EQ(first[0], 9);
    EXPECT_EQ(first[1], 8);
    EXPECT_EQ(in.read_block(3), bytes_of({7, 6, 5}));
    EXPECT_EQ(in.remaining(), 0u);
}

// The header is the version as a 32-bit number: 94790 is 0x00017246, stored as 46 72 01 00. A
// writing archive refuses another version and keeps its own, so the header cannot disagree with
// the layout of the records behind it.
TEST(ArchiveVersion, StoringArchivesWriteTheCurrentVersion) {
    Archive out = Archive::writing();
    EXPECT_EQ(out.file_version(), 94790);
    out.write_version_header();
    EXPECT_EQ(written(out), bytes_of({0x46, 0x72, 0x01, 0x00}));
    EXPECT_THROW(out.set_file_version(60), std::logic_error);
    EXPECT_EQ(out.file_version(), Archive::kCurrentFileVersion);
}

// Until the header is read, the archive reports the current version. Records that choose their
// layout by version must therefore be read after the header, or a file of version 60 would be
// treated as a current one.
TEST(ArchiveVersion, TheReaderTakesItsVersionFromTheFile) {
    const std::vector<uint8_t> bytes = bytes_of({60, 0, 0, 0});
    Archive in = Archive::reading(bytes, test_classes());
    EXPECT_EQ(in.file_version(), Archive::kCurrentFileVersion);  // until the header is read
    EXPECT_EQ(in.read_version_header(), 60);
    EXPECT_EQ(in.file_version(), 60);
    // Another archive is not affected: the version belongs to each archive.
    Archive other = Archive::reading(bytes, test_classes());
    EXPECT_EQ(other.file_version(), Archive::kCurrentFileVersion);
}

// The limit lies directly above the current version: 94791 is refused and 94790 is accepted. The
// error carries the number found, so a caller can show it. A refused header leaves the archive's
// version unchanged. FF FF FF FF is -1 and counts as malformed, not as newer.
TEST(ArchiveVersion, NewerAndNegativeVersionsAreRefused) {
    {
        const std::vector<uint8_t> bytes = bytes_of({0x47, 0x72, 0x01, 0x00});  // 94791
        Archive in = Archive::reading(bytes, test_classes());
        try {
            in.read_version_header();
            FAIL() << "no ArchiveError";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.kind(), ArchiveErrorKind::newer_version);
            EXPECT_EQ(e.value(), 94791);
        }
        EXPECT_EQ(in.file_version(), Archive::kCurrentFileVersion);
    }
    const std::vector<uint8_t> negative = bytes_of({0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(kind_of_failure(negative, [](Archive& ar) { ar.read_version_header(); }),
              ArchiveErrorKind::malformed);
    const std::vector<uint8_t> current = bytes_of({0x46, 0x72, 0x01, 0x00});
    Archive in = Archive::reading(current, test_classes());
    EXPECT_EQ(in.read_version_header(), 94790);
}

// Using an archive in the wrong direction raises logic_error, not ArchiveError, so code that
// handles bad files does not hide a mistake in the program. The direction is checked even when a
// null object is written.
TEST(ArchiveDirection, ReadingAStoringArchiveOrWritingALoadingOneIsAProgrammingError) {
    Archive out = Archive::writing();
    EXPECT_THROW(out.read_u8(), std::logic_error);
    EXPECT_THROW(out.read_object(CObject::archive_class()), std::logic_error);
    const std::vector<uint8_t> bytes = bytes_of({1, 2});
    Archive in = Archive::reading(bytes, test_classes());
    EXPECT_THROW(in.write_u8(1), std::logic_error);
    EXPECT_THROW(in.write_object(nullptr), std::logic_error);
}

}  // namespace
}  // namespace vl
