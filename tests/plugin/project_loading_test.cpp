// Reading the project: the header's version-gated fields, the refusal of newer files, the data
// file beside the library, the project section of a library, and damaged projects that end in a
// message and no project, never in a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "document/container.h"
#include "document/cug_with_patches.h"
#include "document/document_archive_classes.h"
#include "document/imbedded_file.h"
#include "document/module_registry.h"
#include "module_docs/module_document_classes.h"
#include "hosting/ctl_vst_plugin.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "plugin/elf_section_reader.h"
#include "plugin/plugin_location.h"
#include "plugin/project_scrambler.h"
#include "plugin/shell_container.h"
#include "plugin/velostrum_doc_base.h"
#include "plugin_test_support.h"

namespace {

using namespace plugin_test;

// The message sink is one object for the whole process, so each test starts by emptying it;
// otherwise the exact message counts below would include what an earlier test left. Echo is off
// only while a test of this fixture runs.
class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        vl::MessageSink::instance().set_echo(false);
        vl::MessageSink::instance().clear();
    }
    void TearDown() override { vl::MessageSink::instance().set_echo(true); }
    // Returns a copy, so a caller can keep or index it while later loads add further messages.
    static std::vector<std::string> messages() { return vl::MessageSink::instance().messages(); }
};

// Every container of a project read by these services records what the document did with it
// after reading; the header's hand-overs are counted instead of taken.
class RecordingContainer : public CContainer {
public:
    RecordingContainer() = default;
    // The record carries the name CContainer, not the name of this class, because that is the name
    // in the project's stream: a registry holding this record builds a RecordingContainer wherever
    // the file has a CContainer. Being a local static, it is one record per process, made on first
    // use.
    static const vl::ArchiveClass& archive_class() {
        static const vl::ArchiveClass record("CContainer", 95, vl::SchemaRule::versionable,
                                             &CUG::archive_class(),
                                             vl::archive_factory<RecordingContainer>());
        return record;
    }
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    // Counts the call and still runs the real work, because the tests go on to use the loaded
    // project. A loader that called it twice would show as 2.
    void AfterLoad() override {
        ++after_load_calls;
        CContainer::AfterLoad();
    }
    // Only notes the version and does not pass it to CContainer, so these tests see whether an
    // upgrade was asked for, not what it changes. The field stays 0 when there was no call.
    void UpgradeFromVersion(int32_t version) override { upgraded_from = version; }
    int after_load_calls = 0;
    int32_t upgraded_from = 0;
};

// Stands in for the real services when a test wants to see what the header reader hands over. Its
// own registry, given out by ArchiveClasses(), decides which classes a stream may create, so a
// class that a test project contains has to be added in the constructor.
class RecordingServices : public DocumentProjectServices {
public:
    RecordingServices() : DocumentProjectServices("", "") {
        add_document_archive_classes(classes_);
        add_editor_archive_classes(classes_);
        classes_.add(CUG_with_patches::archive_class());
        classes_.add(RecordingContainer::archive_class());
    }
    const vl::ArchiveClassRegistry& ArchiveClasses() const override { return classes_; }
    // The vector comes by value, so the files are destroyed on return and only their number
    // remains. The count adds up over all headers read with the same services.
    void AdoptEmbeddedFiles(std::vector<std::unique_ptr<vl::CObject>> files) override {
        embedded_files_seen += files.size();
    }
    // Counts without forwarding, so reading headers here does not change the option that
    // Ctl_VST_Plugin reports, which the last test of this file checks.
    void SetCopyPluginBeforeLoad(bool) override { ++copy_option_calls; }

    size_t embedded_files_seen = 0;
    int copy_option_calls = 0;

private:
    vl::ArchiveClassRegistry classes_;
};

// What a document that had these values before holds after reading a header of version v.
ProjectSettings previous_values() {
    // The values are picked to be told apart from those a reset gives: a program count of 99 can
    // only mean "left alone", while 16 means "reset because the file is too old".
    // copy_plugin_before_load keeps its default.
    ProjectSettings s;
    s.header_text = "old header";
    s.flag1 = true;
    s.editable = false;
    s.id_text = "OLD!";
    s.text2 = "old text 2";
    s.flag3 = true;
    s.about_text = "old about";
    s.can_mono = false;
    s.panel_width = 11;
    s.panel_height = 22;
    s.plugin_flags = 3;
    s.program_count = 99;
    s.vendor_text = "old vendor";
    s.text4 = "old text 4";
    s.product_text = "old product";
    s.skins_stored = 0;
    return s;
}

// A second statement of the version rules, kept apart from the reader so that the two check each
// other. Each field ends in one of three ways: from the file, reset to a default, or left as it
// was. For v = 60 without keep, id_text comes from the file, can_mono resets to true and
// program_count to 16, and vendor_text stays "old vendor". A new header field needs its rule here
// as well.
ProjectSettings expected_after(int32_t v, bool keep) {
    const ProjectSettings w = make_settings();
    const ProjectSettings old = previous_values();
    ProjectSettings e = old;
    // With keep, these five fields hold their old values whatever the version. All fields further
    // down follow the file or their version rule even then.
    if (!keep) {
        e.header_text = w.header_text;
        e.flag1 = v > 8 ? w.flag1 : false;
        e.editable = v > 19 ? w.editable : true;
        e.copy_plugin_before_load = v > 44 ? w.copy_plugin_before_load : false;
        e.text2 = v > 61 ? w.text2 : "";
    }
    e.id_text = v > 55 ? w.id_text : "";
    e.flag3 = v > 57 ? w.flag3 : false;
    e.about_text = v > 57 ? w.about_text : "";
    e.can_mono = v > 63 ? w.can_mono : true;
    // A file of version 56 or older leaves the old size of 11 by 22; there is no reset to a
    // default here, unlike the fields just above.
    if (v > 56) {
        e.panel_width = w.panel_width;
        e.panel_height = w.panel_height;
    }
    // Flags and program count are reset for old files, whereas the vendor, product and fourth
    // texts below keep what the document had. Mixing up the two habits is the easy mistake when a
    // gate is added.
    e.plugin_flags = v > 68 ? w.plugin_flags : 0;
    e.program_count = v > 68 ? w.program_count : 16;
    if (v > 70)
        e.vendor_text = w.vendor_text;
    if (v > 85)
        e.text4 = w.text4;
    if (v > 68)
        e.product_text = w.product_text;
    if (v > 55)
        e.skins_stored = w.skins_stored;
    return e;
}

// Compares with EXPECT and not ASSERT, so one failing version lists every field that is off. A
// field added to ProjectSettings is tested only once it has a line here.
void expect_settings(const ProjectSettings& a, const ProjectSettings& b) {
    EXPECT_EQ(a.header_text, b.header_text);
    EXPECT_EQ(a.flag1, b.flag1);
    EXPECT_EQ(a.editable, b.editable);
    EXPECT_EQ(a.copy_plugin_before_load, b.copy_plugin_before_load);
    EXPECT_EQ(a.id_text, b.id_text);
    EXPECT_EQ(a.text2, b.text2);
    EXPECT_EQ(a.flag3, b.flag3);
    EXPECT_EQ(a.about_text, b.about_text);
    EXPECT_EQ(a.can_mono, b.can_mono);
    EXPECT_EQ(a.panel_width, b.panel_width);
    EXPECT_EQ(a.panel_height, b.panel_height);
    EXPECT_EQ(a.plugin_flags, b.plugin_flags);
    EXPECT_EQ(a.program_count, b.program_count);
    EXPECT_EQ(a.vendor_text, b.vendor_text);
    EXPECT_EQ(a.text4, b.text4);
    EXPECT_EQ(a.product_text, b.product_text);
    EXPECT_EQ(a.skins_stored, b.skins_stored);
}

// Every version on either side of every threshold.
const int32_t kVersions[] = {1,  8,  9,  15, 16, 19, 20, 21, 44,    45,    47,
                             48, 49, 55, 56, 57, 58, 60, 61, 62,    63,    64,
                             68, 69, 70, 71, 82, 83, 85, 86, 94399, 94400, 94790};

// Writes a header for each listed version, reads it over known old values and compares with
// expected_after. Both sides of each threshold matter: at 68 the program count must become 16, at
// 69 it must be the written one.
TEST(ProjectHeaderFields, EveryVersionGateReadsWhatItsWriterWrote) {
    RecordingServices services;
    for (const bool keep : {false, true}) {
        for (const int32_t v : kVersions) {
            SCOPED_TRACE(testing::Message() << "version " << v << " keep " << keep);
            vl::Archive out = vl::Archive::writing();
            ProjectHeader::Write(out, make_settings(), v);
            out.write_u32(0xC0FFEE);  // what follows the header must be where the reader stops
            const std::vector<uint8_t> bytes = out.take_bytes();

            vl::Archive in = vl::Archive::reading(bytes, services.ArchiveClasses());
            // The version has to be taken off the stream first: ProjectHeader::Read gets no
            // version argument, so it depends on what the archive has read here.
            EXPECT_EQ(in.read_version_header(), v);
            ProjectSettings read = previous_values();
            ProjectHeader::Read(in, read, keep, services);
            // A reader that consumed one field too few or too many would take other bytes for this
            // marker, so a misplaced gate is caught even when the settings happen to agree.
            EXPECT_EQ(in.read_u32(), 0xC0FFEEu);
            EXPECT_TRUE(in.at_end());
            expect_settings(read, expected_after(v, keep));
        }
    }
}

// Bytes laid out by hand from the field table, not by our writer.
TEST(ProjectHeaderFields, AVersion60FileHasTheFieldsTheTableGivesIt) {
    // The round trip above cannot notice a mistake that writer and reader share; these fixed bytes
    // can. The numbers beside the writes are rows of the field table.
    RecordingServices services;
    vl::Archive out = vl::Archive::writing();
    out.write_i32(60);
    out.write_text("head");   // 5 header text
    out.write_i32(1);         // 6 flag 1
    out.write_i32(0);         // 7 editable
    out.write_i32(1);         // 8 copy before load
    out.write_text("abcd");   // 9 id text (10: absent, 60 <= 61)
    out.write_i32(1);         // 11 flag 3 ...
    out.write_text("about");  //    ... and the about text (57 < 60)
    out.write_i32(300);       // 13 panel width (12, can mono: absent)
    out.write_i32(200);       //    height
    out.write_i32(0);         // 19 skins stored (14-18: absent)
    const std::vector<uint8_t> bytes = out.take_bytes();

    vl::Archive in = vl::Archive::reading(bytes, services.ArchiveClasses());
    in.read_version_header();
    ProjectSettings s = previous_values();
    ProjectHeader::Read(in, s, false, services);
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(s.id_text, "abcd");
    // The old text is cleared, not kept, since 60 is not above 61 and keep is false.
    EXPECT_EQ(s.text2, "");
    EXPECT_TRUE(s.flag3);
    EXPECT_EQ(s.about_text, "about");
    // Was false before the read: a version without the field (60 is not above 63) counts as able
    // to do mono.
    EXPECT_TRUE(s.can_mono);
    EXPECT_EQ(s.panel_width, 300);
    EXPECT_EQ(s.panel_height, 200);
    // These went from 3 and 99 to the defaults of files up to version 68.
    EXPECT_EQ(s.plugin_flags, 0u);
    EXPECT_EQ(s.program_count, 16);
    EXPECT_FALSE(s.editable);
    EXPECT_EQ(services.copy_option_calls, 1);
}

// The two versions differ by one text only. Were the gate one version off, 94399 would give
// "dropped" as the product text, or 94400 would swallow "product" and read on into the skins
// field.
TEST(ProjectHeaderFields, TheTextBeforeTheProductTextIsGoneFrom94400On) {
    for (const int32_t v : {94399, 94400}) {
        vl::Archive out = vl::Archive::writing();
        out.write_i32(v);
        // The count of embedded files stands before the header text in these versions; the version
        // 60 bytes above have no such entry.
        out.write_count(0);  // 2 embedded files
        out.write_text("");  // 5
        for (int i = 0; i < 3; ++i)
            out.write_i32(0);  // 6, 7, 8
        out.write_text("id");  // 9
        out.write_text("");    // 10
        out.write_i32(0);      // 11
        out.write_text("");
        out.write_i32(1);  // 12
        out.write_i32(1);  // 13
        out.write_i32(1);
        out.write_i32(1);          // 14 flags
        // Four, so that the check below cannot be met by the 16 that older headers fall back to.
        out.write_i32(4);          //    program count
        out.write_text("vendor");  // 15
        out.write_text("t4");      // 16
        if (v < 94400)
            out.write_text("dropped");  // 17
        out.write_text("product");      // 18
        out.write_i32(0);               // 19
        const std::vector<uint8_t> bytes = out.take_bytes();
        RecordingServices services;
        vl::Archive in = vl::Archive::reading(bytes, services.ArchiveClasses());
        in.read_version_header();
        ProjectSettings s;
        ProjectHeader::Read(in, s, false, services);
        EXPECT_TRUE(in.at_end()) << v;
        EXPECT_EQ(s.product_text, "product") << v;
        EXPECT_EQ(s.program_count, 4);
    }
}

// Two files are written ahead of the settings and must reach the services, the empty one included.
// The header is read with keep set, which shows that keep holds back neither the files nor the
// skins field.
TEST(ProjectHeaderFields, EmbeddedFilesAndSkinsAreHandedOn) {
    RecordingServices services;
    vl::Archive out = vl::Archive::writing();
    ProjectSettings settings = make_settings();
    settings.skins_stored = 1;
    imbedded_file a("/somewhere/a.vlp", {1, 2, 3}), b("b.so", {});
    ProjectHeader::Write(out, settings, vl::Archive::kCurrentFileVersion, {&a, &b});
    const std::vector<uint8_t> bytes = out.take_bytes();
    vl::Archive in = vl::Archive::reading(bytes, services.ArchiveClasses());
    in.read_version_header();
    ProjectSettings s;
    ProjectHeader::Read(in, s, true, services);
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(services.embedded_files_seen, 2u);
    EXPECT_EQ(s.skins_stored, 1);
    // Objects read from the stream need an owner; zero means that the archive is left with none
    // that nobody took over.
    EXPECT_EQ(in.unowned_count(), 0u);
}

// A dot in a folder name must not count. Cutting the whole path at its last dot would turn
// "/home/u/.vst/synth" into "/home/u/.dat". Backslashes separate folders as slashes do, and a name
// without a dot just gets the extension added.
TEST(PluginDataPath, TheFileNameIsCutAtItsLastDotNotThePath) {
    EXPECT_EQ(plugin_data_file_path("/usr/lib/vst/MySynth.so"), "/usr/lib/vst/MySynth.dat");
    EXPECT_EQ(plugin_data_file_path("/x/My.Synth.so"), "/x/My.Synth.dat");
    EXPECT_EQ(plugin_data_file_path("/home/u/.vst/synth"), "/home/u/.vst/synth.dat");
    EXPECT_EQ(plugin_data_file_path("C:\\x.y\\plug"), "C:\\x.y\\plug.dat");
    EXPECT_EQ(plugin_folder("/usr/lib/VST/My.so"), "/usr/lib/VST/");
    // The folder keeps its trailing separator, so a file name can be appended directly; without a
    // folder the answer is empty and the same appending still works.
    EXPECT_EQ(plugin_folder("plain.so"), "");
    // Case does not matter and both .so and .dll are accepted, but only at the very end of the
    // name.
    EXPECT_TRUE(names_project_library("/a/b.SO"));
    EXPECT_TRUE(names_project_library("old\\PATCH.DLL"));
    EXPECT_FALSE(names_project_library("/a/b.so.dat"));
}

TEST(ProjectScrambling, IsItsOwnInverseAndHidesTheText) {
    std::vector<uint8_t> bytes = make_project_bytes({.controls = true});
    const std::vector<uint8_t> plain = bytes;
    // Makes sure the text is there to begin with; without this the searches after scrambling would
    // succeed for a project that never held it.
    ASSERT_NE(std::string(plain.begin(), plain.end()).find("Cutoff"), std::string::npos);
    toggle_project_scrambling(bytes);
    EXPECT_NE(bytes, plain);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("Cutoff"), std::string::npos);
    EXPECT_EQ(text.find("CContainer"), std::string::npos);
    toggle_project_scrambling(bytes);
    EXPECT_EQ(bytes, plain);
    // Projects may have runs of zeros, and these must not stay recognisable: at least 13 of the 16
    // bytes have to change.
    std::vector<uint8_t> zeros(16, 0);
    toggle_project_scrambling(zeros);
    EXPECT_GT(std::count_if(zeros.begin(), zeros.end(), [](uint8_t b) { return b != 0; }), 12);
}

// Adds nothing to Messages; it gives the loader tests a suite name of their own.
class ProjectLoad : public Messages {};

TEST_F(ProjectLoad, TheDataFileBesideTheLibraryGivesTheProject) {
    Scratch scratch;
    // Only the last extension is replaced, so My.Synth.so looks for My.Synth.dat. Three inputs
    // against two outputs would show a mix-up of the directions.
    write_bytes(scratch.Path("My.Synth.dat"), make_project_bytes({.inputs = 3, .outputs = 2}));
    RecordingServices services;
    CVelostrumDocVST doc(services);
    ASSERT_TRUE(doc.LoadPluginProject(scratch.Path("My.Synth.so")));
    ShellContainer* top = doc.FindTopContainer();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->CountAudioPlugs(DR_IN), 3);
    EXPECT_EQ(top->CountAudioPlugs(DR_OUT), 2);
    EXPECT_EQ(doc.Settings().id_text, "VLts");
    // The four characters are packed with the first one in the highest byte.
    EXPECT_EQ(doc.GetUniqueId(), ('V' << 24) | ('L' << 16) | ('t' << 8) | 's');
    // The plug-in's load keeps the header's own settings.
    EXPECT_EQ(doc.Settings().header_text, "");
    EXPECT_EQ(doc.Settings().text2, "");
    EXPECT_EQ(doc.FileVersion(), 94790);
    auto* root = dynamic_cast<RecordingContainer*>(doc.Root());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->after_load_calls, 1);
    EXPECT_EQ(root->upgraded_from, 0);  // a current file gets no upgrade
    EXPECT_EQ(root->GetDocument(), &doc);
    // Everything below the root answers the document through it.
    EXPECT_EQ(top_container_of(*root)->GetDocument(), &doc);
    EXPECT_EQ(top->GetTitle(), "Synth Container With A Title Longer Than Thirty-One");
    EXPECT_TRUE(messages().empty());
}

// One document loads twice: a version 94000 file that is read and upgraded, then a version 60 file
// whose header can be read but whose module records cannot.
TEST_F(ProjectLoad, AnOlderFileIsUpgradedAfterReading) {
    Scratch scratch;
    // From version 79 on the records are laid out as they are now; the header of a version
    // 94000 file still carries the text that 94400 dropped.
    write_bytes(scratch.Path("p.dat"), make_project_bytes({}, 94000));
    RecordingServices services;
    CVelostrumDocVST doc(services);
    ASSERT_TRUE(doc.LoadPluginProject(scratch.Path("p.so")))
        << (messages().empty() ? "" : messages().back());
    auto* root = dynamic_cast<RecordingContainer*>(doc.Root());
    EXPECT_EQ(root->upgraded_from, 94000);
    EXPECT_EQ(root->after_load_calls, 1);
    EXPECT_EQ(doc.FindTopContainer()->CountAudioPlugs(DR_OUT), 2);
    // The 32 comes from the file, as 94000 is above 68; the reset value would be 16.
    EXPECT_EQ(doc.Settings().program_count, 32);
    // After loading, the document reports the current version and not that of the file; the
    // original number went to UpgradeFromVersion only.
    EXPECT_EQ(doc.FileVersion(), 94790);

    // A version 60 file names module types by registry number; this one carries their id
    // texts, and the loader says so instead of guessing.
    write_bytes(scratch.Path("q.dat"), make_project_bytes({}, 60));
    EXPECT_FALSE(doc.LoadPluginProject(scratch.Path("q.so")));
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages().back().find("Unknown module type"), std::string::npos);
    EXPECT_EQ(doc.FileVersion(), 94790);
}

TEST_F(ProjectLoad, ANewerFileIsRefusedWithItsVersionInTheMessage) {
    Scratch scratch;
    std::vector<uint8_t> bytes = make_project_bytes();
    const int32_t newer = 94791;
    // The version is the first four bytes of a project, so overwriting them in place gives an
    // otherwise intact file that claims to be one version newer than the current 94790.
    std::memcpy(bytes.data(), &newer, sizeof newer);
    write_bytes(scratch.Path("p.dat"), bytes);
    const auto services = make_test_services();
    CVelostrumDocVST doc(*services);
    EXPECT_FALSE(doc.LoadPluginProject(scratch.Path("p.so")));
    EXPECT_EQ(doc.Root(), nullptr);
    EXPECT_EQ(doc.FindTopContainer(), nullptr);
    ASSERT_EQ(messages().size(), 1u);
    // The version is shown divided by 100 with two decimals: 94791 becomes V947.91, and 100000
    // below becomes V1000.00, zeros included.
    EXPECT_EQ(messages()[0],
              "Load Cancelled.  File created by a newer version of Velostrum (V947.91). See "
              "Velostrum web site for latest version.");
    EXPECT_EQ(doc.FileVersion(), 94790);
    EXPECT_EQ(newer_version_message(100000),
              std::string("Load Cancelled.  File created by a newer version of Velostrum "
                          "(V1000.00). See Velostrum "
                          "web site for latest version."));
}

TEST_F(ProjectLoad, WithoutSectionAndDataFileTheMessageNamesTheFile) {
    Scratch scratch;
    const auto services = make_test_services();
    CVelostrumDocVST doc(*services);
    EXPECT_FALSE(doc.LoadPluginProject(scratch.Path("My.Synth.so")));
    // Exactly one message, naming the plug-in without its extension and then the full path that
    // was tried.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              "My.Synth: Can't find plugin data file. (" + scratch.Path("My.Synth.dat") + ")");
}

TEST_F(ProjectLoad, ALoadReplacesTheRootAndAFailedOneLeavesNone) {
    Scratch scratch;
    write_bytes(scratch.Path("a.dat"), make_project_bytes({.inputs = 1, .outputs = 1}));
    const auto services = make_test_services();
    CVelostrumDocVST doc(*services);
    ASSERT_TRUE(doc.LoadPluginProject(scratch.Path("a.so")));
    ASSERT_TRUE(doc.LoadPluginProject(scratch.Path("a.so")));
    EXPECT_EQ(doc.FindTopContainer()->CountAudioPlugs(DR_IN), 1);
    // There is no b.dat. The root of the earlier load goes all the same: after a failure the
    // document is empty and does not fall back to its previous project.
    EXPECT_FALSE(doc.LoadPluginProject(scratch.Path("b.so")));
    EXPECT_EQ(doc.Root(), nullptr);
}

TEST_F(ProjectLoad, NewDocumentMakesAnEmptyRootTitledMain) {
    const auto services = make_test_services();
    CVelostrumDocVST doc(*services);
    ASSERT_TRUE(doc.NewDocument());
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Root()->GetTitle(), "Main");
    // A container of the registry, with its IO module.
    auto* root = dynamic_cast<CContainer*>(doc.Root());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ChildModules().size(), 1u);
    EXPECT_EQ(root->GetDocument(), &doc);
    // The only child is the IO module, so there is no container to be the top one. A caller must
    // expect null here even though NewDocument succeeded.
    EXPECT_EQ(doc.FindTopContainer(), nullptr);
    EXPECT_FALSE(doc.IsModified());
}

// Needs no load, since the id is worked out from the settings at each call. "Ab" gives 0x41622020,
// an empty text gives four spaces, and characters after the fourth are ignored.
TEST(UniqueId, ShortIdsArePaddedWithSpacesAndCharactersAreSignedBytes) {
    const auto services = make_test_services();
    CVelostrumDocVST doc(*services);
    doc.MutableSettings().id_text = "Ab";
    EXPECT_EQ(doc.GetUniqueId(), ('A' << 24) | ('b' << 16) | (' ' << 8) | ' ');
    doc.MutableSettings().id_text = "";
    EXPECT_EQ(doc.GetUniqueId(), 0x20202020);
    doc.MutableSettings().id_text = "ABCDEFG";
    EXPECT_EQ(doc.GetUniqueId(), 0x41424344);
    // A byte above 127 counts as negative: it borrows from the bytes before it.
    doc.MutableSettings().id_text = std::string("A\xE9") + "CD";
    // 0xE9 is -23 as a signed byte, so the upper half is 0x41 * 256 - 23 = 0x40E9 and the result
    // 0x40E94344, where plain packing would give 0x41E94344. The sum is done unsigned because
    // signed arithmetic could overflow.
    EXPECT_EQ(doc.GetUniqueId(),
              static_cast<int32_t>(((0x41u * 256u - 23u) * 256u + 0x43u) * 256u + 0x44u));
}

// Several hundred damaged projects: every one either loads or ends with a message and no
// project; none crashes, leaks or gets out of the loader as an exception.
TEST_F(ProjectLoad, DamagedProjectsEndInAMessageNeverInACrash) {
    Scratch scratch;
    // With controls, so that the damage also hits control records. Only the test services know
    // that class; others could not load even the intact project.
    const std::vector<uint8_t> good = make_project_bytes({.controls = true});
    const auto services = make_test_services();
    int failures = 0;
    int loads = 0;
    // Writes the bytes as the data file and loads them into a new document, so no attempt starts
    // from the root of the one before. Success must come with a top container, failure with no
    // root and exactly one message; the sink is emptied first for that count.
    const auto attempt = [&](const std::vector<uint8_t>& bytes) {
        write_bytes(scratch.Path("m.dat"), bytes);
        CVelostrumDocVST doc(*services);
        vl::MessageSink::instance().clear();
        const bool loaded = doc.LoadPluginProject(scratch.Path("m.so"));
        if (loaded) {
            ++loads;
            EXPECT_NE(doc.FindTopContainer(), nullptr);
        } else {
            ++failures;
            EXPECT_EQ(doc.Root(), nullptr);
            EXPECT_EQ(vl::MessageSink::instance().count(), 1u);
        }
        return loaded;
    };

    // Every cut shorter than the whole project fails.
    const size_t step = std::max<size_t>(1, good.size() / 150);
    for (size_t length = 0; length < good.size(); length += step)
        EXPECT_FALSE(attempt(std::vector<uint8_t>(good.begin(), good.begin() + length))) << length;
    // The loop seldom lands on this length, yet a single missing byte is the cut that most
    // resembles a whole file.
    EXPECT_FALSE(attempt(std::vector<uint8_t>(good.begin(), good.end() - 1)));

    // The fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937 random(1234);
    std::uniform_int_distribution<size_t> position(0, good.size() - 1);
    const uint8_t nasty[] = {0x00, 0xFF, 0x7F, 0x80, 0xFE};
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> bytes = good;
        // One to four bytes change per round. Even rounds flip one low bit, which gives near
        // misses in counts and lengths; odd rounds put in extreme values. Round 3, for example,
        // writes 0x80, 0xFE, 0x00 and 0xFF.
        const int changes = 1 + i % 4;
        for (int c = 0; c < changes; ++c) {
            const size_t at = position(random);
            bytes[at] =
                i % 2 == 0 ? static_cast<uint8_t>(bytes[at] ^ (1u << (c % 8))) : nasty[(i + c) % 5];
        }
        attempt(bytes);
    }
    // The cuts account for at least 151 failures once the project has 150 bytes or more. The
    // successful loads can come only from the random changes, for instance one inside a title.
    EXPECT_GT(failures, 150);
    EXPECT_GT(loads, 0);
    // The services were shared by all attempts, so this shows that the failed loads left nothing
    // behind in them that spoils a good one.
    EXPECT_TRUE(attempt(good));
}

class ProjectSection : public Messages {
protected:
    // A copy of the test plug-in with the project embedded by the tool.
    std::string embed(const Scratch& scratch, const std::vector<uint8_t>& project,
                      const std::string& name = "Embedded.so") {
        // The tool is given the project, the library to copy from and the path to write. The built
        // test library itself stays without a project, which later tests rely on.
        write_bytes(scratch.Path("project.bin"), project);
        const std::string library = scratch.Path(name);
        std::string output;
        const int status =
            run_program(built("tools/embed_project") + " " + scratch.Path("project.bin") + " " +
                            built("tools/vl_test_effect.so") + " " + library,
                        &output);
        // An ASSERT is not possible in a function that returns a value, so a failing tool is
        // reported here with its output and the test goes on with the path.
        EXPECT_EQ(status, 0) << output;
        return library;
    }
};

TEST_F(ProjectSection, TheToolEmbedsAScrambledProjectThatReadsBackWhole) {
    Scratch scratch;
    const std::vector<uint8_t> project = make_project_bytes({.inputs = 4, .outputs = 2});
    const std::string library = embed(scratch, project);
    // Not const, because the toggle below works in place on the section's bytes.
    ElfSectionResult section = read_elf_section(library, kProjectSectionName);
    ASSERT_EQ(section.status, ElfSectionResult::Status::found);
    EXPECT_NE(section.bytes, project);  // not in plain text
    toggle_project_scrambling(section.bytes);
    EXPECT_EQ(section.bytes, project);

    // The section wins over a data file beside the library.
    write_bytes(scratch.Path("Embedded.dat"), make_project_bytes({.inputs = 1, .outputs = 1}));
    const auto services = make_test_services();
    CVelostrumDocVST doc(*services);
    ASSERT_TRUE(doc.LoadPluginProject(library));
    EXPECT_EQ(doc.FindTopContainer()->CountAudioPlugs(DR_IN), 4);

    // Embedding again replaces the section.
    std::string output;
    // This run names no output path, so the tool changes the library in place. The 6 inputs tell
    // the new project from the embedded one (4) and from the data file (1).
    write_bytes(scratch.Path("second.bin"), make_project_bytes({.inputs = 6, .outputs = 1}));
    ASSERT_EQ(
        run_program(built("tools/embed_project") + " " + scratch.Path("second.bin") + " " + library,
                    &output),
        0)
        << output;
    ASSERT_TRUE(doc.LoadPluginProject(library));
    EXPECT_EQ(doc.FindTopContainer()->CountAudioPlugs(DR_IN), 6);
}

TEST_F(ProjectSection, TheToolRefusesWhatIsNoLibrary) {
    Scratch scratch;
    write_bytes(scratch.Path("project.bin"), make_project_bytes());
    write_bytes(scratch.Path("text.so"), {'n', 'o', 't', ' ', 'e', 'l', 'f'});
    std::string output;
    // Both are wanted: an exit status other than 0 for scripts, and a text that tells the user
    // why.
    EXPECT_NE(run_program(built("tools/embed_project") + " " + scratch.Path("project.bin") + " " +
                              scratch.Path("text.so"),
                          &output),
              0);
    EXPECT_NE(output.find("not a 64-bit ELF library"), std::string::npos) << output;
}

TEST_F(ProjectSection, AProjectInsideAnotherLibraryIsReadWithoutLoadingIt) {
    Scratch scratch;
    const std::string library =
        embed(scratch, make_project_bytes({.inputs = 5, .outputs = 3}), "Other.so");
    const auto services = make_test_services();
    CVelostrumDocVST doc(*services);
    const std::vector<uint8_t> nothing;
    // LoadProject requires an archive, but the project comes from the named library, so an empty
    // one will do.
    vl::Archive unused = vl::Archive::reading(nothing, services->ArchiveClasses());
    std::unique_ptr<CDocOb> root;
    ASSERT_TRUE(doc.LoadProject(unused, root, false, library));
    ASSERT_NE(root, nullptr);
    // The container view is asked for through the services and given back while the root still
    // exists.
    EXPECT_EQ(services->ContainerView(*root)->FirstContainerChild()->CountAudioPlugs(DR_IN), 5);
    services->ReleaseContainerView(*root);
    EXPECT_EQ(doc.Settings().header_text, "header");  // settings not kept on this path
    EXPECT_EQ(doc.Root(), nullptr);                   // the document's own root is untouched

    // A library without a project, or none at all, answers false.
    std::unique_ptr<CDocOb> none;
    // The first library exists but has no project section; the second file does not exist, though
    // its name passes as a library's whatever the case. In both cases the root argument stays
    // empty.
    EXPECT_FALSE(doc.LoadProject(unused, none, false, built("tools/vl_test_effect.so")));
    EXPECT_FALSE(doc.LoadProject(unused, none, false, scratch.Path("missing.DLL")));
    EXPECT_EQ(none, nullptr);
}

TEST(ElfSections, DamagedAndForeignFilesAreRefusedWithoutReadingOutside) {
    Scratch scratch;
    // This status belongs to the file reader. find_elf_section works on bytes already in memory,
    // so it must not answer "unreadable" for any of the damaged inputs below.
    EXPECT_EQ(read_elf_section(scratch.Path("none.so"), ".text").status,
              ElfSectionResult::Status::unreadable);
    EXPECT_EQ(find_elf_section({}, ".text").status, ElfSectionResult::Status::not_elf);
    const std::vector<uint8_t> library = read_bytes(built("tools/vl_test_effect.so"));
    ASSERT_GT(library.size(), 1000u);
    EXPECT_EQ(find_elf_section(library, ".text").status, ElfSectionResult::Status::found);
    EXPECT_EQ(find_elf_section(library, kProjectSectionName).status,
              ElfSectionResult::Status::no_section);

    // Cut short anywhere, and with bytes of the headers changed: never a read outside the file.
    for (size_t cut = 0; cut < library.size(); cut += library.size() / 97 + 1) {
        const std::vector<uint8_t> shorter(library.begin(), library.begin() + cut);
        const auto result = find_elf_section(shorter, ".text");
        EXPECT_NE(result.status, ElfSectionResult::Status::unreadable);
    }
    std::mt19937 random(99);
    // In a 64-bit ELF header, offset 0x28 holds the file position of the section header table. It
    // is copied out with memcpy because the byte vector promises no alignment for a wider read.
    const uint64_t shoff = [&] {
        uint64_t v;
        std::memcpy(&v, library.data() + 0x28, 8);
        return v;
    }();
    // Each round changes one byte of a fresh copy: even rounds in the 64-byte ELF header, odd ones
    // from the section headers to the end of the file. The remainder needs shoff to be below the
    // file size, which holds because .text was found above.
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> bytes = library;
        // The ELF header, and the section headers at the end of the file.
        const size_t at = i % 2 == 0
                              ? random() % 64
                              : static_cast<size_t>(shoff + random() % (bytes.size() - shoff));
        bytes[at] = static_cast<uint8_t>(random());
        const auto result = find_elf_section(bytes, ".text");
        // Damage may go unnoticed and the section still be found. What counts is that a changed
        // size field never yields more bytes than the file has.
        if (result.status == ElfSectionResult::Status::found) {
            EXPECT_LE(result.bytes.size(), bytes.size());
        }
    }
}

}  // namespace

namespace project_test_copy_option {

TEST(ProjectServices, TheCopyBeforeLoadOptionReachesTheHostedPluginModules) {
    DocumentProjectServices services("", "");
    // Trying both values shows that the option follows each call and was not simply at the right
    // value already. It belongs to the class and not to an object, so it outlives the services and
    // is false after this test.
    for (const bool copy : {true, false}) {
        services.SetCopyPluginBeforeLoad(copy);
        EXPECT_EQ(Ctl_VST_Plugin::CopyDllBeforeLoadOption(), copy);
    }
}

}  // namespace project_test_copy_option
