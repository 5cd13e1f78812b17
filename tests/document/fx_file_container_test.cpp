// Program (fxp) and bank (fxb) files of the project's programs: the bytes written, reading them
// back, and the files that are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/cug_with_patches.h"
#include "document/program_file_dialog.h"
#include "project_fixture.h"

namespace project_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the highest byte first whatever the machine's byte order: 0x41424344 becomes 41 42 43 44,
// which reads "ABCD" in the file.
void put_be(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}
void put_chars(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}
// Reverses put_be. The offset is not checked, so at least four bytes must follow it. The bytes are
// widened to unsigned before the shift, because moving a high byte up by 24 could overflow an int.
uint32_t be_at(const Bytes& bytes, size_t offset) {
    return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) |
           (uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
}

// A missing file reads as no bytes at all, the same as an empty one.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Replaces earlier content, so a test can write one broken file after another to the same path.
void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A module with programs of another fx id, whose chunk is a fixed text.
class OtherFxModule : public CUG_with_patches {
public:
    static constexpr int32_t kId = 0x41424344;  // "ABCD"
    int32_t FxId() const override { return kId; }
    int32_t FxVersion() const override { return 3; }
    // Ignores the program flag, so program and bank files of this module carry the same chunk
    // text.
    int32_t GetChunk(void** data, bool) override {
        return KeepChunk(Bytes(chunk.begin(), chunk.end()), data);
    }
    int32_t SetChunk(const void* data, int32_t size, bool is_program) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The string is built from pointer and size, so zero bytes in a chunk would be kept. The
        // suffix records which kind of load delivered it.
        taken.push_back(std::string(bytes, bytes + size) + (is_program ? " (program)" : " (bank)"));
        events.push_back("chunk");
        return 1;
    }
    // Just records the name and leaves program_name alone, so a load does not change what this
    // module writes the next time.
    void SetProgramName(std::string_view name) override {
        events.push_back("name " + std::string(name));
    }
    std::string GetProgramName() override { return program_name; }
    void AfterProgramLoad() override { ++after_loads; }

    std::string chunk = "other chunk";
    std::string program_name = "Other";
    std::vector<std::string> taken;
    // Names and chunks share this log so that a test can check which of them came first.
    std::vector<std::string> events;
    int after_loads = 0;
};

// Gives the same preset answer to each question and notes what was asked. An answer left empty
// stands for a cancelled dialog.
class ChosenFile : public ProgramFileDialog {
public:
    std::string ChooseFile(std::string_view extension, bool for_reading) override {
        asked.push_back(std::string(extension) + (for_reading ? " read" : " write"));
        return answer;
    }
    std::string answer;
    std::vector<std::string> asked;
};

class FxFiles : public ProjectFixture {
protected:
    // Gives program 0 of the one control the text "440", which the tests change and then expect
    // back after a load.
    FxFiles() {
        control_ = Add<TestControl>(root(), "Slider", "Cutoff");
        control_->SetId(1);
        control_->SetProgramText(0, "440");
        // Test name and process id together keep tests that run in parallel out of each other's
        // files. The path ends in a slash, so file names are simply appended.
        folder_ = ::testing::TempDir() + "fx_files_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                  std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder_);
    }
    ~FxFiles() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // The bytes are copied out at once, so a comparison does not depend on how long the module's
    // own buffer stays valid.
    Bytes Chunk(bool is_program) {
        void* data = nullptr;
        const int32_t size = root().GetChunk(&data, is_program);
        return Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }

    TestControl* control_;
    std::string folder_;
};

TEST_F(FxFiles, ProgramFileBytesAreTheHandMadeOnes) {
    root().SetProgramNameAt(0, "A name of twenty-five ch");  // 24 characters, cut to 20
    // Must be taken after the renaming, because the chunk contains the program name and would
    // otherwise differ from the one in the file.
    const Bytes chunk = Chunk(true);
    Bytes expected;
    put_chars(expected, "CcnK");
    put_be(expected, 0);  // byte size
    put_chars(expected, "FPCh");
    put_be(expected, 1);  // format version
    put_chars(expected, "VLmx");
    put_be(expected, 0);  // fx version
    put_be(expected, 1);  // programs
    put_chars(expected, "A name of twenty-fiv");
    // Fills the name field to 28 bytes: 20 characters and 8 zeros.
    expected.insert(expected.end(), 8, 0);
    put_be(expected, static_cast<uint32_t>(chunk.size()));
    expected.insert(expected.end(), chunk.begin(), chunk.end());
    const Bytes written = root().EncodeFxFile(true);
    EXPECT_EQ(written, expected);
    // Seven 4-byte fields and the 28-byte name come first, so the chunk size is at offset 56 and
    // the chunk itself starts at 60.
    EXPECT_EQ(be_at(written, 56), chunk.size());
}

TEST_F(FxFiles, BankFileBytesAreTheHandMadeOnes) {
    const Bytes chunk = Chunk(false);
    const Bytes written = root().EncodeFxFile(false);
    // Seven 4-byte fields are 28 bytes, 128 reserved bytes bring it to 156, and the chunk size
    // ends the header at 160.
    ASSERT_EQ(written.size(), 160 + chunk.size());
    Bytes head;
    put_chars(head, "CcnK");
    put_be(head, 0);
    put_chars(head, "FBCh");
    put_be(head, 1);
    put_chars(head, "VLmx");
    put_be(head, 0);
    put_be(head, 128);
    head.insert(head.end(), 128, 0);
    put_be(head, static_cast<uint32_t>(chunk.size()));
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 160), head);
    EXPECT_EQ(Bytes(written.begin() + 160, written.end()), chunk);
}

TEST_F(FxFiles, ProgramAndBankFilesRoundTripThroughTheDisk) {
    root().SetProgramNameAt(0, "Twenty-five characters!!");
    const std::string program_path = folder_ + "one.fxp";
    const std::string bank_path = folder_ + "all.fxb";
    // Set before both files are saved, but for program 3: the bank file has to bring it back and
    // the program file must not.
    control_->SetProgramText(3, "bank value");
    ASSERT_TRUE(root().SaveProgramFile(true, program_path));
    ASSERT_TRUE(root().SaveProgramFile(false, bank_path));
    EXPECT_EQ(read_file(program_path), root().EncodeFxFile(true));
    EXPECT_EQ(read_file(bank_path), root().EncodeFxFile(false));

    control_->SetProgramText(0, "changed");
    control_->SetProgramText(3, "changed");
    root().SetProgramNameAt(0, "changed");
    ASSERT_TRUE(root().LoadProgramFile(true, program_path));
    EXPECT_EQ(control_->Value(0), "440");
    // The chunk carries the whole name, after the file's 20 characters renamed the program.
    EXPECT_EQ(root().ProgramName(0), "Twenty-five characters!!");
    // Loading the program file restored program 0 alone, so program 3 keeps its changed text until
    // the bank is loaded.
    EXPECT_EQ(control_->Value(3), "changed");
    ASSERT_TRUE(root().LoadProgramFile(false, bank_path));
    EXPECT_EQ(control_->Value(3), "bank value");
    EXPECT_TRUE(messages_.all().empty());
}

// The 24-character name comes back as "Twenty-five characte", which is 20. It is set before the
// chunk arrives, so a name inside the chunk can still replace the shortened one.
TEST_F(FxFiles, AProgramFileKeepsTwentyCharactersOfTheNameAndRenamesBeforeTheChunk) {
    OtherFxModule other;
    other.program_name = "Twenty-five characters!!";
    const std::string path = folder_ + "named.fxp";
    ASSERT_TRUE(other.SaveProgramFile(true, path));
    ASSERT_TRUE(other.LoadProgramFile(true, path));
    EXPECT_EQ(other.events, (std::vector<std::string>{"name Twenty-five characte", "chunk"}));
    EXPECT_EQ(other.taken, std::vector<std::string>{"other chunk (program)"});
}

TEST_F(FxFiles, ABankFilesCountAndReservedBytesAreIgnored) {
    Bytes bank = root().EncodeFxFile(false);
    // Offsets 24 to 27 are the program count and 28 to 155 the reserved bytes. The chunk size at
    // 156 must stay intact, as loading depends on it.
    for (size_t i = 24; i < 156; ++i)
        bank[i] = 0x5A;
    const std::string path = folder_ + "odd.fxb";
    write_file(path, bank);
    control_->SetProgramText(0, "changed");
    ASSERT_TRUE(root().LoadProgramFile(false, path));
    EXPECT_EQ(control_->Value(0), "440");
}

TEST_F(FxFiles, FxIdsDecideWhichFilesAModuleTakes) {
    OtherFxModule other;
    const std::string other_path = folder_ + "other.fxp";
    const std::string ours_path = folder_ + "ours.fxp";
    ASSERT_TRUE(other.SaveProgramFile(true, other_path));
    ASSERT_TRUE(root().SaveProgramFile(true, ours_path));
    // The id is stored at offset 16 and the module's version at 20.
    EXPECT_EQ(be_at(read_file(other_path), 16), static_cast<uint32_t>(OtherFxModule::kId));
    EXPECT_EQ(be_at(read_file(other_path), 20), 3u);

    // The container's own id is VLmx: it takes a file of any id (this one's chunk is no program
    // chunk of ours, so it is refused for its content, not for its id).
    messages_.clear();
    EXPECT_FALSE(root().LoadProgramFile(true, other_path));
    EXPECT_EQ(messages_.all(), std::vector<std::string>{"This file not compatible\n"});

    // A file of the id VLmx goes into a module of any id.
    ASSERT_TRUE(other.LoadProgramFile(true, ours_path));
    ASSERT_EQ(other.taken.size(), 1u);
    // Saving left no entries in this log; both come from the one load. "Patch 1" is the name that
    // program 0 of the container had when the file was saved.
    EXPECT_EQ(other.events, (std::vector<std::string>{"name Patch 1", "chunk"}));

    // A file of a third id does not.
    Bytes foreign = read_file(other_path);
    // Turns the id "ABCD" into "ZBCD", which is neither the module's own id nor VLmx.
    foreign[16] = 'Z';
    const std::string foreign_path = folder_ + "foreign.fxp";
    write_file(foreign_path, foreign);
    messages_.clear();
    EXPECT_FALSE(other.LoadProgramFile(true, foreign_path));
    EXPECT_EQ(messages_.all(), std::vector<std::string>{"This file not compatible\n"});
    EXPECT_EQ(other.taken.size(), 1u);
    // One accepted and one refused load: the hook runs after either.
    EXPECT_EQ(other.after_loads, 2);
}

TEST_F(FxFiles, RefusedFilesChangeNothing) {
    root().SetProgramNameAt(0, "Keep");
    // The files are made while the program is called "Keep" and the control holds "440". Both are
    // changed before the loop, so anything taken from a refused file would show.
    const Bytes program = root().EncodeFxFile(true);
    const Bytes bank = root().EncodeFxFile(false);
    struct Case {
        const char* what;
        Bytes bytes;
        bool is_program;
    };
    std::vector<Case> cases;
    cases.push_back({"a bank read as a program", bank, true});
    cases.push_back({"a program read as a bank", program, false});
    Bytes cut = program;
    // The size field still counts the removed byte, so the header now promises one byte more than
    // the file has.
    cut.pop_back();
    cases.push_back({"chunk size beyond the end of the file", cut, true});
    Bytes no_magic = program;
    no_magic[0] = 'X';
    cases.push_back({"no CcnK", no_magic, true});
    Bytes garbled = program;
    // Flipping all bits of the first chunk byte is certain to change it. The header stays valid
    // here and carries the name "Keep", so this case also catches a renaming that outlives the
    // refusal of the chunk.
    garbled[60] ^= 0xFF;  // the chunk's magic
    cases.push_back({"a chunk that is no program chunk", garbled, true});
    // 40 bytes end inside the name field, before the chunk size at offset 56 can be read.
    cases.push_back({"a header cut off", Bytes(program.begin(), program.begin() + 40), true});
    cases.push_back({"an empty file", Bytes{}, true});

    control_->SetProgramText(0, "current");
    root().SetProgramNameAt(0, "Current");
    for (const Case& c : cases) {
        const std::string path = folder_ + "bad.fx";
        write_file(path, c.bytes);
        messages_.clear();
        EXPECT_FALSE(root().LoadProgramFile(c.is_program, path)) << c.what;
        // One message per refused file, whatever the reason; the messages are cleared before each
        // load so that they do not add up.
        EXPECT_EQ(messages_.all(), std::vector<std::string>{"This file not compatible\n"})
            << c.what;
        EXPECT_EQ(root().ProgramName(0), "Current") << c.what;
        EXPECT_EQ(control_->Value(0), "current") << c.what;
    }
}

TEST_F(FxFiles, FilesThatCannotBeOpenedAreReportedAndAfterProgramLoadStillRuns) {
    OtherFxModule other;
    EXPECT_FALSE(other.LoadProgramFile(true, folder_ + "missing.fxp"));
    EXPECT_EQ(messages_.all(), std::vector<std::string>{"Couldn't open file.\n"});
    // The hook runs even though no file was opened, so it cannot be taken as a sign that new data
    // arrived.
    EXPECT_EQ(other.after_loads, 1);
    messages_.clear();
    // The missing parent folders are not created, and a failed save gives the same message as a
    // failed load.
    EXPECT_FALSE(other.SaveProgramFile(true, folder_ + "no/such/folder/x.fxp"));
    EXPECT_EQ(messages_.all(), std::vector<std::string>{"Couldn't open file.\n"});
}

// The chunk has to be fetched before the file is opened for writing, since opening it with
// truncation would already have emptied the old file.
TEST_F(FxFiles, AnEmptyChunkIsNotSavedAndLeavesAnExistingFileAsItWas) {
    OtherFxModule other;
    other.chunk.clear();
    const std::string path = folder_ + "existing.fxb";
    write_file(path, Bytes{'k', 'e', 'e', 'p'});
    EXPECT_FALSE(other.SaveProgramFile(false, path));
    EXPECT_EQ(messages_.all(), std::vector<std::string>{"Save Disabled by plugin"});
    EXPECT_EQ(read_file(path), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST_F(FxFiles, CommandsAskTheFileDialogAndACancelEndsQuietly) {
    ChosenFile dialog;
    // The installed pointer refers to a local object, so it has to be taken out again before the
    // test ends.
    ProgramFileDialog::install(&dialog);
    // The answer is still empty, which counts as a cancel: the dialog is asked, but there is
    // neither a file nor a message.
    root().OnCommand(0, CMD_SAVE_PROGRAM);  // cancelled
    dialog.answer = folder_ + "chosen";     // the extension comes from the file types
    root().OnCommand(0, CMD_SAVE_BANK);
    control_->SetProgramText(0, "changed");
    // Gets the same answer without an extension, so loading must add "fxb" just as saving did in
    // order to find the file.
    root().OnCommand(0, CMD_LOAD_BANK);
    ProgramFileDialog::install(nullptr);
    // The cancelled request is listed too. Extension and direction follow from the command alone.
    EXPECT_EQ(dialog.asked, (std::vector<std::string>{"fxp write", "fxb write", "fxb read"}));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "chosen.fxb"));
    EXPECT_EQ(control_->Value(0), "440");
    EXPECT_TRUE(messages_.all().empty());
    // Without a dialog an empty path does nothing.
    EXPECT_FALSE(root().LoadProgramFile(true, {}));
    EXPECT_TRUE(messages_.all().empty());
}

}  // namespace
}  // namespace project_test
