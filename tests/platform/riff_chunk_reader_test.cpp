/*
 * Builds RIFF files in memory, some of them damaged, and checks what the chunk reader finds in
 * them. A test opens an input, which yields the form type, then registers requests with AddMatch
 * and runs ReadMatches once to walk the chunks and fill them. The requests hold pointers into
 * local found_chunk objects, so those must outlive the walk. Both OpenCFile and ReadMatches return
 * 0 on success and 1 on failure, with the reason in error().
 */
#include "platform/riff_chunk_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/riff_builder.h"

namespace {

using riff_test::bytes;
using riff_test::cat;
using riff_test::chunk;
using riff_test::filled;
using riff_test::form;
using riff_test::list;

// Where a request puts its results. Count 0 and offset -1 are the values that show a request was
// never filled.
struct found_chunk {
    std::vector<uint8_t> data;
    uint32_t count = 0;
    int64_t offset = -1;
};

// A form with a chunk at form level, two LIST levels and odd sizes on the way.
bytes sample_file() {
    // Byte positions of the result: form header 0, "abcd" 12, "lst1" 24 with "data" at 36 and
    // "xtra" at 54, "lst2" 68 with "data" at 80, and the last "data" at 94. The "data" id occurs
    // three times on purpose, so that only the parent type can tell them apart.
    bytes body;
    riff_test::append(body, chunk("abcd", filled(3, 0x11)));  // odd: pad byte follows
    riff_test::append(
        body, list("lst1", cat(chunk("data", filled(10, 0x22)), chunk("xtra", filled(5, 0x33)))));
    riff_test::append(body, list("lst2", chunk("data", filled(6, 0x44))));
    riff_test::append(body, chunk("data", filled(4, 0x55)));
    return form("TEST", body);
}

TEST(RiffChunkReader, OpensAFormAndGivesItsType) {
    const bytes file = sample_file();
    RiffMemoryInput input(file);
    CRiffFile reader;
    // Starts at a value that is no result, so the check below proves that the call wrote it.
    uint32_t form_type = 99;
    EXPECT_EQ(reader.OpenCFile(input, form_type), 0);
    EXPECT_EQ(form_type, riff_code("TEST"));
    // The first character is the lowest byte: 'f' 0x66, 'm' 0x6D, 't' 0x74, space 0x20. Shorter
    // codes are filled up with spaces.
    EXPECT_EQ(riff_code("fmt "), 0x20746D66u);
    EXPECT_EQ(riff_code("ab"), riff_code("ab  "));
}

TEST(RiffChunkReader, RefusesWhatIsNotARiffForm) {
    // The last case has a valid id but only 8 + 2 = 10 bytes, too few for the 12 of a form header.
    const struct {
        const char* what;
        bytes file;
    } cases[] = {
        {"empty", {}},
        {"short", {'R', 'I', 'F'}},
        {"other id", chunk("RIFX", filled(8, 0))},
        {"no form type", chunk("RIFF", filled(2, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RiffMemoryInput input(c.file);
        CRiffFile reader;
        uint32_t form_type = 99;
        EXPECT_EQ(reader.OpenCFile(input, form_type), 1);
        // A failed open resets the form type to 0 rather than leaving the caller's old value.
        EXPECT_EQ(form_type, 0u);
        EXPECT_FALSE(reader.error().empty());
    }
}

TEST(RiffChunkReader, FillsRequestsByParentTypeAndId) {
    const bytes file = sample_file();
    RiffMemoryInput input(file);
    CRiffFile reader;
    uint32_t form_type = 0;
    ASSERT_EQ(reader.OpenCFile(input, form_type), 0);

    found_chunk in_list2, in_form, xtra, never;
    // After a label, a request names the parent's type and the chunk id, then the destination, the
    // count, the bytes per item and the offset. The parent is the LIST type, or the form type for
    // a chunk at form level.
    reader.AddMatch(
        {"second list", "lst2", "data", &in_list2.data, &in_list2.count, 2, &in_list2.offset});
    reader.AddMatch(
        {"form level", "TEST", "data", &in_form.data, &in_form.count, 1, &in_form.offset});
    reader.AddMatch({"odd", "lst1", "xtra", &xtra.data, &xtra.count, 2, &xtra.offset});
    reader.AddMatch({"absent", "lst9", "data", &never.data, &never.count, 1, &never.offset});
    EXPECT_EQ(reader.ReadMatches(), 0);
    EXPECT_TRUE(reader.error().empty());

    // The "data" chunk in lst1 is named by no request and is skipped.
    EXPECT_EQ(in_list2.data, filled(6, 0x44));
    // Counts are in items, not bytes: 6 bytes at 2 per item give 3.
    EXPECT_EQ(in_list2.count, 3u);
    EXPECT_EQ(in_form.data, filled(4, 0x55));
    EXPECT_EQ(in_form.count, 4u);
    // The count is truncated; the destination still gets every byte.
    EXPECT_EQ(xtra.data, filled(5, 0x33));
    EXPECT_EQ(xtra.count, 2u);
    // Offsets point at the data: 12 form header, 8 + 3 + 1 pad "abcd", 12 LIST header,
    // 8 + 10 "data", 8 header of "xtra".
    EXPECT_EQ(xtra.offset, 12 + 12 + 12 + 18 + 8);
    EXPECT_EQ(file[static_cast<size_t>(xtra.offset)], 0x33);
    EXPECT_EQ(file[static_cast<size_t>(in_list2.offset)], 0x44);
    EXPECT_EQ(file[static_cast<size_t>(in_form.offset)], 0x55);
    // A request that matches nothing is not an error; its outputs keep their initial values.
    EXPECT_EQ(never.count, 0u);
    EXPECT_TRUE(never.data.empty());
    EXPECT_EQ(never.offset, -1);
}

TEST(RiffChunkReader, OnlyTheLaterOfTwoEqualRequestsIsFilled) {
    const bytes file = sample_file();
    RiffMemoryInput input(file);
    CRiffFile reader;
    uint32_t form_type = 0;
    ASSERT_EQ(reader.OpenCFile(input, form_type), 0);
    found_chunk first, second;
    reader.AddMatch({"first", "lst1", "data", &first.data, &first.count, 1});
    // Same parent and id as the request before, so it takes that one's place even though its item
    // size and outputs differ. The 10 bytes at 5 per item give a count of 2.
    reader.AddMatch({"second", "lst1", "data", nullptr, &second.count, 5, &second.offset});
    EXPECT_EQ(reader.ReadMatches(), 0);
    EXPECT_EQ(first.count, 0u);
    EXPECT_TRUE(first.data.empty());
    EXPECT_EQ(second.count, 2u);  // no destination: skipped, but counted and placed
    EXPECT_EQ(second.offset, 12 + 12 + 12 + 8);
}

TEST(RiffChunkReader, ChunkLongerThanItsListEndsTheWalkWithAnError) {
    // "big" claims 100 bytes inside a LIST of 4 + 8 + 4 bytes.
    bytes inner = chunk("big ", filled(4, 0x66), 100);
    bytes body = list("lst1", inner);
    riff_test::append(body, chunk("late", filled(2, 0x77)));
    const bytes file = form("TEST", body);
    RiffMemoryInput input(file);
    CRiffFile reader;
    uint32_t form_type = 0;
    ASSERT_EQ(reader.OpenCFile(input, form_type), 0);
    found_chunk big, late;
    big.count = 7;  // owners' presets stay
    reader.AddMatch({"big", "lst1", "big ", &big.data, &big.count, 1});
    reader.AddMatch({"late", "TEST", "late", &late.data, &late.count, 1});
    EXPECT_EQ(reader.ReadMatches(), 1);
    // The header of "big " is at 12 + 12 = 24 and its data at 32, while the LIST ends at 36. The
    // limit is the end of the enclosing LIST, not of the file, where "late" still follows.
    EXPECT_EQ(reader.error(), "chunk 'big ' at byte 24 claims 100 bytes, but only 4 remain");
    EXPECT_EQ(big.count, 7u);
    EXPECT_TRUE(big.data.empty());
    // The walk stops at the damaged chunk, so a sound chunk after it is not reached.
    EXPECT_EQ(late.count, 0u);
}

TEST(RiffChunkReader, TruncatedFileReportsTheChunkThatRunsPastTheEnd) {
    bytes file = form("TEST", cat(chunk("aaaa", filled(4, 1)), chunk("smpl", filled(400, 2))));
    // The whole file has 12 + 12 + 408 = 432 bytes, and 132 are left. The data of "smpl" starts at
    // 32, which leaves 100 of its 400 bytes.
    file.resize(file.size() - 300);  // cut inside "smpl"; the form size still claims it all
    RiffMemoryInput input(file);
    CRiffFile reader;
    uint32_t form_type = 0;
    ASSERT_EQ(reader.OpenCFile(input, form_type), 0);
    found_chunk a, s;
    reader.AddMatch({"a", "TEST", "aaaa", &a.data, &a.count, 1});
    reader.AddMatch({"s", "TEST", "smpl", &s.data, &s.count, 2});
    EXPECT_EQ(reader.ReadMatches(), 1);
    // Chunks read before the damage keep their data, although ReadMatches reports failure.
    EXPECT_EQ(a.data, filled(4, 1));
    EXPECT_TRUE(s.data.empty());
    EXPECT_EQ(s.count, 0u);
    EXPECT_EQ(reader.error(), "chunk 'smpl' at byte 24 claims 400 bytes, but only 100 remain");
}

TEST(RiffChunkReader, ListWithoutTypeIsDamaged) {
    // A LIST needs four bytes for its type and this one has two.
    const bytes file = form("TEST", chunk("LIST", filled(2, 0)));
    RiffMemoryInput input(file);
    CRiffFile reader;
    uint32_t form_type = 0;
    ASSERT_EQ(reader.OpenCFile(input, form_type), 0);
    EXPECT_EQ(reader.ReadMatches(), 1);
    EXPECT_EQ(reader.error(), "LIST chunk at byte 12 has no type");
}

TEST(RiffChunkReader, MissingPadAtTheEndAndTrailingBytesAreNoChunks) {
    bytes file = form("TEST", chunk("odd ", filled(3, 9)));
    file.pop_back();                                      // the pad byte
    // Only the lowest byte of the form size needs changing in so small a file: 23 - 8 + 5 = 20.
    // The five extra bytes are fewer than the 8 of a chunk header, so the walk ends there without
    // an error.
    file[4] = static_cast<uint8_t>(file.size() - 8 + 5);  // the form claims 5 more bytes
    file.insert(file.end(), {1, 2, 3, 4, 5});             // that are not a chunk header
    RiffMemoryInput input(file);
    CRiffFile reader;
    uint32_t form_type = 0;
    ASSERT_EQ(reader.OpenCFile(input, form_type), 0);
    found_chunk odd;
    reader.AddMatch({"odd", "TEST", "odd ", &odd.data, &odd.count, 1});
    EXPECT_EQ(reader.ReadMatches(), 0);
    EXPECT_EQ(odd.data, filled(3, 9));
}

TEST(RiffChunkReader, NestingBelowTheDepthLimitIsSkippedWhole) {
    bytes inner = chunk("data", filled(2, 0xAB));
    // Two levels more than the limit, so that "data" surely lies below it. The LIST that is too
    // deep is stepped over by its size, which is why "tail" after it is still found.
    for (int i = 0; i < CRiffFile::kMaxDepth + 2; ++i) {
        inner = list("deep", inner);
    }
    const bytes file = form("TEST", cat(inner, chunk("tail", filled(2, 0xCD))));
    RiffMemoryInput input(file);
    CRiffFile reader;
    uint32_t form_type = 0;
    ASSERT_EQ(reader.OpenCFile(input, form_type), 0);
    found_chunk data, tail;
    reader.AddMatch({"data", "deep", "data", &data.data, &data.count, 1});
    reader.AddMatch({"tail", "TEST", "tail", &tail.data, &tail.count, 1});
    EXPECT_EQ(reader.ReadMatches(), 0);
    EXPECT_TRUE(data.data.empty());
    EXPECT_EQ(tail.data, filled(2, 0xCD));
}

// A chunk whose owner reads the bytes itself may run past the file (a truncated recording, a
// stream's size 0xFFFFFFFF): its position and claimed size are still given.
TEST(RiffChunkReader, AChunkReadByItsOwnerMayRunPastTheFile) {
    for (const uint32_t claimed : {400u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(claimed);
        bytes file = form("TEST", cat(chunk("aaaa", filled(4, 1)), chunk("data", filled(400, 2))));
        file.resize(file.size() - 300);
        // Overwrites the size field of "data", low byte first. The chunk starts at 24, its size is
        // at 28 and its data at 32.
        for (int i = 0; i < 4; ++i)
            file[28 + static_cast<size_t>(i)] = static_cast<uint8_t>(claimed >> (8 * i));
        RiffMemoryInput input(file);
        CRiffFile reader;
        uint32_t form_type = 0;
        ASSERT_EQ(reader.OpenCFile(input, form_type), 0);
        found_chunk d;
        // The null destination makes the difference from the truncated "smpl" above: nothing is to
        // be copied, so the claimed size is passed on as it stands.
        reader.AddMatch({"d", "TEST", "data", nullptr, &d.count, 1, &d.offset});
        reader.ReadMatches();
        EXPECT_EQ(d.count, claimed);
        EXPECT_EQ(d.offset, 32);
    }
}

TEST(RiffChunkReader, FifosAndFoldersAreNeverOpened) {
    const std::string folder = ::testing::TempDir() + "riff_reader_fifo";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Opening the FIFO in the ordinary way would hang the test instead of failing it, as no writer
    // ever comes.
    for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RiffDiskInput::open(path), nullptr);
        CRiffFile reader;
        uint32_t form_type = 0;
        EXPECT_EQ(reader.OpenFile(path, form_type), 1);
    }
    std::filesystem::remove_all(folder);
}

TEST(RiffChunkReader, ReadsAFileOnDiskByName) {
    const bytes file = sample_file();
    const std::string path = ::testing::TempDir() + "riff_reader_test.bin";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);

    CRiffFile reader;
    uint32_t form_type = 0;
    ASSERT_EQ(reader.OpenFile(path, form_type), 0);
    EXPECT_EQ(form_type, riff_code("TEST"));
    found_chunk x;
    reader.AddMatch({"x", "lst1", "xtra", &x.data, &x.count, 1, &x.offset});
    EXPECT_EQ(reader.ReadMatches(), 0);
    EXPECT_EQ(x.data, filled(5, 0x33));
    // 12 + 12 + 12 + 18 + 8 = 62, the same offset as when reading from memory.
    EXPECT_EQ(x.offset, 62);
    std::remove(path.c_str());

    CRiffFile missing;
    // The file was just removed, so the same path now fails to open, and form_type falls from
    // "TEST" to 0.
    EXPECT_EQ(missing.OpenFile(path, form_type), 1);
    EXPECT_EQ(form_type, 0u);
}

}  // namespace
