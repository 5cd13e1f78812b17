// The built plug-in library loaded by the hosting wrapper exactly as a host loads it: only its
// two entries exported, its project from the data file beside it or from its own section, audio
// passed bit for bit at odd block sizes, MIDI back with its offsets, programs and chunks, and
// damaged projects that give no plug-in and never a crash. The library knows only the classes
// built into it: its projects hold no panel controls (those of the tests live in this program).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <vector>

#include "hosting/vst_event_list.h"
#include "hosting/vst_host_app.h"
#include "hosting/vst_wrapper.h"
#include "platform/message_sink.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "plugin_test_support.h"

namespace {

using namespace plugin_test;

// The host half handed to each wrapper here. It offers no transport position and a fixed 44100 Hz.
// Returned MIDI piles up in midi and is not cleared between blocks, so a test that compares the
// whole list relies on starting with a fresh Owner.
class Owner : public vl::VST_HostApp {
public:
    // One returned message, flattened so that the defaulted comparison lets a test check a whole
    // vector, offsets and bytes together, in order.
    struct Midi {
        int32_t delta;
        uint8_t status, data1, data2;
        bool operator==(const Midi&) const = default;
    };
    void RequestIdle() override {}
    void CancelIdle() override {}
    void ProcessEvents(vl::VstEvents* events) override {
        for (int32_t i = 0; i < events->numEvents; ++i) {
            // The fields are copied out, so the recorded list does not depend on the event block
            // once this call has returned.
            auto* e = reinterpret_cast<vl::VstMidiEvent*>(vl::vst_event_slots(events)[i]);
            midi.push_back({e->deltaFrames, static_cast<uint8_t>(e->midiData[0]),
                            static_cast<uint8_t>(e->midiData[1]),
                            static_cast<uint8_t>(e->midiData[2])});
        }
    }
    vl::VstTimeInfo* GetTimeInfo(int32_t) override { return nullptr; }
    int GetSampleRate() override { return 44100; }
    int GetBlockSize() override { return block_size; }
    int FileDialog(bool, const std::string&, std::string&) override { return 0; }
    bool CopyDllBeforeLoad() override { return false; }

    // Answered through GetBlockSize. A test that plays another size sets this before it builds the
    // wrapper, so that it agrees with the later SetBlockSize.
    int block_size = 441;
    std::vector<Midi> midi;
};

// Captures what the process writes to stderr while it lives (the library's messages).
class StderrCapture {
public:
    // Redirects at the descriptor, not at a stream object, so text written by the loaded library
    // is caught as well. The flush first sends what is already buffered to the old target, and
    // O_TRUNC empties a file left by an earlier capture of the same name.
    explicit StderrCapture(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::close(file);
    }
    // Does nothing more if text() has already put stderr back.
    ~StderrCapture() { restore(); }
    // Ends the capture as well as reading it: restore() flushes into the file first, so the text
    // is complete, and whatever is written to stderr afterwards goes to the original target again.
    std::string text() {
        restore();
        const std::vector<uint8_t> bytes = read_bytes(path_);
        return {bytes.begin(), bytes.end()};
    }

private:
    void restore() {
        // A negative value marks stderr as already put back, which lets both text() and the
        // destructor call this.
        if (saved_ < 0)
            return;
        // Must come while descriptor 2 still points at the file, or buffered text would land on
        // the real stderr and be missing from the capture.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

// GoogleTest builds a new fixture for each test, so the scratch folder and the recorded MIDI start
// empty. Wrappers are locals of the test bodies and therefore go before the owner they point to
// and before the folder their library lies in.
class PluginLibrary : public ::testing::Test {
protected:
    // A copy of the built plug-in under that name, with its project beside it.
    std::string install(const std::string& name, const std::vector<uint8_t>* project) {
        const std::string library = scratch.Path(name + ".so");
        // A copy is a file of its own to the dynamic loader, so a library installed by one test
        // does not share static state with that of another. Its base name also picks the data file
        // and appears in front of its messages.
        std::filesystem::copy_file(built("plugin/velostrum_vst.so"), library,
                                   std::filesystem::copy_options::overwrite_existing);
        // A null project leaves the data file out, which is how the missing-project case is set
        // up.
        if (project != nullptr)
            write_bytes(scratch.Path(name + ".dat"), *project);
        return library;
    }
    Scratch scratch;
    Owner owner;
};

TEST_F(PluginLibrary, ExportsItsTwoEntriesAndNothingElse) {
    std::string output;
    // Undefined symbols have no address column, so --defined-only is also what keeps each line at
    // the three fields the loop below reads.
    ASSERT_EQ(run_program("nm -D --defined-only " + built("plugin/velostrum_vst.so"), &output), 0);
    std::vector<std::string> names;
    std::istringstream lines(output);
    std::string address, kind, name;
    while (lines >> address >> kind >> name)
        names.push_back(kind + " " + name);
    // Sorting makes the result independent of nm's order. Capitals sort before small letters, so
    // VSTPluginMain comes before main.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"T VSTPluginMain", "T main"}));
}

TEST_F(PluginLibrary, AHostSeesTheProjectBesideTheLibrary) {
    const std::vector<uint8_t> project = make_project_bytes({.inputs = 2, .outputs = 2});
    const std::string library = install("Passthru", &project);
    vl::VST_Wrapper plugin(&owner);
    ASSERT_EQ(plugin.Load(library), 0);
    EXPECT_EQ(plugin.NumInputs(), 2);
    EXPECT_EQ(plugin.NumOutputs(), 2);
    EXPECT_EQ(plugin.NumParams(), 0);
    EXPECT_EQ(plugin.NumPrograms(), 32);
    // The id text "VLts" from the project settings packed with its first letter in the highest
    // byte: 0x564C7473.
    EXPECT_EQ(plugin.UniqueId(), ('V' << 24) | ('L' << 16) | ('t' << 8) | 's');
    EXPECT_TRUE(plugin.CanReplace());
    EXPECT_EQ(plugin.GetParamName(0), "");
    EXPECT_EQ(plugin.ProgramName(0), "Init");
    // The project's name is "A program name longer than twenty-four letters"; what comes back is
    // its first 24 characters.
    EXPECT_EQ(plugin.ProgramName(1), "A program name longer th");
    // The top container's title cut to 31 characters, ending inside the word "Longer".
    EXPECT_EQ(plugin.EffectName(), "Synth Container With A Title Lo");
    EXPECT_EQ(plugin.ProductString(), "Test Product");
    EXPECT_TRUE(plugin.CanDo("receiveVstMidiEvent"));
    EXPECT_TRUE(plugin.CanDo("sendVstMidiEvent"));
}

// A host that finds fonts through fontconfig itself, as toolkits do, keeps them after our
// plug-in, whose panel drew its text through the same library, is unloaded: the plug-in gives
// back its own configuration only, never the library's process-wide state.
TEST_F(PluginLibrary, UnloadingAfterItsPanelDrewTextLeavesTheHostsFontsWorking) {
    // The host's own configuration, as a toolkit keeps one for the process's life.
    FcConfig* host_config = FcInitLoadConfigAndFonts();
    ASSERT_NE(host_config, nullptr);
    // Asks the host's configuration explicitly, not the process default. Both substitutions have
    // to run before FcFontMatch. The file string belongs to the found pattern, so it is tested
    // before that pattern is destroyed.
    const auto host_finds_a_font = [host_config] {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans"));
        FcConfigSubstitute(host_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(host_config, pattern, &result);
        FcChar8* file = nullptr;
        const bool ok = found != nullptr &&
                        FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
                        file != nullptr;
        if (found != nullptr)
            FcPatternDestroy(found);
        FcPatternDestroy(pattern);
        return ok;
    };
    // A baseline: without a match before the plug-in is loaded, a failure after unloading would
    // say nothing about the plug-in.
    ASSERT_TRUE(host_finds_a_font());
    // The program row above the panel writes its buttons' texts.
    const std::vector<uint8_t> project = make_project_bytes({.inputs = 2, .outputs = 2});
    const std::string library = install("Texts", &project);
    // The second round loads and draws again after a complete unload, so state left broken by the
    // first would show here too.
    for (int round = 0; round < 2; ++round) {
        vl::VST_Wrapper plugin(&owner);
        ASSERT_EQ(plugin.Load(library), 0);
        ASSERT_EQ(plugin.OpenEditor(nullptr), 1);
        plugin.Idle();
        plugin.CloseEditor();
        // Unloaded by hand, because the wrapper's destructor would run only at the end of the
        // round, after the font check.
        plugin.Unload();
        EXPECT_TRUE(host_finds_a_font()) << round;
    }
    FcConfigDestroy(host_config);
}

TEST_F(PluginLibrary, AudioPassesBitForBitAtOddBlockSizes) {
    // (A "Patch Select" would need its unit, which the library does not have yet.)
    const std::vector<uint8_t> project =
        make_project_bytes({.inputs = 2, .outputs = 2, .patch_select = false});
    const std::string library = install("Passthru", &project);
    // Neither size is a power of two; 441 frames are 10 ms at 44100 Hz and 997 is a prime.
    for (const int frames : {441, 997}) {
        SCOPED_TRACE(frames);
        owner.block_size = frames;
        vl::VST_Wrapper plugin(&owner);
        ASSERT_EQ(plugin.Load(library), 0);
        plugin.SetSampleRate(44100);
        plugin.SetBlockSize(frames);
        plugin.Resume();
        // Seeded with the block size, so a failing block can be reproduced exactly.
        std::mt19937 random(static_cast<unsigned>(frames));
        std::uniform_int_distribution<uint32_t> any;
        std::vector<std::vector<float>> in(2, std::vector<float>(static_cast<size_t>(frames)));
        // The output starts as zeros while the input is refilled before each call, so a plug-in
        // that wrote nothing would fail the comparison.
        std::vector<std::vector<float>> out = in;
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        for (int block = 0; block < 6; ++block) {
            for (auto& channel : in)
                for (float& sample : channel) {
                    // Clearing bit 30, the top exponent bit, rules out infinities and NaNs and
                    // keeps magnitudes below 2. The NaN pattern 0x7FC00000, for example, becomes
                    // 0x3FC00000, which is 1.5. Denormals and negative zero remain possible.
                    const uint32_t bits = any(random) & 0xBFFFFFFFu;  // finite, any sign
                    std::memcpy(&sample, &bits, sizeof sample);
                }
            plugin.Process(ins, outs, frames);
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(std::memcmp(in[c].data(), out[c].data(), sizeof(float) * frames), 0)
                    << "block " << block << " channel " << c;
        }
        plugin.Suspend();
    }
}

TEST_F(PluginLibrary, MidiComesBackWithItsFrameOffsets) {
    const std::vector<uint8_t> project =
        make_project_bytes({.inputs = 0, .outputs = 1, .patch_select = false});
    const std::string library = install("Midi", &project);
    vl::VST_Wrapper plugin(&owner);
    ASSERT_EQ(plugin.Load(library), 0);
    plugin.SetBlockSize(441);
    plugin.Resume();
    // The offsets cover the first frame, one inside and the last frame (440) of a 441-frame block.
    // The events are handed over before the Process call they belong to, and the list outlives
    // that call.
    vl::VstEventList events;
    events.AppendMidi(0, 0x90, 60, 100);
    events.AppendMidi(17, 0xB0, 74, 10);
    events.AppendMidi(440, 0x80, 60, 0);
    std::vector<float> out(441);
    float* outs[1] = {out.data()};
    plugin.ProcessEvents(events.Events());
    // The project has no inputs, so there are no input buffers to pass.
    plugin.Process(nullptr, outs, 441);
    EXPECT_EQ(owner.midi, (std::vector<Owner::Midi>{
                              {0, 0x90, 60, 100}, {17, 0xB0, 74, 10}, {440, 0x80, 60, 0}}));
}

TEST_F(PluginLibrary, ProgramsAndChunksThroughTheHostSide) {
    const std::vector<uint8_t> project = make_project_bytes();
    const std::string library = install("Programs", &project);
    vl::VST_Wrapper plugin(&owner);
    ASSERT_EQ(plugin.Load(library), 0);
    void* data = nullptr;
    const intptr_t size = plugin.GetChunk(&data, false);
    ASSERT_GT(size, 0);
    // Copied at once, because the memory behind data is not the test's own and the calls below
    // change the plug-in's state.
    const std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);
    plugin.SetProgram(1);
    EXPECT_EQ(plugin.GetProgram(), 1);
    EXPECT_EQ(plugin.GetProgramName(), "A program name longer th");
    // Renaming after the chunk was taken gives SetChunk something visible to undo. The chunk was
    // taken on program 0 yet brings back program 1's name, so it covers more than the current
    // program, and the selected program stays 1.
    plugin.SetProgramName("Renamed");
    EXPECT_EQ(plugin.GetProgramName(), "Renamed");
    EXPECT_EQ(plugin.SetChunk(chunk.data(), static_cast<intptr_t>(chunk.size()), false), 1);
    EXPECT_EQ(plugin.GetProgram(), 1);
    EXPECT_EQ(plugin.GetProgramName(), "A program name longer th");
    const char junk[] = "not a chunk at all";
    vl::MessageSink::instance().set_echo(false);
    {
        StderrCapture quiet(scratch.Path("stderr.txt"));
        // All 19 bytes, with the closing zero, are offered. Besides the 0 answer, the name check
        // below shows that a refused chunk leaves the programs as they were.
        EXPECT_EQ(plugin.SetChunk(junk, sizeof junk, false), 0);
    }
    vl::MessageSink::instance().set_echo(true);
    EXPECT_EQ(plugin.GetProgramName(), "A program name longer th");
}

TEST_F(PluginLibrary, AProjectEmbeddedInTheLibraryNeedsNoDataFile) {
    // Named project.bin, so no Embedded.dat lies beside the library. Three inputs and one output
    // is a shape no other test here uses, which ties the counts below to this project.
    write_bytes(scratch.Path("project.bin"), make_project_bytes({.inputs = 3, .outputs = 1}));
    const std::string library = scratch.Path("Embedded.so");
    std::string output;
    ASSERT_EQ(run_program(built("tools/embed_project") + " " + scratch.Path("project.bin") + " " +
                              built("plugin/velostrum_vst.so") + " " + library,
                          &output),
              0)
        << output;
    vl::VST_Wrapper plugin(&owner);
    ASSERT_EQ(plugin.Load(library), 0);
    EXPECT_EQ(plugin.NumInputs(), 3);
    EXPECT_EQ(plugin.NumOutputs(), 1);
}

TEST_F(PluginLibrary, NoProjectGivesNoPluginAndTheMessageSaysWhy) {
    const std::string library = install("Lonely", nullptr);
    // This silences only the test program's own sink. The library still writes its message, as the
    // check on logged shows, so that has to be caught at the descriptor.
    vl::MessageSink::instance().set_echo(false);
    vl::VST_Wrapper plugin(&owner);
    int status = 0;
    std::string logged;
    {
        StderrCapture capture(scratch.Path("stderr.txt"));
        status = plugin.Load(library);
        logged = capture.text();
    }
    // Echo and stderr are both back before the checks, so a failing one does not leave later tests
    // silenced.
    vl::MessageSink::instance().set_echo(true);
    EXPECT_NE(status, 0);
    EXPECT_FALSE(plugin.IsLoaded());
    EXPECT_NE(
        logged.find("Lonely: Can't find plugin data file. (" + scratch.Path("Lonely.dat") + ")"),
        std::string::npos)
        << logged;
}

TEST_F(PluginLibrary, AFailedStartUpDoesNotSpoilTheNextInTheSameProcess) {
    const std::vector<uint8_t> project = make_project_bytes();
    const std::string library = install("Retry", &project);
    // Stays open to the end of the test, so the library remains mapped and the failed start and
    // the next one run on the same static state. Without it, unloading could wipe out the very
    // leftovers the test looks for.
    vl::VST_Wrapper keeps_it_loaded(&owner);
    ASSERT_EQ(keeps_it_loaded.Load(library), 0);
    vl::MessageSink::instance().set_echo(false);
    write_bytes(scratch.Path("Retry.dat"), {1, 2, 3});
    vl::VST_Wrapper failing(&owner);
    {
        StderrCapture quiet(scratch.Path("stderr.txt"));
        EXPECT_NE(failing.Load(library), 0);
    }
    // The good project has to be back on disk before the last Load, which reads the data file
    // afresh.
    write_bytes(scratch.Path("Retry.dat"), project);
    vl::VST_Wrapper again(&owner);
    EXPECT_EQ(again.Load(library), 0);
    vl::MessageSink::instance().set_echo(true);
}

// A crash would take down the whole test program, so reaching the end is itself part of the check.
// As in the test above, one open instance keeps the library's static state alive through all the
// rounds.
TEST_F(PluginLibrary, DamagedProjectsGiveNoPluginNeverACrash) {
    const std::vector<uint8_t> good = make_project_bytes();
    const std::string library = install("Damaged", &good);
    vl::VST_Wrapper keeps_it_loaded(&owner);
    ASSERT_EQ(keeps_it_loaded.Load(library), 0);
    vl::MessageSink::instance().set_echo(false);
    // A fixed seed makes the same damage on each run.
    std::mt19937 random(7);
    int refused = 0;
    std::string logged;
    {
        StderrCapture capture(scratch.Path("stderr.txt"));
        for (int i = 0; i < 60; ++i) {
            std::vector<uint8_t> bytes = good;
            // Rounds 0, 3, ... 57 cut the file to a random length from 0 up to one byte short of
            // the whole; the other 40 overwrite up to three random bytes.
            if (i % 3 == 0) {
                bytes.resize(random() % good.size());
            } else {
                for (int c = 0; c < 3; ++c)
                    bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            }
            write_bytes(scratch.Path("Damaged.dat"), bytes);
            vl::VST_Wrapper plugin(&owner);
            if (plugin.Load(library) != 0)
                ++refused;
        }
        logged = capture.text();
    }
    vl::MessageSink::instance().set_echo(true);
    // Only the 20 truncated projects are counted on to be refused. A changed byte may fall in a
    // text or a value where the project still loads.
    EXPECT_GE(refused, 20);
    EXPECT_NE(logged.find("Damaged: "), std::string::npos);
}

}  // namespace

namespace {

// A saw to output 1 and a "Wave Player" beside it whose file is not there.
std::vector<uint8_t> missing_wave_file_project() {
    ProjectShape shape{.inputs = 0, .outputs = 1, .midi = false, .patch_select = false};
    shape.inside = [](Module_Registry& registry, CContainer& top, std::vector<CPlug2*>& outputs) {
        CUG& oscillator = add_module(registry, top, "Oscillator");
        wire(plug_of(oscillator, "Audio Out"), *outputs[0]);
        // Null tells make_project_root that this output is already wired, so it does not connect
        // it a second time.
        outputs[0] = nullptr;
        CUG& player = add_module(registry, top, "Wave Player");
        // The player is left unwired; it is here only for the message about its file.
        plug_of(player, "File Name").SetValueText("no-such-take.wav");
    };
    return make_project_bytes(shape);
}

}  // namespace

TEST_F(PluginLibrary, TheCommandLineHostPrintsAModulesMessageWithoutIdleCalls) {
    const std::vector<uint8_t> project = missing_wave_file_project();
    const std::string library = install("Sampler", &project);
    std::string output;
    ASSERT_EQ(run_program(built("tools/vlhost") + " " + library + " --length 0.5 --output " +
                              scratch.Path("out.wav"),
                          &output),
              0)
        << output;
    // On stderr, with the plug-in's name in front, naming the file.
    const size_t line = output.find("Sampler: ");
    // The second search starts at the plug-in's name, so a file name printed before it does not
    // count. run_program merges stderr into output, which is why the message can be found there.
    ASSERT_NE(line, std::string::npos) << output;
    EXPECT_NE(output.find("no-such-take.wav", line), std::string::npos) << output;
}

namespace {

// The child's side of the unload cycle below: it runs only when the parent names the library.
constexpr char kUnloadCycleVariable[] = "VL_UNLOAD_CYCLE_LIBRARY";

// The least a host can answer: its version for HOST_VERSION and 0 for every other request.
intptr_t cycle_host(vl::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vl::HOST_VERSION ? vl::kVstVersion : 0;
}

}  // namespace

// Loads the library as a scanning host does (no copy kept mapped), plays a few blocks, closes
// the plug-in and unloads the library. Under the sanitizer build the leak checker then looks at
// what the process still holds when it ends.
TEST(PluginUnloadCycle, LoadPlayCloseUnload) {
    // In an ordinary run of the whole program the variable is unset and the test skips itself.
    const char* library = std::getenv(kUnloadCycleVariable);
    if (library == nullptr)
        GTEST_SKIP() << "run by PluginLibrary.ALoadUnloadCycleLeavesNothingBehind";
    // RTLD_NOW makes an unresolved symbol fail here, not in the middle of playing; RTLD_LOCAL
    // keeps the library's symbols from serving others.
    void* module = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    using Entry = vl::AEffect* (*)(vl::HostCallback);
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    vl::AEffect* effect = entry(&cycle_host);
    ASSERT_NE(effect, nullptr);
    // The order matters: open, then rate and block size, then mains on, and only then audio. The
    // rate travels in the float argument, the block size and the on/off switch in the integer one.
    effect->dispatcher(effect, vl::PLUG_OPEN, 0, 0, nullptr, 0.f);
    effect->dispatcher(effect, vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, 44100.f);
    effect->dispatcher(effect, vl::PLUG_SET_BLOCK_SIZE, 0, 256, nullptr, 0.f);
    effect->dispatcher(effect, vl::PLUG_MAINS_CHANGED, 0, 1, nullptr, 0.f);
    std::vector<float> left(256), right(256);
    float* outputs[] = {left.data(), right.data()};
    float peak = 0.0f;
    for (int block = 0; block < 50; ++block) {
        effect->processReplacing(effect, nullptr, outputs, 256);
        for (float sample : left)
            peak = std::max(peak, std::fabs(sample));
    }
    // After 12800 frames, about 0.29 s, the oscillator on the left output must have sounded;
    // otherwise the cycle would have exercised an idle engine. The right output carries silence
    // and is not measured.
    EXPECT_GT(peak, 0.1f);
    effect->dispatcher(effect, vl::PLUG_MAINS_CHANGED, 0, 0, nullptr, 0.f);
    // Must come before dlclose, since the dispatcher's code lies in the library. The effect is not
    // touched again after it.
    effect->dispatcher(effect, vl::PLUG_CLOSE, 0, 0, nullptr, 0.f);
    EXPECT_EQ(::dlclose(module), 0);
}

TEST_F(PluginLibrary, ALoadUnloadCycleLeavesNothingBehind) {
#if !defined(__SANITIZE_ADDRESS__)
    // Returns from the test at run time, so the rest is still compiled in builds without the
    // sanitizer.
    GTEST_SKIP() << "the leak checker comes with the sanitizer build";
#endif
    ProjectShape shape{.inputs = 0, .outputs = 2, .midi = true};
    shape.inside = [](Module_Registry& registry, CContainer& top, std::vector<CPlug2*>& outputs) {
        CUG& oscillator = add_module(registry, top, "Oscillator");
        wire(plug_of(oscillator, "Audio Out"), *outputs[0]);
        outputs[0] = nullptr;
        // These two stay unwired; they add more kinds of module to what is created and torn down
        // in the cycle.
        add_module(registry, top, "Phase Dist Osc");
        add_module(registry, top, "Moog Filter");
    };
    const std::vector<uint8_t> project = make_project_bytes(shape);
    const std::string library = install("Cycle", &project);
    std::string output;
    // The leak report comes when a process ends, so the cycle gets its own. The path uses this
    // process's number because /proc/self/exe, opened from the shell, would name the shell. The
    // variable is set for that one command only.
    const int status = run_program(std::string(kUnloadCycleVariable) + "=" + library + " " +
                                       "/proc/" + std::to_string(::getpid()) + "/exe" +
                                       " --gtest_filter=PluginUnloadCycle.LoadPlayCloseUnload",
                                   &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
    // A skipped test also exits with 0, so this line is what proves that the child really ran the
    // cycle.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}
