// Opening only regular files, without waiting on a FIFO; writing through a temporary file that
// replaces its target only on commit; where recordings may be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_bytes.h"
#include "platform/recording_path.h"
#include "platform/regular_file.h"
#include "platform/replacing_file.h"

namespace {

// Gives each test an empty folder of its own and helpers that take names relative to it. The two
// aliases below only give the tests separate suite names.
class scratch : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the path, which works because they run one after another and SetUp empties it.
        folder_ = ::testing::TempDir() + "regular_file_test_" + std::to_string(getpid());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no specified order, so they are sorted to make
        // lists comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder_;
};

using RegularFile = scratch;
using ReplacingFile = scratch;

TEST_F(RegularFile, OpensARegularFileInBlockingMode) {
    write("a.bin", "bytes");
    std::string why;
    const int fd = vl::open_regular_file(file("a.bin"), &why);
    ASSERT_GE(fd, 0) << why;
    // The zero fill ends the text: 5 bytes are read into 8, leaving three zeros for the
    // std::string made from the buffer.
    char buffer[8] = {};
    EXPECT_EQ(::read(fd, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer), "bytes");
    // A caller expects ordinary blocking reads, so the descriptor must come back without
    // O_NONBLOCK, whatever was used to open it.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

// A FIFO without a writer would block an ordinary open for ever; a device reads without end.
TEST_F(RegularFile, RefusesFifosDevicesAndFoldersNamingThem) {
    ASSERT_EQ(mkfifo(file("pipe").c_str(), 0644), 0);
    std::filesystem::create_directory(file("folder"));
    // The same four paths go through each way of opening, so the descriptor, stream and whole-file
    // functions must agree on refusing them.
    for (const std::string& path :
         {file("pipe"), file("folder"), std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        std::string why;
        EXPECT_EQ(vl::open_regular_file(path, &why), -1);
        EXPECT_EQ(why, "not a regular file (a folder, device or FIFO): " + path);
        EXPECT_EQ(vl::open_regular_file_stream(path), nullptr);
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(vl::read_file_bytes(path, 1 << 20, bytes, why));
        EXPECT_EQ(why, "not a regular file (a folder, device or FIFO): " + path);
        EXPECT_FALSE(vl::is_regular_file_or_absent(path, &why));
    }
    std::string why;
    // A missing file cannot be opened for reading, but it is acceptable as a target to write, so
    // is_regular_file_or_absent gives true for it.
    EXPECT_EQ(vl::open_regular_file(file("missing"), &why), -1);
    EXPECT_EQ(why, "cannot open " + file("missing"));
    EXPECT_TRUE(vl::is_regular_file_or_absent(file("missing")));
}

TEST_F(ReplacingFile, TheTargetChangesOnlyAtCommit) {
    write("take.wav", "old take");
    vl::replacing_file take;
    ASSERT_TRUE(take.open(file("take.wav")));
    std::fputs("new take", take.stream());
    // Without the flush the new text could still sit in the stream's buffer, and an unchanged
    // target would prove nothing.
    std::fflush(take.stream());
    EXPECT_EQ(read("take.wav"), "old take");
    // The target and the temporary file, which lies in the same folder.
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_TRUE(take.commit());
    EXPECT_EQ(read("take.wav"), "new take");
    EXPECT_EQ(entries(), std::vector<std::string>{"take.wav"});
}

TEST_F(ReplacingFile, AnAbandonedTakeLeavesNothingBehind) {
    write("take.wav", "old take");
    {
        // The inner block makes the destructor run before the checks below it.
        vl::replacing_file take;
        ASSERT_TRUE(take.open(file("take.wav")));
        std::fputs("half a take", take.stream());
    }  // dropped without a commit
    EXPECT_EQ(read("take.wav"), "old take");
    EXPECT_EQ(entries(), std::vector<std::string>{"take.wav"});
}

TEST_F(ReplacingFile, MakesTheFolderAndRefusesTargetsThatAreNoFiles) {
    vl::replacing_file take;
    // By default a missing folder makes open fail, and nothing may be created on the way, not even
    // "new". Only make_when_missing creates the whole chain of folders.
    EXPECT_FALSE(take.open(file("new/folder/take.mid")));
    EXPECT_FALSE(std::filesystem::exists(file("new")));
    ASSERT_TRUE(take.open(file("new/folder/take.mid"), nullptr,
                          vl::replacing_file::folder::make_when_missing));
    EXPECT_TRUE(take.commit());
    EXPECT_TRUE(std::filesystem::is_regular_file(file("new/folder/take.mid")));

    ASSERT_EQ(mkfifo(file("pipe.mid").c_str(), 0644), 0);
    std::filesystem::create_directory(file("folder.mid"));
    // The same object is opened again after a failed open and after a commit, so neither may leave
    // it unusable.
    for (const std::string name : {"pipe.mid", "folder.mid"}) {
        std::string why;
        EXPECT_FALSE(take.open(file(name), &why)) << name;
        EXPECT_EQ(why, "not a regular file (a folder, device or FIFO): " + file(name));
    }
}

TEST(RecordingPath, NamesStayInsideTheDataFolderWithTheExtension) {
    struct name_case {
        const char* name;
        const char* path;  // none: refused
    };
    // The extension is added unless the name already ends in it, ignoring case: "take.WAV" stays,
    // while "take.mid" becomes "take.mid.wav". A dot in a folder name does not count, as
    // "a.b/take" shows. Backslashes act as separators, so "\\take" is refused like "/etc/take".
    // Empty, "." and ".." parts are refused even where the path would end up inside the folder, as
    // with "sub/../take".
    const name_case cases[] = {
        {"take", "/data/Synth/take.wav"},
        {"take.WAV", "/data/Synth/take.WAV"},
        {"take.mid", "/data/Synth/take.mid.wav"},
        {"sub\\take", "/data/Synth/sub/take.wav"},
        {"a.b/take", "/data/Synth/a.b/take.wav"},
        {"", nullptr},
        {"..", nullptr},
        {"../take", nullptr},
        {"sub/../take", nullptr},
        {"sub//take", nullptr},
        {"./take", nullptr},
        {"/etc/take", nullptr},
        {"\\take", nullptr},
        {"C:\\take", nullptr},
        {"line\nbreak", nullptr},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        std::string why;
        const bool taken = vl::recording_path("/data/Synth/", c.name, "wav", path, why);
        EXPECT_EQ(taken, c.path != nullptr);
        if (c.path != nullptr) {
            EXPECT_EQ(path, c.path);
        } else {
            // The message quotes the name as it was given, before separators are changed or an
            // extension is added.
            EXPECT_EQ(why, "File name refused: \"" + std::string(c.name) +
                               "\" must be a relative name without \"..\" inside the data "
                               "folder /data/Synth/");
        }
    }
    std::string path;
    std::string why;
    // An empty data folder is refused with its own message even for a good name, since the result
    // would otherwise depend on the working directory.
    EXPECT_FALSE(vl::recording_path("", "take", "wav", path, why));
    EXPECT_EQ(why, "File name refused (no data folder to write it in): take");
}

}  // namespace
