// The wrapper driving plug-ins as a careful host: our own test plug-in library, loaded from its
// file, and small plug-ins defined here that show the faults real ones have.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hosting/vst_event_list.h"
#include "hosting/vst_wrapper.h"
#include "hosting/vst_wrapper_list.h"
#include "hosting_test_support.h"
#include "platform/message_sink.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst2/vst_records.h"

namespace {

using namespace vl;

// The test plug-in's vendor-specific queries (see tools/test_effect).
constexpr int32_t kQuery = four_char_code('V', 'l', 'T', 'e');
// These numbers are an agreement with the test plug-in library: query() sends them as the value of
// a vendor-specific call, so a change here needs the same change there.
enum Query : intptr_t {
    QUERY_HOST_BLOCK_SIZE = 0,
    QUERY_BAD_SWITCHES = 1,
    QUERY_RESUMES = 2,
    QUERY_EVENTS_RECEIVED = 3,
    QUERY_SAMPLE_RATE = 4,
    QUERY_BLOCK_SIZE = 5,
    QUERY_HOST_SAMPLE_RATE = 6,
};

// Each test gets a freshly loaded library instance. A failed assertion in SetUp keeps the test
// body from running, so the tests can take a loaded plug-in for granted.
class TestEffectWrapper : public ::testing::Test {
protected:
    void SetUp() override {
        MessageSink::instance().set_echo(false);
        ASSERT_TRUE(test::file_exists(test::test_effect_path())) << test::test_effect_path();
        ASSERT_EQ(plugin.Load(test::test_effect_path()), 0);
    }
    // The message sink is shared by the whole process, so the echo switched off in SetUp has to be
    // put back for other tests.
    void TearDown() override { MessageSink::instance().set_echo(true); }
    intptr_t query(Query what) { return plugin.VendorSpecific(kQuery, what, nullptr, 0); }

    // The owner is declared before the wrapper that points to it, so it is destroyed after it and
    // still exists while the wrapper shuts down.
    test::RecordingOwner owner;
    VST_Wrapper plugin{&owner};
};

TEST_F(TestEffectWrapper, LoadsAndReportsWhatThePluginSays) {
    EXPECT_TRUE(plugin.IsLoaded());
    EXPECT_EQ(plugin.Path(), test::test_effect_path());
    EXPECT_TRUE(VST_Wrapper_List::instance().Contains(&plugin));
    EXPECT_EQ(plugin.NumInputs(), 2);
    EXPECT_EQ(plugin.NumOutputs(), 2);
    EXPECT_EQ(plugin.NumParams(), 4);
    EXPECT_EQ(plugin.NumPrograms(), 3);
    EXPECT_EQ(plugin.Flags(), EFFECT_CAN_REPLACE | EFFECT_PROGRAMS_ARE_CHUNKS);
    EXPECT_TRUE(plugin.CanReplace());
    EXPECT_EQ(plugin.UniqueId(), kQuery);
    EXPECT_EQ(plugin.GetVstVersion(), 2400);
    EXPECT_EQ(plugin.EffectName(), "Velostrum Test Effect");
    // The plug-in's own text is longer than the field, and 63 characters plus the terminator make
    // up 64 bytes.
    EXPECT_EQ(plugin.VendorString(),
              std::string("Velostrum test vendor with a name that runs well past sixty-four "
                          "letters")
                  .substr(0, 63));
    EXPECT_EQ(plugin.ProductString(), "Test Effect");
    EXPECT_TRUE(plugin.CanDo("receiveVstMidiEvent"));
    EXPECT_FALSE(plugin.CanDo("offline"));
    const VstEditorRect rect = plugin.GetEditorRect();
    EXPECT_EQ(rect.left + rect.top, 0);
    EXPECT_EQ(rect.right, 20) << "no editor: the fallback rectangle";
    EXPECT_EQ(rect.bottom, 20);
}

// The first instance is resumed so that its count is no longer 0. A count of 0 after the second
// load can then only come from a new instance, and the wrapper must have dropped its own resumed
// state as well.
TEST_F(TestEffectWrapper, LoadingAgainReplacesThePluginHeld) {
    plugin.Resume();
    ASSERT_EQ(plugin.Load(test::test_effect_path()), 0);
    EXPECT_TRUE(VST_Wrapper_List::instance().Contains(&plugin));
    EXPECT_FALSE(plugin.IsResumed());
    EXPECT_EQ(query(QUERY_RESUMES), 0) << "a fresh instance";
}

TEST_F(TestEffectWrapper, TextsArriveCutToTheirFields) {
    ASSERT_EQ(plugin.CachedProgramCount(), 3);
    EXPECT_EQ(plugin.ProgramName(0), "Init");
    // This is 24 characters, the longest program name kept; the indexes 3 and -1 below lie outside
    // the three cached names and give an empty text instead of an error.
    EXPECT_EQ(plugin.ProgramName(1), "A program name longer th");
    EXPECT_EQ(plugin.ProgramName(2), "Third");
    EXPECT_EQ(plugin.ProgramName(3), "");
    EXPECT_EQ(plugin.ProgramName(-1), "");
    EXPECT_EQ(plugin.GetParamName(0), "Gain");
    EXPECT_EQ(plugin.GetParamName(1), "Parameter name of ex") << "20 characters";
    // The cut falls just after a space, and that space is kept: the text is not trimmed.
    EXPECT_EQ(plugin.GetParamLabel(2), "a label longer than thirty-one ") << "31 from the plug-in";
    EXPECT_EQ(plugin.GetParamDisplay(0), "0.500");
    EXPECT_EQ(plugin.GetProgram(), 0) << "the current program is selected again after reading";
}

TEST_F(TestEffectWrapper, BadIndexesAndValuesNeverReachThePlugin) {
    // Valid indexes are 0 to 3, so 4 is the first one past the end, and the smallest int32_t
    // covers the far negative side.
    for (int32_t index : {-1, 4, 1000, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(plugin.GetParamName(index), "") << index;
        EXPECT_EQ(plugin.GetParamDisplay(index), "") << index;
        EXPECT_EQ(plugin.GetParamLabel(index), "") << index;
        EXPECT_EQ(plugin.GetParameter(index), 0.f) << index;
        EXPECT_FALSE(plugin.CanBeAutomated(index)) << index;
        plugin.SetParameter(index, 0.1f);
    }
    // Values are brought into the range 0 to 1 before they are stored: 1.7 becomes 1 and -0.5
    // becomes 0.
    plugin.SetParameter(1, 1.7f);
    EXPECT_EQ(plugin.GetParameter(1), 1.f);
    plugin.SetParameter(1, -0.5f);
    EXPECT_EQ(plugin.GetParameter(1), 0.f);
    // The parameter already stands at 0 here, so this shows that a NaN is not stored, but not
    // whether it is dropped or turned into 0.
    plugin.SetParameter(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(plugin.GetParameter(1), 0.f);
    EXPECT_EQ(plugin.SetProgram(2), 0);
    EXPECT_EQ(plugin.GetProgram(), 2);
    // With three programs, 3 and -1 are just outside the range on either side and must leave
    // program 2 selected.
    plugin.SetProgram(3);
    plugin.SetProgram(-1);
    EXPECT_EQ(plugin.GetProgram(), 2);
    // A null pointer gives 0 in both directions, even when a size of 10 comes with it.
    EXPECT_EQ(plugin.SetChunk(nullptr, 10, false), 0);
    EXPECT_EQ(plugin.GetChunk(nullptr, false), 0);
}

TEST_F(TestEffectWrapper, ProgramNameIsSetCutAndCached) {
    plugin.SetProgram(2);
    plugin.SetProgramName("Renamed with a very long name indeed");
    // The cut at 24 characters must show both in the current name and in the one held under index
    // 2, so the two cannot drift apart after a rename.
    EXPECT_EQ(plugin.GetProgramName(), "Renamed with a very long");
    EXPECT_EQ(plugin.ProgramName(2), "Renamed with a very long");
}

// State is saved, changed and then restored, and both the parameter and the program must come
// back. The values changed in between differ from the saved ones, so a SetChunk that did nothing
// would fail.
TEST_F(TestEffectWrapper, ChunkRoundTripRestoresTheState) {
    plugin.SetParameter(0, 0.25f);
    plugin.SetProgram(1);
    void* data = nullptr;
    const intptr_t size = plugin.GetChunk(&data, false);
    ASSERT_EQ(size, 24);
    ASSERT_NE(data, nullptr);
    // The bytes behind data belong to the plug-in, which may reuse or change them in later calls,
    // so they are copied before its state is touched.
    const std::vector<char> saved(static_cast<char*>(data), static_cast<char*>(data) + size);
    plugin.SetParameter(0, 0.75f);
    plugin.SetProgram(2);
    EXPECT_EQ(plugin.SetChunk(saved.data(), size, false), 1);
    EXPECT_EQ(plugin.GetParameter(0), 0.25f);
    EXPECT_EQ(plugin.GetProgram(), 1);
    EXPECT_EQ(plugin.SetChunk(saved.data(), size - 1, false), 0) << "a short chunk is refused";
}

// The plug-in counts the switches that are out of turn, and the wrapper has to filter repeated
// requests so that this count stays 0. Two Resume calls in a row therefore reach the plug-in as
// one.
TEST_F(TestEffectWrapper, SwitchesOnAndOffOnlyWhenThatChangesSomething) {
    plugin.Suspend();
    EXPECT_EQ(query(QUERY_BAD_SWITCHES), 0) << "never off without having been on";
    // Rate and block size are given while the plug-in is off, the state in which a VST 2 plug-in
    // expects them to change.
    plugin.SetSampleRate(48000);
    plugin.SetBlockSize(997);
    plugin.Resume();
    plugin.Resume();
    EXPECT_EQ(query(QUERY_RESUMES), 1);
    EXPECT_TRUE(plugin.IsResumed());
    plugin.Suspend();
    plugin.Suspend();
    EXPECT_EQ(query(QUERY_BAD_SWITCHES), 0);
    EXPECT_EQ(query(QUERY_SAMPLE_RATE), 48000);
    EXPECT_EQ(query(QUERY_BLOCK_SIZE), 997);
}

TEST_F(TestEffectWrapper, PluginAskingTheBlockSizeHearsTheRealOne) {
    // The plug-in asks for the block size through the host callback, which takes it from the
    // owner, so the owner must hold the same 441 that SetBlockSize passes on.
    owner.block_size = 441;
    owner.sample_rate = 44100;
    plugin.SetBlockSize(441);
    plugin.Resume();
    EXPECT_EQ(query(QUERY_HOST_BLOCK_SIZE), 441);
    EXPECT_EQ(query(QUERY_HOST_SAMPLE_RATE), 44100);
    // The test plug-in shows a block size as the text of parameter 3, so its answer can also be
    // seen through the display.
    EXPECT_EQ(plugin.GetParamDisplay(3), "441");
}

TEST_F(TestEffectWrapper, PassesAudioThroughBitForBit) {
    // An odd length is no multiple of a vector width, so samples left over after whole vectors are
    // covered too.
    constexpr int32_t kFrames = 997;
    // The fixed seed gives the same samples in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.f, 1.f);
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].resize(kFrames);
        // The outputs start at 99, outside the input range of -1 to 1, so a sample that was never
        // written cannot pass for a copied one.
        out[c].assign(kFrames, 99.f);
        for (float& v : in[c])
            v = value(random);
        in[c][5] = std::numeric_limits<float>::denorm_min();  // copied, never flushed
        in[c][6] = -0.f;
    }
    float* ins[] = {in[0].data(), in[1].data()};
    float* outs[] = {out[0].data(), out[1].data()};
    plugin.Resume();
    plugin.Process(ins, outs, kFrames);
    // Bytes are compared instead of floats because -0 and 0 are equal as floats, and the sign at
    // index 6 has to survive.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(std::memcmp(in[c].data(), out[c].data(), sizeof(float) * kFrames), 0) << c;
}

// The test plug-in sends back the MIDI it receives, which takes each event through both
// directions. Events go in before the process call whose block their offsets count in.
TEST_F(TestEffectWrapper, MidiGoesInAndComesBackWithItsFrameOffsets) {
    constexpr int32_t kFrames = 441;
    std::vector<float> silence(kFrames), out0(kFrames), out1(kFrames);
    float* ins[] = {silence.data(), silence.data()};
    float* outs[] = {out0.data(), out1.data()};
    VstEventList events;
    events.AppendMidi(0, 0x90, 60, 100);
    events.AppendMidi(17, 0x80, 60, 0);
    // Offset 440 is the last frame of a 441-frame block. A program change has one data byte, so
    // its third byte carries no meaning; it goes in as 0 and is expected back as 0xFF.
    events.AppendMidi(440, 0xC3, 5, 0);
    plugin.Resume();
    plugin.ProcessEvents(events.Events());
    plugin.Process(ins, outs, kFrames);
    // The loop below reads three entries, so a wrong count has to end the test here.
    ASSERT_EQ(owner.midi.size(), 3u);
    const test::RecordingOwner::Midi expected[] = {
        {0, 0x90, 60, 100}, {17, 0x80, 60, 0}, {440, 0xC3, 5, 0xFF}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(owner.midi[i].delta_frames, expected[i].delta_frames) << i;
        EXPECT_EQ(owner.midi[i].status, expected[i].status) << i;
        EXPECT_EQ(owner.midi[i].data1, expected[i].data1) << i;
        EXPECT_EQ(owner.midi[i].data2, expected[i].data2) << i;
    }
    // An empty list is not sent at all.
    events.Clear();
    plugin.ProcessEvents(events.Events());
    // The total stays at the three events sent before, so the cleared list added none.
    EXPECT_EQ(query(QUERY_EVENTS_RECEIVED), 3);
}

TEST_F(TestEffectWrapper, UnloadLeavesAnAnsweringEmptyWrapper) {
    plugin.Resume();
    plugin.Unload();
    EXPECT_FALSE(plugin.IsLoaded());
    EXPECT_FALSE(VST_Wrapper_List::instance().Contains(&plugin));
    EXPECT_EQ(plugin.Path(), test::test_effect_path()) << "the path stays";
    EXPECT_EQ(plugin.NumInputs() + plugin.NumOutputs() + plugin.NumPrograms(), 0);
    EXPECT_EQ(plugin.Flags(), 0);
    EXPECT_EQ(plugin.GetParamName(0), "");
    EXPECT_EQ(plugin.GetParameter(0), 0.f);
    EXPECT_EQ(plugin.GetProgramName(), "");
    EXPECT_FALSE(plugin.CanDo("receiveVstMidiEvent"));
    EXPECT_EQ(plugin.EffectName(), "vl_test_effect") << "the file name stands in";
    // The pointer starts as something other than null, so the check below proves that GetChunk
    // wrote null and did not just leave it alone.
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(plugin.GetChunk(&data, false), 0);
    EXPECT_EQ(data, nullptr);
    float buffer[4] = {1, 2, 3, 4};
    // Input and output are the same buffer, so if Process cleared its outputs the 4 at the end
    // would become 0. With nothing loaded it must leave them untouched.
    float* channels[] = {buffer, buffer};
    plugin.Process(channels, channels, 4);
    EXPECT_EQ(buffer[3], 4.f);
    plugin.Unload();  // twice is harmless
}

// Copies are made beside the given file under names that keep everything before its extension. One
// source has two dots in its name, the other has none but lies in a folder with a dot, so a search
// for the last dot of the whole path would cut the second in the wrong place.
TEST_F(TestEffectWrapper, CopyBeforeLoadUsesAUniqueCopyAndRemovesIt) {
    test::ScratchFolder folder;
    const std::string dotted = folder.Path("a.b.so");
    std::filesystem::copy_file(test::test_effect_path(), dotted);
    std::filesystem::create_directory(folder.Path("x.y"));
    const std::string undotted = folder.Path("x.y/plug");
    std::filesystem::copy_file(test::test_effect_path(), undotted);

    test::RecordingOwner copying;
    copying.copy_before_load = true;
    VST_Wrapper first(&copying), second(&copying), third(&copying);
    ASSERT_EQ(first.Load(dotted), 0);
    // The same file is loaded a second time while the first copy is in use, so a fixed copy name
    // would collide.
    ASSERT_EQ(second.Load(dotted), 0);
    ASSERT_EQ(third.Load(undotted), 0);
    EXPECT_EQ(first.Path(), dotted) << "the path is the given one, not the copy's";
    std::vector<std::string> copies;
    // The search goes into subfolders because the third copy belongs in x.y, not at the top.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        if (entry.path().extension() == ".tmp")
            copies.push_back(entry.path().string());
    ASSERT_EQ(copies.size(), 3u);
    int in_top = 0, in_sub = 0;
    for (const std::string& copy : copies) {
        const std::string name = std::filesystem::path(copy).filename().string();
        // A match at position 0 makes rfind a test for the start of the name: "a.b.so" must lead
        // to a copy starting with "a.b.".
        if (name.rfind("a.b.", 0) == 0 && copy.find("/x.y/") == std::string::npos)
            ++in_top;
        if (name.rfind("plug.", 0) == 0 && copy.find("/x.y/") != std::string::npos)
            ++in_sub;
    }
    EXPECT_EQ(in_top, 2) << "two loads, two names";
    EXPECT_EQ(in_sub, 1) << "a dot in a folder name is not the extension";
    first.Unload();
    second.Unload();
    third.Unload();
    // The copies were found on disk while the wrappers were loaded, so their absence now is due to
    // the unloading.
    for (const std::string& copy : copies)
        EXPECT_FALSE(test::file_exists(copy)) << copy;
}

// The exported names are read with nm, where T marks a global symbol in the code section. Any
// further export could clash with symbols of a host or of another library.
TEST(TestEffectLibrary, ExportsItsTwoEntriesAndNothingElse) {
    if (!test::have_programs({"nm"}))
        GTEST_SKIP() << "nm missing";
    std::string output;
    ASSERT_EQ(test::run_command(
                  "nm -D --defined-only " + test::shell_quote(test::test_effect_path()), output),
              0);
    std::vector<std::string> symbols;
    std::istringstream lines(output);
    std::string address, type, name;
    // Each line of nm for a defined symbol has three fields: address, type and name. The address
    // varies between builds and is dropped.
    while (lines >> address >> type >> name)
        symbols.push_back(type + " " + name);
    // Sorting makes the comparison independent of the order nm prints; capitals sort before small
    // letters, so VSTPluginMain comes before main.
    std::sort(symbols.begin(), symbols.end());
    EXPECT_EQ(symbols, (std::vector<std::string>{"T VSTPluginMain", "T main"}));
}

// The cases fail at different stages: no file, a file that is no library, and a real library
// without a plug-in entry. Each must end in the same state, with nothing held and the wrapper not
// listed.
TEST(VstWrapperLoad, FailuresGiveOneMessageEachAndLeaveNothingListed) {
    auto& sink = MessageSink::instance();
    sink.set_echo(false);
    test::ScratchFolder folder;
    const std::string text_file = folder.Path("not-a-library.so");
    test::write_file(text_file, "just text");
    const std::string no_entry = "/lib/x86_64-linux-gnu/libm.so.6";
    struct Case {
        std::string path;
        std::string message_start;
    };
    std::vector<Case> cases = {
        {folder.Path("missing.so"), "Can't load VST Plugin("},
        {text_file, "Can't load VST Plugin("},
    };
    // This path exists only on some Linux systems, so the case is added where the file is found.
    if (test::file_exists(no_entry))
        cases.push_back({no_entry, "Can't open VST Plugin. (Plugin Entrypoint call failed). (" +
                                       no_entry + ")."});
    for (const Case& c : cases) {
        // The sink keeps messages from one case to the next, so it is emptied before each to make
        // the count of one meaningful.
        sink.clear();
        test::RecordingOwner owner;
        VST_Wrapper wrapper(&owner);
        EXPECT_EQ(wrapper.Load(c.path), 1) << c.path;
        EXPECT_FALSE(wrapper.IsLoaded());
        // A failed first load leaves no path, whereas unloading a plug-in that was loaded keeps
        // it.
        EXPECT_EQ(wrapper.Path(), "");
        EXPECT_FALSE(VST_Wrapper_List::instance().Contains(&wrapper));
        ASSERT_EQ(sink.count(), 1u) << c.path;
        EXPECT_EQ(sink.last().rfind(c.message_start, 0), 0u) << sink.last();
        // The text between the two checked parts comes from the system's loader and can differ
        // between systems, so only the start and the closing path are compared.
        if (c.message_start == "Can't load VST Plugin(") {
            EXPECT_NE(sink.last().find("). (" + c.path + ")."), std::string::npos) << sink.last();
        }
    }
    sink.set_echo(true);
}

// dlopen would wait on a FIFO for ever (inside the host's call) and read a device: a library
// path that is no regular file is refused by name before anything is loaded.
TEST(VstWrapperLoad, FifosFoldersAndDevicesAreRefusedWithoutWaiting) {
    auto& sink = MessageSink::instance();
    sink.set_echo(false);
    test::ScratchFolder folder;
    const std::string fifo = folder.Path("pipe.so");
    // No process opens this FIFO for writing, so opening it for reading would block and the test
    // would hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string sub = folder.Path("folder.so");
    std::filesystem::create_directory(sub);
    // Two of the paths end in .so, so the refusal must rest on the kind of file and not on its
    // name.
    for (const std::string& path : {fifo, sub, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        sink.clear();
        test::RecordingOwner owner;
        VST_Wrapper wrapper(&owner);
        EXPECT_EQ(wrapper.Load(path), 1);
        EXPECT_FALSE(wrapper.IsLoaded());
        ASSERT_EQ(sink.count(), 1u);
        // The path appears twice: once inside the reason and once in the closing part that the
        // load messages share.
        EXPECT_EQ(sink.last(),
                  "Can't load VST Plugin(not a regular file (a folder, device or "
                  "FIFO): " +
                      path + "). (" + path + ").");
    }
    sink.set_echo(true);
}

// ---- Plug-ins defined here, each with a fault that real ones show ----

struct FakeShape {
    int32_t vst_version = 2400;
    int32_t programs = 3;
    // Program 1 is used instead of 0 so that a wrapper which went back to the first program, not
    // the current one, would be noticed.
    int32_t initial_program = 1;
    bool indexed_names = true;
    // Sets the flag that announces processReplacing. The entry leaves that pointer null either
    // way, and with this true it leaves process null too.
    bool replacing = true;
    bool give_rect = false;
    int32_t unique_id = four_char_code('F', 'a', 'k', 'e');
    std::string effect_name = "Fake";
    // The three names are 26 characters long, broken by bytes above 0x7F after "Gain", and far
    // longer than any field.
    std::vector<std::string> param_names = {"Cutoff Frequency Long Name", "Gain\xC3\xA9x",
                                            std::string(200, 'n')};
    intptr_t idle_answer = 1;
};

// The shape is what a test sets before loading; the rest is what the fake plug-in records. Tests
// assign a new FakeState over the old one between loads, and only after Unload, because record is
// needed to free the effect.
struct FakeState {
    FakeShape shape;
    AEffect* record = nullptr;
    int32_t current = 0;
    std::vector<intptr_t> program_selections;
    std::vector<intptr_t> mains;
    std::vector<int32_t> opcodes;
    // Starting at -1 tells a question never asked from an answer of 0.
    intptr_t version_in_entry = -1;
    intptr_t block_size_in_entry = -1;
    int closed = 0;
    // The order is top, left, bottom, right, so the rectangle starts at left 20, top 10.
    ERect rect{10, 20, 110, 220};
};
// The entry and the dispatcher have no parameter for test data, so they reach the current state
// through this pointer. It must be set before a load and stay set until the plug-in is closed.
FakeState* g_fake = nullptr;

intptr_t fake_dispatcher(AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                         float) {
    FakeState& s = *g_fake;
    // Each opcode is noted before it is handled, so tests can check the order of the calls as well
    // as their effect.
    s.opcodes.push_back(opcode);
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        // The record is freed inside the close call, as real plug-ins do, so the caller must not
        // read the effect afterwards.
        case PLUG_CLOSE:
            ++s.closed;
            std::free(s.record);
            s.record = nullptr;
            return 1;
        case PLUG_GET_VST_VERSION:
            return s.shape.vst_version;
        case PLUG_GET_PROGRAM:
            return s.current;
        // The value is stored without a range check and each selection is logged, which exposes
        // the exact sequence the wrapper sends.
        case PLUG_SET_PROGRAM:
            s.program_selections.push_back(value);
            s.current = static_cast<int32_t>(value);
            return 0;
        case PLUG_GET_PROGRAM_NAME:
            std::snprintf(text, 24, "Selected %d", s.current);
            return 0;
        // An answer of 0 means the plug-in does not support this, and the wrapper then has to
        // select each program to learn its name.
        case PLUG_GET_PROGRAM_NAME_INDEXED:
            if (!s.shape.indexed_names)
                return 0;
            std::snprintf(text, 24, "Indexed %d", index);
            return 1;
        case PLUG_GET_PARAM_NAME:
            // Writes whatever its table holds, however long: the host's buffer must take it.
            std::strcpy(text, s.shape.param_names[static_cast<size_t>(index)].c_str());
            return 0;
        case PLUG_GET_EFFECT_NAME:
            std::strcpy(text, s.shape.effect_name.c_str());
            return 1;
        // Every capability is denied, so a CanDo that still comes out true was decided by the
        // wrapper.
        case PLUG_CAN_DO:
            return -1;
        case PLUG_EDIT_GET_RECT:
            if (!s.shape.give_rect)
                return 0;
            *static_cast<ERect**>(ptr) = &s.rect;
            return 1;
        case PLUG_MAINS_CHANGED:
            s.mains.push_back(value);
            return 0;
        case PLUG_IDLE:
            return s.shape.idle_answer;
        default:
            return 0;
    }
}

// Adds to the outputs instead of replacing them, so the result is right only if the caller cleared
// the buffers first.
void fake_process(AEffect*, float** inputs, float** outputs, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
        outputs[0][i] += inputs[0][i] * 2;
}

AEffect* fake_entry(HostCallback host) {
    FakeState& s = *g_fake;
    // Asks its host from inside the entry, before it has a record to call with.
    s.version_in_entry = host(nullptr, HOST_VERSION, 0, 0, nullptr, 0);
    s.block_size_in_entry = host(nullptr, HOST_GET_BLOCK_SIZE, 0, 0, nullptr, 0);
    // Only the part of the record up to processDoubleReplacing exists.
    s.record = static_cast<AEffect*>(std::calloc(1, kEffectRecordReadableBytes));
    // The memory starts as zeros, so every function pointer not set here stays null, including
    // processReplacing and the parameter functions.
    s.record->magic = kEffectMagic;
    s.record->dispatcher = fake_dispatcher;
    s.record->process = s.shape.replacing ? nullptr : fake_process;
    s.record->numPrograms = s.shape.programs;
    s.record->numParams = static_cast<int32_t>(s.shape.param_names.size());
    s.record->numInputs = 1;
    s.record->numOutputs = 1;
    s.record->flags = s.shape.replacing ? EFFECT_CAN_REPLACE : 0;
    s.record->uniqueID = s.shape.unique_id;
    s.current = s.shape.initial_program;
    return s.record;
}

AEffect* null_entry(HostCallback) {
    return nullptr;
}
// Returns a record whose magic number is 0. It is static because the caller reads it after the
// function has returned.
AEffect* foreign_entry(HostCallback) {
    static AEffect foreign{};  // no magic
    return &foreign;
}

// Nothing is loaded in SetUp, so that a test can change the shape first and then call Load, which
// runs the entry with those settings.
class FakePlugin : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &state;
        MessageSink::instance().set_echo(false);
    }
    void TearDown() override {
        // Unloading sends the close call through the dispatcher, which uses g_fake, so it has to
        // come before the pointer is cleared.
        wrapper.Unload();
        g_fake = nullptr;
        MessageSink::instance().set_echo(true);
    }
    // The name has two dots so that a title made from it shows whether just the last extension is
    // removed.
    void Load() { ASSERT_EQ(wrapper.LoadEntry(fake_entry, "/plugins/fake.plugin.so"), 0); }

    FakeState state;
    test::RecordingOwner owner;
    VST_Wrapper wrapper{&owner};
};

TEST_F(FakePlugin, CallbacksFromInsideTheEntryReachTheLoadingWrapper) {
    owner.block_size = 997;
    Load();
    EXPECT_EQ(state.version_in_entry, 2400);
    EXPECT_EQ(state.block_size_in_entry, 997);
    // The first opcode must be the open call, so the wrapper asks nothing of a plug-in that is not
    // open yet.
    EXPECT_EQ(state.opcodes.front(), PLUG_OPEN);
}

TEST_F(FakePlugin, ShortRecordAndMissingProcessAreHandled) {
    // Under AddressSanitizer any read past the 136 bytes would stop this test.
    state.shape.replacing = false;
    Load();
    EXPECT_FALSE(wrapper.CanReplace());
    float in[4] = {1, 2, 3, 4}, out[4] = {9, 9, 9, 9};
    float* ins[] = {in};
    float* outs[] = {out};
    wrapper.Process(ins, outs, 4);
    // The last input is 4 and the fake doubles it to 8; without clearing, the old 9 would make it
    // 17.
    EXPECT_EQ(out[3], 8.f) << "accumulating process into cleared outputs";
    wrapper.Unload();

    FakeState bare;
    bare.shape.replacing = true;  // says it replaces but leaves processReplacing null too
    // The fake functions see one state at a time, so the pointer moves to the second one before
    // its load and goes back only after its unload, which still needs it.
    g_fake = &bare;
    VST_Wrapper silent(&owner);
    ASSERT_EQ(silent.LoadEntry(fake_entry, "bare"), 0);
    silent.Process(ins, outs, 4);
    EXPECT_EQ(out[0], 0.f) << "nothing to call: the outputs are cleared";
    silent.Unload();
    g_fake = &state;
}

TEST_F(FakePlugin, ProgramNamesByIndexOrBySelectingEachInTurn) {
    Load();
    EXPECT_EQ(wrapper.ProgramName(0), "Indexed 0");
    EXPECT_EQ(wrapper.ProgramName(2), "Indexed 2");
    // Reading by index changes no selection, so the log holds only the return to program 1
    // afterwards.
    EXPECT_EQ(state.program_selections, std::vector<intptr_t>{1});
    wrapper.Unload();

    // The fresh state also empties the log, so the sequence checked below belongs to this load
    // alone.
    state = FakeState{};
    state.shape.indexed_names = false;
    Load();
    EXPECT_EQ(wrapper.ProgramName(2), "Selected 2");
    EXPECT_EQ(state.program_selections, (std::vector<intptr_t>{0, 1, 2, 1}))
        << "each program in turn, then the one that was current";
    wrapper.Unload();

    state = FakeState{};
    state.shape.vst_version = 1;  // old plug-ins are never asked by index
    Load();
    EXPECT_EQ(wrapper.ProgramName(0), "Selected 0");
    EXPECT_EQ(wrapper.EffectName(), "fake.plugin") << "version 1: named after its file";
}

TEST_F(FakePlugin, ParameterNamesAreCutAtTwentyAndBeforeHighBytes) {
    Load();
    EXPECT_EQ(wrapper.GetParamName(0), "Cutoff Frequency Lon");
    // The name ends at its first byte above 0x7F, which drops the two bytes of the accented letter
    // and also the plain x after them.
    EXPECT_EQ(wrapper.GetParamName(1), "Gain");
    EXPECT_EQ(wrapper.GetParamName(2), std::string(20, 'n')) << "a 200-byte answer fits";
}

TEST_F(FakePlugin, SwitchedOffBeforeCloseOnlyWhenItWasOn) {
    Load();
    wrapper.Suspend();
    wrapper.Unload();
    EXPECT_TRUE(state.mains.empty()) << "never on, never told off";
    EXPECT_EQ(state.closed, 1);

    state = FakeState{};
    Load();
    wrapper.Resume();
    wrapper.Unload();
    // The plug-in is told on once and off once, and the off comes from Unload itself since the
    // test never calls Suspend here.
    EXPECT_EQ(state.mains, (std::vector<intptr_t>{1, 0}));
    EXPECT_EQ(state.closed, 1);
    // The owner is not replaced together with the state, so this count covers both loads.
    EXPECT_EQ(owner.idle_cancels, 2);
}

TEST_F(FakePlugin, EditorRectangleAndIdle) {
    Load();
    VstEditorRect none = wrapper.GetEditorRect();
    EXPECT_EQ(none.right, 20);
    // The shape is read at every call, so changing it after the load takes effect on the next
    // request.
    state.shape.give_rect = true;
    const VstEditorRect rect = wrapper.GetEditorRect();
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, 220);
    EXPECT_EQ(rect.bottom, 110);

    wrapper.OpenEditor(nullptr);
    EXPECT_TRUE(wrapper.EditorOpen());
    EXPECT_EQ(owner.idle_requests, 1);
    EXPECT_EQ(wrapper.HostCallback(HOST_NEED_IDLE, 0, 0, nullptr, 0), 0);
    EXPECT_TRUE(wrapper.NeedsIdle());
    // The log is emptied so that it holds only what Idle sends: the editor call because an editor
    // is open, then the general one because the plug-in asked for it.
    state.opcodes.clear();
    EXPECT_TRUE(wrapper.Idle());
    EXPECT_EQ(state.opcodes, (std::vector<int32_t>{PLUG_EDIT_IDLE, PLUG_IDLE}));
    state.shape.idle_answer = 0;
    wrapper.Idle();
    EXPECT_FALSE(wrapper.NeedsIdle()) << "an idle answer other than 1 ends the idle calls";
    wrapper.CloseEditor();
    EXPECT_FALSE(wrapper.EditorOpen());
    EXPECT_EQ(owner.idle_cancels, 1);
}

TEST_F(FakePlugin, HostCallbackAnswers) {
    owner.sample_rate = 44100;
    owner.block_size = 441;
    Load();
    AEffect* effect = wrapper.Effect();
    // Each question goes through the global callback with the effect, so the tests cover the
    // routing to the wrapper along with its answer.
    auto ask = [&](int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                   float opt = 0) {
        return vst_host_callback(effect, opcode, index, value, ptr, opt);
    };
    EXPECT_EQ(ask(HOST_VERSION), 2400);
    EXPECT_EQ(ask(HOST_WANT_MIDI, 0, 1), 1);
    EXPECT_EQ(ask(HOST_GET_SAMPLE_RATE), 44100);
    EXPECT_EQ(ask(HOST_GET_BLOCK_SIZE), 441);
    EXPECT_EQ(ask(HOST_GET_PARAMETER_QUANTIZATION), 1);
    EXPECT_EQ(ask(HOST_CURRENT_ID), 0);
    // The time comes back as a pointer packed into the integer result, and it must be the owner's
    // own record. The filter is handed on so that the owner knows which fields are wanted.
    EXPECT_EQ(ask(HOST_GET_TIME, 0, TIME_TEMPO_VALID), reinterpret_cast<intptr_t>(&owner.time));
    EXPECT_EQ(owner.last_time_filter, TIME_TEMPO_VALID);
    char vendor[64] = {};
    ask(HOST_GET_VENDOR_STRING, 0, 0, vendor);
    EXPECT_STREQ(vendor, "Orbelion");
    // The fake has three parameters, so index 1 reaches the owner with 1.5 cut to 1, while index 7
    // is dropped.
    ask(HOST_AUTOMATE, 1, 0, nullptr, 1.5f);
    ask(HOST_AUTOMATE, 7, 0, nullptr, 0.5f);  // no such parameter
    ASSERT_EQ(owner.automated.size(), 1u);
    EXPECT_EQ(owner.automated[0].first, 1);
    EXPECT_EQ(owner.automated[0].second, 1.f) << "clamped";
    VstEventList events;
    events.AppendMidi(4, 0x90, 1, 2);
    ask(HOST_PROCESS_EVENTS, 0, 0, events.Events());
    // A null list must be ignored, so the owner still has just the one event from the call before.
    ask(HOST_PROCESS_EVENTS, 0, 0, nullptr);
    ASSERT_EQ(owner.midi.size(), 1u);
    EXPECT_EQ(owner.midi[0].delta_frames, 4);
    ask(HOST_IDLE);
    EXPECT_EQ(owner.idle_requests, 1);
    EXPECT_EQ(ask(12345), 0);
}

TEST_F(FakePlugin, UniqueIdRnbwAlwaysSendsMidi) {
    state.shape.unique_id = four_char_code('R', 'N', 'B', 'W');
    // The fake answers no to every capability, so the first result comes from the unique ID, and
    // the second shows that the exception covers sending only.
    Load();
    EXPECT_TRUE(wrapper.CanDo("sendVstMidiEvent"));
    EXPECT_FALSE(wrapper.CanDo("receiveVstMidiEvent"));
}

// The fake reports three parameters both times, so 1000 and 0 can only come from the wrapper
// recognising the effect name. The name is therefore set before each load.
TEST_F(FakePlugin, TwoKnownPluginsGetTheirParameterCountsFixed) {
    state.shape.effect_name = "GakStoar Delta";
    Load();
    EXPECT_EQ(wrapper.NumParams(), 1000);
    wrapper.Unload();
    state = FakeState{};
    state.shape.effect_name = "SampleTank";
    Load();
    EXPECT_EQ(wrapper.NumParams(), 0);
}

TEST_F(FakePlugin, EntriesThatGiveNoPluginEachHaveTheirMessage) {
    auto& sink = MessageSink::instance();
    struct Case {
        PluginEntryProc entry;
        std::string message;
    };
    // A record without the magic number counts the same as no record at all, while a missing entry
    // function has a message of its own.
    const Case cases[] = {
        {null_entry, "Can't open VST Plugin. (not a vst plugin). (x.so)."},
        {foreign_entry, "Can't open VST Plugin. (not a vst plugin). (x.so)."},
        {nullptr, "Can't open VST Plugin. (Plugin Entrypoint call failed). (x.so)."},
    };
    for (const Case& c : cases) {
        sink.clear();
        VST_Wrapper failing(&owner);
        EXPECT_EQ(failing.LoadEntry(c.entry, "x.so"), 1);
        EXPECT_FALSE(failing.IsLoaded());
        EXPECT_FALSE(VST_Wrapper_List::instance().Contains(&failing));
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.last(), c.message);
    }
}

}  // namespace
