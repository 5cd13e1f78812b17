// Stored file names found on a case-sensitive file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/case_insensitive_path.h"

namespace {

namespace fs = std::filesystem;

// Builds a small real folder tree before each test and deletes it afterwards. The two files in
// "metal" differ only in case, so the fixture needs a temporary folder on a case-sensitive file
// system.
class CaseInsensitivePath : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process and test: ctest runs the tests of this program side by side.
        root_ = fs::temp_directory_path() /
                ("vl_case_path_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a folder left by an interrupted run is cleared first.
        fs::remove_all(root_);
        fs::create_directories(root_ / "Default");
        fs::create_directories(root_ / "metal");
        std::ofstream(root_ / "Default" / "Knob_Med.bmp") << "k";
        std::ofstream(root_ / "metal" / "knob.bmp") << "m";
        std::ofstream(root_ / "metal" / "KNOB.bmp") << "M";
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(CaseInsensitivePath, StoredNamesFindTheFileWhateverTheirCaseAndSeparators) {
    const std::string base = root_.string();
    // The expected path goes through lexically_normal() because the result is compared as text,
    // where a doubled separator would count as a difference.
    const std::string knob_med = (root_ / "Default" / "Knob_Med.bmp").lexically_normal().string();
    for (const char* stored : {"default\\knob_med.bmp", "Default/Knob_Med.bmp",
                               "DEFAULT\\\\KNOB_MED.BMP", "default/knob_med.bmp"})
        EXPECT_EQ(vl::find_file_ignoring_case(stored, base), knob_med) << stored;
}

// In byte order 'K' (0x4B) comes before 'k' (0x6B), so "Knob.bmp", which matches neither file
// exactly, gives KNOB.bmp.
TEST_F(CaseInsensitivePath, AnExactMatchWinsOverOthersThatDifferOnlyInCase) {
    const std::string base = root_.string();
    EXPECT_EQ(vl::find_file_ignoring_case("metal\\KNOB.bmp", base),
              (root_ / "metal" / "KNOB.bmp").lexically_normal().string());
    EXPECT_EQ(vl::find_file_ignoring_case("metal\\knob.bmp", base),
              (root_ / "metal" / "knob.bmp").lexically_normal().string());
    // Neither matches exactly: the first in name order.
    EXPECT_EQ(vl::find_file_ignoring_case("metal\\Knob.bmp", base),
              (root_ / "metal" / "KNOB.bmp").lexically_normal().string());
}

TEST_F(CaseInsensitivePath, MissingFilesAndFoldersGiveNothing) {
    const std::string base = root_.string();
    EXPECT_FALSE(vl::find_file_ignoring_case("default\\knob_sm.bmp", base));
    EXPECT_FALSE(vl::find_file_ignoring_case("default", base));  // a folder, not a file
    EXPECT_FALSE(vl::find_file_ignoring_case("", base));
    EXPECT_FALSE(vl::find_file_ignoring_case("nowhere\\knob.bmp", base));
    // Without a base the stored name must be a full path. Only the part below root_ differs in
    // case here.
    EXPECT_TRUE(vl::find_file_ignoring_case(root_.string() + "/DEFAULT/knob_med.bmp"));
}

}  // namespace
