// The registry's file side: the file-type table and its default folders, completing file names,
// opening files from disk or from the project's embedded files, adopting a project's embedded
// files (libraries written into the data folder) and the insert menus' file list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/imbedded_file.h"
#include "document/module_registry.h"
#include "document/module_table.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the build tree, removed afterwards.
class TempFolder {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps folders
    // within one program apart. The folder lies in the system's temporary directory; remains under
    // the same name are removed first.
    TempFolder() {
        path_ = (fs::temp_directory_path() / ("velostrum-registry-" + std::to_string(getpid()) +
                                              "-" + std::to_string(counter_++)))
                    .string();
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // Uses the overload that reports through an error code, since an exception leaving a
    // destructor would end the whole test program.
    ~TempFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    static inline int counter_ = 0;
    std::string path_;
};

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read at once. The folder must exist already.
void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened gives an empty string, so comparing with the expected content also
// catches a missing file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

Module_Registry::Options options_for(const TempFolder& folder) {
    Module_Registry::Options options;
    // The folder option ends in a slash, while path() does not. With the module named Synth.so,
    // the data folder becomes "Synth/" inside the temporary folder.
    options.folder = folder.path() + "/";
    options.module_path = folder / "Synth.so";
    return options;
}

TEST(RegistryFiles, TheTenFileTypesShareTheDataFolder) {
    const Module_Registry registry(
        Module_Registry::Options{"/plugins/", "/plugins/Synth.so", {}, {}});
    // The data folder is named after the module file without its extension, next to that file.
    EXPECT_EQ(registry.DataFolder(), "/plugins/Synth/");
    const char* expected[][2] = {
        {"", "default"},          {"wav", "Wave Files"},      {"vl1", "Velostrum Files"},
        {"mid", "MIDI Files"},    {"sf2", "SoundFont Files"}, {"dll", "Plugin"},
        {"fxb", "VST Bank"},      {"fxp", "VST Inst"},        {"bmp", "Image Files"},
        {"*", "Embeddable Files"}};
    ASSERT_EQ(registry.FileTypes().size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(registry.FileTypes()[i].extension, expected[i][0]);
        EXPECT_EQ(registry.FileTypes()[i].description, expected[i][1]);
        EXPECT_EQ(registry.FileTypes()[i].default_folder, "/plugins/Synth/");
        EXPECT_EQ(registry.FileTypes()[i].last_folder, "/plugins/Synth/");
    }
}

TEST(RegistryFiles, FileTypeIgnoresCaseAndFallsBackToDefault) {
    Module_Registry registry(Module_Registry::Options{"/p/", "/p/X.so", {}, {}});
    EXPECT_EQ(registry.FileType("WAV").description, "Wave Files");
    EXPECT_EQ(registry.FileType("Sf2").description, "SoundFont Files");
    // "so" has no row of its own in the table of ten; it shares the one for "dll".
    EXPECT_EQ(registry.FileType("so").description, "Plugin");
    EXPECT_EQ(registry.FileType("txt").description, "default");
    EXPECT_EQ(registry.FileType("").description, "default");
}

TEST(RegistryFiles, DefaultPathCompletesRelativeNames) {
    Module_Registry registry(Module_Registry::Options{"/plugins/", "/plugins/Synth.so", {}, {}});
    // FileType returns a reference into the table, so this assignment changes what DefaultPath
    // uses from here on.
    registry.FileType("sf2").default_folder = "/banks/";
    EXPECT_EQ(registry.DefaultPath("piano", "sf2"), "/banks/piano.sf2");
    // An extension in the name outweighs the type passed in: "piano.sf2" goes to the SoundFont
    // folder although "wav" was asked for.
    EXPECT_EQ(registry.DefaultPath("piano.sf2", "wav"), "/banks/piano.sf2");
    EXPECT_EQ(registry.DefaultPath("song.mid", "sf2"), "/plugins/Synth/song.mid");
    // Names with a drive letter or a leading slash count as absolute and come back unchanged,
    // backslashes included.
    EXPECT_EQ(registry.DefaultPath("C:\\x\\a.wav", "wav"), "C:\\x\\a.wav");
    EXPECT_EQ(registry.DefaultPath("/samples/a.wav", "wav"), "/samples/a.wav");
    // In a relative name, backslashes become slashes.
    EXPECT_EQ(registry.DefaultPath("sub\\a.wav", "wav"), "/plugins/Synth/sub/a.wav");
    // Only a dot in the last part counts as an extension. The one in "folder.v2" does not, so
    // ".wav" is still added.
    EXPECT_EQ(registry.DefaultPath("folder.v2/take", "wav"), "/plugins/Synth/folder.v2/take.wav");
}

TEST(RegistryFiles, OpenFileReadsTheDiskFirstThenTheEmbeddedCopy) {
    TempFolder folder;
    Module_Registry registry(options_for(folder));
    // Writing a file does not create its folder, so the data folder has to be made first.
    fs::create_directories(registry.DataFolder());
    write_file(registry.DataFolder() + "b.wav", "disk");

    std::vector<std::unique_ptr<imbedded_file>> files;
    files.push_back(std::make_unique<imbedded_file>("D:\\samples\\A.WAV", bytes_of("memory A")));
    files.push_back(std::make_unique<imbedded_file>("D:\\samples\\b.wav", bytes_of("memory B")));
    registry.AdoptEmbeddedFiles(std::move(files));

    // The embedded file is found by its bare name without regard to case: "a.wav" matches
    // "D:\samples\A.WAV", and the folder it was saved from plays no part.
    std::unique_ptr<OpenedFile> a = registry.OpenFile("a.wav", "wav");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->Length(), 8u);
    std::string text(8, '\0');
    EXPECT_EQ(a->Read(text.data(), 8), 8u);
    EXPECT_EQ(text, "memory A");
    // The first read took all 8 bytes, so a further one returns 0.
    EXPECT_EQ(a->Read(text.data(), 8), 0u);
    EXPECT_TRUE(a->Seek(7));
    // 9 lies beyond the length of 8; the refused seek leaves the position at 7.
    EXPECT_FALSE(a->Seek(9));
    EXPECT_EQ(a->Position(), 7u);
    // Equal addresses show that the opened file reads the registry's bytes in place, without a
    // copy.
    EXPECT_EQ(a->MemoryBytes().data(), registry.EmbeddedFiles()[0]->Bytes().data());

    // "b" is completed to "b.wav", which exists both on disk and embedded. The disk wins, and
    // empty MemoryBytes marks a file that was not served from memory.
    std::unique_ptr<OpenedFile> b = registry.OpenFile("b", "wav");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->MemoryBytes().empty());
    std::string disk(4, '\0');
    EXPECT_EQ(b->Read(disk.data(), 4), 4u);
    EXPECT_EQ(disk, "disk");

    EXPECT_EQ(registry.OpenFile("c.wav", "wav"), nullptr);
    EXPECT_EQ(registry.OpenFile(folder.path(), "wav"), nullptr);  // a folder is no file
}

TEST(RegistryFiles, AdoptingWritesLibrariesIntoTheDataFolderAndKeepsTheRest) {
    TempFolder folder;
    write_file(folder / "Synth.so", "the plug-in");
    Module_Registry registry(options_for(folder));
    std::vector<std::unique_ptr<imbedded_file>> files;
    // The three libraries carry different path styles: a drive with backslashes, an absolute path
    // with slashes and a relative one. Each is written under its last part only.
    files.push_back(std::make_unique<imbedded_file>("C:\\vst\\Reverb.dll", bytes_of("dll")));
    files.push_back(std::make_unique<imbedded_file>("/home/u/Echo.so", bytes_of("so")));
    files.push_back(std::make_unique<imbedded_file>("mods\\Thing.vlp", bytes_of("vlp")));
    files.push_back(std::make_unique<imbedded_file>("loop.wav", bytes_of("wave")));
    registry.AdoptEmbeddedFiles(std::move(files));

    EXPECT_EQ(read_file(folder / "Synth/Reverb.dll"), "dll");
    EXPECT_EQ(read_file(folder / "Synth/Echo.so"), "so");
    EXPECT_EQ(read_file(folder / "Synth/Thing.vlp"), "vlp");
    // A wave file is no library, so it stays in memory and is not written out.
    EXPECT_FALSE(fs::exists(folder / "Synth/loop.wav"));
    ASSERT_EQ(registry.EmbeddedFiles().size(), 1u);
    EXPECT_EQ(registry.EmbeddedFiles()[0]->Path(), "loop.wav");
    // An entry is the group, a backslash and the file name. These files have no group, so the
    // entries begin with the backslash. The "vlp" library is not listed.
    EXPECT_EQ(registry.FileList(), (std::vector<std::string>{"\\Reverb.dll", "\\Echo.so"}));
    // No module type for the "vlp" library until its loader is part of the program.
    EXPECT_EQ(registry.TypeCount(), 126);
}

TEST(RegistryFiles, ALibraryOfOurOwnFormatBecomesATypeThroughItsFactory) {
    TempFolder folder;
    Module_Registry registry(options_for(folder));
    std::string seen_path;
    // The factory stands in for a loader: it receives the written file's path, the type name, the
    // group and the next free number, and returns a finished type.
    registry.SetPluginTypeFactory([&](const std::string& path, const std::string& type_id,
                                      const std::string& group, int numeric_id) {
        seen_path = path;
        Module_Info::Description description;
        description.type_id = type_id;
        description.group_text = group;
        description.flags = MI_STRUCTURE_VIEW;
        description.numeric_id = numeric_id;
        return std::make_unique<Module_Info>(description);
    });
    std::vector<std::unique_ptr<imbedded_file>> files;
    files.push_back(std::make_unique<imbedded_file>("Thing.vlp", bytes_of("x")));
    registry.AdoptEmbeddedFiles(std::move(files));
    // Without a factory the count stays at 126, so the one extra type is the library.
    ASSERT_EQ(registry.TypeCount(), 127);
    EXPECT_EQ(seen_path, folder / "Synth/Thing.vlp");
    EXPECT_EQ(registry.TypeAtPosition(126)->TypeId(), "Thing");
    // The existing types fill positions 0 to 125; the new one takes 126 as both position and
    // numeric id.
    EXPECT_EQ(registry.TypeAtPosition(126)->NumericId(), 126);
    EXPECT_EQ(registry.IndexOf("Thing"), 126);
    registry.AddFile("prefabs", "Pad.vl1", "/x/prefabs/Pad.vl1");
    registry.AddFile("", "notes.txt", "/x/notes.txt");
    // A text file is left out of the list, and so is Thing.vlp, which is offered as a module type
    // instead.
    EXPECT_EQ(registry.FileList(), (std::vector<std::string>{"prefabs\\Pad.vl1"}));
}

TEST(RegistryFiles, OnlyTheFirstProjectsFilesAreAdopted) {
    TempFolder folder;
    Module_Registry registry(options_for(folder));
    std::vector<std::unique_ptr<imbedded_file>> first;
    first.push_back(std::make_unique<imbedded_file>("one.wav", bytes_of("1")));
    registry.AdoptEmbeddedFiles(std::move(first));
    std::vector<std::unique_ptr<imbedded_file>> second;
    second.push_back(std::make_unique<imbedded_file>("two.wav", bytes_of("2")));
    // A library is included because adopting it would leave a trace on disk as well as in memory.
    second.push_back(std::make_unique<imbedded_file>("Late.dll", bytes_of("3")));
    registry.AdoptEmbeddedFiles(std::move(second));
    // The second call is ignored as a whole: nothing is added, replaced, written to disk or
    // listed.
    ASSERT_EQ(registry.EmbeddedFiles().size(), 1u);
    EXPECT_EQ(registry.EmbeddedFiles()[0]->Path(), "one.wav");
    EXPECT_FALSE(fs::exists(folder / "Synth/Late.dll"));
    EXPECT_TRUE(registry.FileList().empty());
}

}  // namespace
