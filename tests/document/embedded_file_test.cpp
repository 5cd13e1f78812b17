// Files carried inside a project: embedding from disk (with the marker word of our own module
// libraries), the archive record with its size checks, and writing a file back into a folder:
// only under its bare file name, only when the disk copy is missing or older, and through a
// temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/imbedded_file.h"
#include "module_test_support.h"
#include "platform/archive.h"

namespace {

namespace fs = std::filesystem;
using module_test::QuietMessages;
using FileTime = imbedded_file::FileTime;

// The process id keeps test processes running at the same time apart, and the counter keeps
// several folders within one process apart.
class TempFolder {
public:
    TempFolder() {
        path_ = (fs::temp_directory_path() / ("velostrum-embedded-" + std::to_string(getpid()) +
                                              "-" + std::to_string(counter_++)))
                    .string();
        // Clears what an earlier process with the same id may have left, since create_directories
        // accepts a folder that already exists.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code error;
        // The overload with an error code is used so that a failed clean-up cannot throw out of
        // the destructor.
        fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Sorted because directory iteration has no defined order. Leftover temporary files would show
    // up here as well.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static inline int counter_ = 0;
    std::string path_;
};

// Opening an ofstream this way empties an existing file first, so the file ends up with exactly
// these bytes.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty content
// also proves that the file exists.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

const vl::ArchiveClassRegistry& classes() {
    return module_test::test_classes();
}

// ---- Embedding ------------------------------------------------------------------------------

struct MarkerCase {
    const char* name;
    // What is written to disk, followed by what the object must hold after reading it.
    std::vector<uint8_t> content;
    std::vector<uint8_t> embedded;
};

// In first.vlp the bytes 4C 50 4C 56 form the first word and just the lowest byte changes, to 7B.
// In other.vlp the second word starts at offset 1 and all four bytes change. twice.vlp keeps its
// second marker, short.vlp has too few bytes for a word, and library.dll shows that the file
// extension decides, whatever its case.
TEST(EmbeddedFile, EmbeddingPatchesTheFirstMarkerOfModuleLibrariesOnly) {
    // 0x564C504C and 0x4C504C56 become 0x564C507B, little-endian, at any offset.
    const std::vector<MarkerCase> cases = {
        {"plain.vlp", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {"first.vlp", {0x4C, 0x50, 0x4C, 0x56, 9}, {0x7B, 0x50, 0x4C, 0x56, 9}},
        {"other.vlp", {9, 0x56, 0x4C, 0x50, 0x4C}, {9, 0x7B, 0x50, 0x4C, 0x56}},
        {"twice.vlp",
         {0x4C, 0x50, 0x4C, 0x56, 0x4C, 0x50, 0x4C, 0x56},
         {0x7B, 0x50, 0x4C, 0x56, 0x4C, 0x50, 0x4C, 0x56}},
        {"UPPER.VLP", {7, 7, 0x4C, 0x50, 0x4C, 0x56}, {7, 7, 0x7B, 0x50, 0x4C, 0x56}},
        {"short.vlp", {0x4C, 0x50, 0x4C}, {0x4C, 0x50, 0x4C}},
        {"library.dll", {0x4C, 0x50, 0x4C, 0x56}, {0x4C, 0x50, 0x4C, 0x56}},
    };
    TempFolder folder;
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(folder / c.name, c.content);
        const imbedded_file file(folder / c.name);
        EXPECT_EQ(file.Path(), folder / c.name);
        // The size stays that of the file on disk, because a marker is replaced by a word of equal
        // length.
        EXPECT_EQ(file.Size(), static_cast<int32_t>(c.embedded.size()));
        EXPECT_EQ(std::vector<uint8_t>(file.Bytes().begin(), file.Bytes().end()), c.embedded);
    }
}

// The object keeps the path it was given although nothing could be read, so Size() is what tells a
// failed embedding.
TEST(EmbeddedFile, AFileThatCannotBeOpenedLeavesAnEmptyObjectAndAMessage) {
    QuietMessages quiet;
    const imbedded_file file("/no/such/file.dll");
    EXPECT_EQ(file.Path(), "/no/such/file.dll");
    EXPECT_EQ(file.Size(), 0);
    EXPECT_EQ(quiet.messages(),
              (std::vector<std::string>{"Can't find/open imbeded file: /no/such/file.dll"}));
    // The extra parentheses make this an object; without them the line would declare a function.
    const imbedded_file unnamed((std::string_view()));
    EXPECT_EQ(unnamed.Size(), 0);
    // Still the one message from before: an empty path is not reported.
    EXPECT_EQ(quiet.messages().size(), 1u);
}

// Embedding a FIFO would wait for a writer for ever; a folder or a device is no file to carry.
TEST(EmbeddedFile, FifosFoldersAndDevicesAreRefusedByName) {
    QuietMessages quiet;
    TempFolder folder;
    // No process has the other end of this pipe open, so a plain blocking open for reading would
    // hang the test here.
    ASSERT_EQ(mkfifo((folder / "pipe.dll").c_str(), 0644), 0);
    fs::create_directory(folder / "folder.dll");
    std::vector<std::string> expected;
    for (const std::string& path :
         {folder / "pipe.dll", folder / "folder.dll", std::string("/dev/zero")}) {
        const imbedded_file file(path);
        EXPECT_EQ(file.Size(), 0) << path;
        // Each refused path adds one message, so the comparison after the loop checks their number
        // and order too.
        expected.push_back("Can't find/open imbeded file: " + path);
    }
    EXPECT_EQ(quiet.messages(), expected);
}

// ---- Archive record -------------------------------------------------------------------------

TEST(EmbeddedFile, RecordBytesAndRoundTrip) {
    // This constructor takes the content directly, so no file named a.wav is needed.
    const imbedded_file file("a.wav", {0xAA, 0xBB, 0xCC});
    vl::Archive out = vl::Archive::writing();
    out.write_object(&file);
    const std::vector<uint8_t> bytes = out.take_bytes();
    // The last two bytes are the length of the class name as a little-endian 16-bit word:
    // "imbedded_file" has 13 characters.
    std::vector<uint8_t> expected = {0xFF, 0xFF, 0x01, 0x00, 13, 0};
    for (char c : std::string("imbedded_file"))
        expected.push_back(static_cast<uint8_t>(c));
    // A length byte of 5 for "a.wav", the path, the content size 3 as a little-endian 32-bit word,
    // then the three content bytes.
    const std::vector<uint8_t> record = {5, 'a', '.', 'w', 'a', 'v', 3, 0, 0, 0, 0xAA, 0xBB, 0xCC};
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(bytes, expected);

    vl::Archive in = vl::Archive::reading(bytes, classes());
    std::unique_ptr<imbedded_file> read = in.read_owned<imbedded_file>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Path(), "a.wav");
    EXPECT_EQ(std::vector<uint8_t>(read->Bytes().begin(), read->Bytes().end()),
              (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
    // Shows that reading consumed exactly what was written; a leftover byte would shift whatever
    // follows in a larger archive.
    EXPECT_TRUE(in.at_end());
}

TEST(EmbeddedFile, AnEmptyFileWritesItsPathAndSizeZero) {
    const imbedded_file file("x", {});
    vl::Archive out = vl::Archive::writing();
    // Calling Serialize directly writes the fields without the class header that write_object puts
    // in front, so the record is six bytes: length 1, 'x' and a four-byte zero.
    imbedded_file(file.Path(), {}).Serialize(out);
    EXPECT_EQ(std::vector<uint8_t>(out.bytes().begin(), out.bytes().end()),
              (std::vector<uint8_t>{1, 'x', 0, 0, 0, 0}));
    const std::vector<uint8_t> bytes = out.take_bytes();
    vl::Archive in = vl::Archive::reading(bytes, classes());
    imbedded_file read;
    // Has to mirror the direct write above: no class header was written, so none may be expected
    // when reading.
    read.Serialize(in);
    EXPECT_EQ(read.Path(), "x");
    EXPECT_EQ(read.Size(), 0);
    EXPECT_TRUE(in.at_end());
}

TEST(EmbeddedFile, SizesFromTheFileAreCheckedBeforeAnythingIsAllocated) {
    struct Case {
        std::vector<uint8_t> record;
        vl::ArchiveErrorKind kind;
    };
    // A negative size is malformed, while a size that could be valid but has too few bytes behind
    // it is truncated. The third record announces 4 bytes and holds 3; the last one ends after two
    // of the four size bytes.
    const Case cases[] = {
        {{1, 'x', 0xFF, 0xFF, 0xFF, 0xFF}, vl::ArchiveErrorKind::malformed},  // -1
        {{1, 'x', 0xFF, 0xFF, 0xFF, 0x7F}, vl::ArchiveErrorKind::truncated},  // 2 GiB
        {{1, 'x', 4, 0, 0, 0, 1, 2, 3}, vl::ArchiveErrorKind::truncated},     // one short
        {{1, 'x', 1, 0}, vl::ArchiveErrorKind::truncated},                    // no whole size
    };
    for (const Case& c : cases) {
        vl::Archive in = vl::Archive::reading(c.record, classes());
        imbedded_file read;
        try {
            read.Serialize(in);
            // Reached when no exception came; without it a record accepted by mistake would pass
            // the test.
            ADD_FAILURE() << "read a damaged record";
        } catch (const vl::ArchiveError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
    }
}

// ---- Writing back ---------------------------------------------------------------------------

TEST(EmbeddedFile, NamesAreConfinedToTheFolderOrRefused) {
    struct Case {
        const char* stored_path;
        const char* written_as;  // "" when nothing may be written
    };
    // Both kinds of slash count as separators on any platform, and the part after the last one is
    // the name. Refused are a last part that is empty, "." or "..", and names with a colon or a
    // control character; "C:Drive.dll" has no slash to cut at, so its colon remains.
    const Case cases[] = {
        {"Reverb.dll", "Reverb.dll"},
        {"C:\\Plugins\\Reverb.dll", "Reverb.dll"},
        {"..\\..\\Escape.dll", "Escape.dll"},
        {"../../Escape2.dll", "Escape2.dll"},
        {"/etc/Absolute.so", "Absolute.so"},
        {"mixed\\dir/Mixed.vlp", "Mixed.vlp"},
        {"..", ""},
        {"dir/..", ""},
        {"dir\\.", ""},
        {"dir/", ""},
        {"", ""},
        {"C:Drive.dll", ""},
        {"bad\x01name.dll", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored_path);
        // A new folder for each case, so that entries() lists just what this case wrote.
        TempFolder folder;
        // The parent is where a name with a single ".." left in it would end up.
        const fs::path outside = fs::path(folder.path()).parent_path();
        const imbedded_file file(c.stored_path, bytes_of("content"));
        // No file can be older than the earliest time, so what gets written here is written
        // because it is missing.
        const std::string written = file.extract(folder.path(), FileTime::min());
        if (c.written_as[0] == '\0') {
            EXPECT_EQ(written, "");
            EXPECT_TRUE(folder.entries().empty());
        } else {
            EXPECT_EQ(written, folder / c.written_as);
            EXPECT_EQ(folder.entries(), std::vector<std::string>{c.written_as});
            EXPECT_EQ(read_file(written), "content");
            EXPECT_FALSE(fs::exists(outside / c.written_as));
        }
    }
}

TEST(EmbeddedFile, WrittenWhenMissingOrOlderKeptWhenCurrent) {
    TempFolder folder;
    const std::string target = folder / "Lib.so";
    const imbedded_file file("Lib.so", bytes_of("new"));

    // Missing: written, even against the earliest reference time.
    EXPECT_EQ(file.extract(folder.path(), FileTime::min()), target);
    EXPECT_EQ(read_file(target), "new");

    // Taken from the file and not from the clock, so that the equal-times case below is exact even
    // if the file system rounds its times.
    const FileTime disk_time = fs::last_write_time(target);
    const auto second = std::chrono::seconds(1);

    // Current (equal times) and newer copies stay as they are.
    write_bytes(target, bytes_of("user copy"));
    // Writing the user's copy gave it a new time; setting the old one back makes it exactly as old
    // as the reference.
    fs::last_write_time(target, disk_time);
    // The path is returned for a kept copy as well, so the result says where the file is, not
    // whether it was written.
    EXPECT_EQ(file.extract(folder.path(), disk_time), target);
    EXPECT_EQ(read_file(target), "user copy");
    // A reference one second earlier makes the copy on disk the newer one.
    EXPECT_EQ(file.extract(folder.path(), disk_time - second), target);
    EXPECT_EQ(read_file(target), "user copy");

    // Older than the reference: replaced.
    EXPECT_EQ(file.extract(folder.path(), disk_time + second), target);
    EXPECT_EQ(read_file(target), "new");
    // No temporary file is left beside it.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Lib.so"});
}

// With the latest possible reference time an existing entry counts as outdated, so the refusal
// must come from what the entry is, not from its age.
TEST(EmbeddedFile, AFolderOrALinkOfThatNameIsNeverWrittenThrough) {
    TempFolder folder;
    fs::create_directories(folder / "Taken.dll");
    const imbedded_file file("Taken.dll", bytes_of("x"));
    EXPECT_EQ(file.extract(folder.path(), FileTime::max()), "");
    EXPECT_TRUE(fs::is_directory(folder / "Taken.dll"));

    TempFolder elsewhere;
    write_bytes(elsewhere / "victim", bytes_of("keep"));
    // The link leads out of the folder, so writing through it would change a file elsewhere.
    fs::create_symlink(elsewhere / "victim", folder / "Link.dll");
    const imbedded_file linked("Link.dll", bytes_of("overwrite"));
    EXPECT_EQ(linked.extract(folder.path(), FileTime::max()), "");
    // An empty answer alone would not prove this: the link's target must still hold its old
    // content.
    EXPECT_EQ(read_file(elsewhere / "victim"), "keep");
}

// The failure arrives as an empty path and not as an exception, which would fail this test.
TEST(EmbeddedFile, AFolderThatCannotBeWrittenAnswersEmpty) {
    const imbedded_file file("Lib.dll", bytes_of("x"));
    EXPECT_EQ(file.extract("/no/such/folder", FileTime::min()), "");
}

}  // namespace
