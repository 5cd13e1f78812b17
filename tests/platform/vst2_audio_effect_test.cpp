// The plug-in base classes as a host drives them: every call goes through the effect record's
// entries exactly as a host makes it, including the broken calls a careless host makes.
#include <gtest/gtest.h>

#include <xmmintrin.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/vst2/aeffeditor.h"
#include "platform/vst2/audio_effect_x.h"
#include "platform/vst2/plugin_entry.h"
#include "platform/vst2/vst_text.h"

namespace {

using namespace vl;

// What the plug-in asked of its host.
struct HostCall {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

// Holds the host's answers next to the log of calls. A test changes an answer here before it
// triggers the call that asks for it.
struct HostSpy {
    std::vector<HostCall> calls;
    intptr_t version = kVstVersion;
    intptr_t block_size = 441;
    VstTimeInfo time{};
};
// The callback finds its spy through this pointer, so it must be set before the plug-in entry
// runs, which already asks for the host version.
HostSpy* g_host = nullptr;

// Logs the call before choosing an answer, so opcodes answered with 0 are recorded too. The time
// answer is the address of the spy's own record, carried in the integer return value.
intptr_t spy_callback(AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                      float opt) {
    g_host->calls.push_back({opcode, index, value, ptr, opt});
    switch (opcode) {
        case HOST_VERSION:
            return g_host->version;
        case HOST_GET_BLOCK_SIZE:
            return g_host->block_size;
        case HOST_GET_TIME:
            return reinterpret_cast<intptr_t>(&g_host->time);
        case HOST_PROCESS_EVENTS:
            return 1;
        case HOST_CAN_DO:
            return std::strcmp(static_cast<const char*>(ptr), "sendVstEvents") == 0 ? 1 : 0;
        default:
            return 0;
    }
}

// Longer than the 31 characters a parameter name may keep, so the cut is visible. The size check
// counts 40 letters and the terminator.
constexpr char kFortyLetterName[] = "Parameter name of exactly forty letters.";
static_assert(sizeof(kFortyLetterName) == 41);
// Lives outside the effect because it is read after the effect is gone. It keeps growing across
// tests, so compare differences, not totals.
int g_destroyed = 0;

class ProbeEditor : public AEffEditor {
public:
    // The order is top, left, bottom, right, so this panel is 300 high and 400 wide.
    explicit ProbeEditor(AudioEffect* effect) : AEffEditor(effect) { rect_ = {0, 0, 300, 400}; }
    void idle() override { ++idles; }
    int idles = 0;
};

// Plug-in that records what gets through the base class and answers with texts that are too long
// or lack a terminator. The start values of its records, such as -1 for events_seen, mean that the
// method has not been reached.
class ProbeEffect : public AudioEffectX {
public:
    static constexpr int32_t kParams = 3;
    static constexpr int32_t kPrograms = 2;

    explicit ProbeEffect(HostCallback host) : AudioEffectX(host, kPrograms, kParams) {
        // With one output, pin index 0 is the single valid one in the output properties tests.
        setNumInputs(1);
        setNumOutputs(1);
        canProcessReplacing();
    }
    ~ProbeEffect() override { ++g_destroyed; }

    void setParameter(int32_t index, float value) override {
        last_index = index;
        last_value = value;
        ++set_calls;
    }
    // Valid indexes give 0.25, 0.5 and 0.75, so none can be mistaken for the 0 that a bad index
    // gets.
    float getParameter(int32_t index) override { return 0.25f * static_cast<float>(index + 1); }
    void getParameterName(int32_t index, char* text) override {
        ++text_calls;
        std::strcpy(text, index == 1 ? kFortyLetterName : "Short");
    }
    void getProgramName(char* name) override {
        std::strcpy(name, "A program name longer than twenty-four");
    }
    // Writes 200 bytes, more than the 128 of the test's host buffer. The base class therefore has
    // to pass a larger buffer of its own and copy out just the cut text.
    bool getEffectName(char* name) override {
        std::memset(name, 'E', 200);  // no terminator of its own
        return true;
    }
    bool getVendorString(char* text) override {
        std::memset(text, 'V', 100);
        return true;
    }
    // Fills both labels to the last byte, which leaves it to the base class to put a terminator
    // inside each array.
    bool getOutputProperties(int32_t, VstPinProperties* properties) override {
        std::memset(properties->label, 'L', sizeof properties->label);
        std::memset(properties->shortLabel, 'S', sizeof properties->shortLabel);
        properties->flags = PIN_IS_ACTIVE;
        return true;
    }
    // Hands out a pointer to the member itself, so the data stays owned by the effect and lives as
    // long as it does. The size is 12: eleven characters and the terminator.
    int32_t getChunk(void** data, bool) override {
        *data = chunk;
        return sizeof chunk;
    }
    int32_t setChunk(void*, int32_t size, bool) override {
        last_chunk_size = size;
        return 1;
    }
    // Keeps a copy, because the text belongs to the caller and may be gone after the call. Copying
    // reads up to the terminator, so the base class must have supplied one.
    int32_t canDo(const char* text) override {
        can_do_text = text;
        return 1;
    }
    int32_t processEvents(VstEvents* events) override {
        events_seen = events->numEvents;
        return 1;
    }
    // Reads the SSE control register during the call, since the caller's mode is back in place
    // once processing returns.
    void processReplacing(float**, float**, int32_t frames) override {
        csr_inside = _mm_getcsr();
        frames_seen = frames;
    }
    void resume() override { ++resumes; }
    void suspend() override { ++suspends; }

    int32_t last_index = -1;
    float last_value = -1;
    int set_calls = 0;
    int text_calls = 0;
    char chunk[12] = "chunk bytes";
    int32_t last_chunk_size = 0;
    std::string can_do_text;
    int32_t events_seen = -1;
    uint32_t csr_inside = 0;
    int32_t frames_seen = 0;
    int resumes = 0;
    int suspends = 0;
};

AudioEffect* make_probe(HostCallback host) {
    return new ProbeEffect(host);
}
// Stands for a plug-in whose construction fails. The entry has to catch this, as the test expects
// a null result and no exception.
AudioEffect* make_throwing(HostCallback) {
    throw std::runtime_error("no");
}

// Gives each test a new spy and a new effect, built through the real entry. Tests then act as the
// host through the record and look at the outcome through probe.
class Vst2AudioEffect : public ::testing::Test {
protected:
    // The spy is connected first because the entry calls back at once. The cast to ProbeEffect
    // holds because make_probe creates nothing else.
    void SetUp() override {
        g_host = &host;
        effect = run_plugin_entry(spy_callback, make_probe);
        ASSERT_NE(effect, nullptr);
        probe = static_cast<ProbeEffect*>(AudioEffect::fromAeffect(effect));
        ASSERT_NE(probe, nullptr);
    }
    // Closing deletes the effect, so a test that closes it itself must set effect to null, or it
    // would be deleted twice. The spy is disconnected last, so that callbacks made while closing
    // still find it.
    void TearDown() override {
        if (effect != nullptr)
            call(PLUG_CLOSE);
        g_host = nullptr;
    }
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // A host buffer filled with a mark, to see how much of it the plug-in wrote.
    std::string text(int32_t opcode, int32_t index, char (&buffer)[128]) {
        // With the marks in place, an empty result proves that a terminator was written: an
        // untouched buffer would come back as 128 marks. The bounded length also covers a missing
        // terminator.
        std::memset(buffer, 'X', sizeof buffer);
        call(opcode, index, 0, buffer);
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }

    HostSpy host;
    AEffect* effect = nullptr;
    ProbeEffect* probe = nullptr;
};

TEST_F(Vst2AudioEffect, EntryAsksTheHostVersionAndFillsTheRecord) {
    // The version must be the first thing asked, before any other request made during
    // construction.
    EXPECT_EQ(host.calls.front().opcode, HOST_VERSION);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numParams, ProbeEffect::kParams);
    EXPECT_EQ(effect->numPrograms, ProbeEffect::kPrograms);
    EXPECT_EQ(effect->flags & EFFECT_CAN_REPLACE, EFFECT_CAN_REPLACE);
    // Null tells the host that there is no double precision processing.
    EXPECT_EQ(effect->processDoubleReplacing, nullptr);
    EXPECT_EQ(call(PLUG_GET_VST_VERSION), kVstVersion);
    EXPECT_EQ(call(PLUG_IDENTIFY), four_char_code('N', 'v', 'E', 'f'));
    EXPECT_EQ(call(9999), 0);
}

TEST(Vst2PluginEntry, GivesNoPluginToAHostWithoutVersionOrWhenConstructionFails) {
    HostSpy host;
    g_host = &host;
    host.version = 0;
    EXPECT_EQ(run_plugin_entry(spy_callback, make_probe), nullptr);
    host.version = kVstVersion;
    EXPECT_EQ(run_plugin_entry(nullptr, make_probe), nullptr);
    EXPECT_EQ(run_plugin_entry(spy_callback, make_throwing), nullptr);
    g_host = nullptr;
}

TEST_F(Vst2AudioEffect, TextsAreCutToTheirConventionAndTerminated) {
    char buffer[128];
    // The 31 letters fill bytes 0 to 30 and the terminator is byte 31, so byte 32 must still hold
    // the mark.
    EXPECT_EQ(text(PLUG_GET_PARAM_NAME, 1, buffer), std::string(kFortyLetterName, 31));
    EXPECT_EQ(buffer[32], 'X') << "nothing written past the terminator";
    EXPECT_EQ(text(PLUG_GET_PROGRAM_NAME, 0, buffer), "A program name longer th");
    // Program names keep 24 characters, with the terminator at byte 24.
    EXPECT_EQ(buffer[25], 'X');
    EXPECT_EQ(text(PLUG_GET_EFFECT_NAME, 0, buffer), std::string(31, 'E'));
    EXPECT_EQ(text(PLUG_GET_VENDOR_STRING, 0, buffer), std::string(63, 'V'));
    EXPECT_EQ(buffer[64], 'X');
    EXPECT_EQ(text(PLUG_GET_PRODUCT_STRING, 0, buffer), "") << "unanswered: empty, not garbage";

    VstPinProperties pin;
    std::memset(&pin, 'X', sizeof pin);
    ASSERT_EQ(call(PLUG_GET_OUTPUT_PROPERTIES, 0, 0, &pin), 1);
    EXPECT_EQ(std::string(pin.label), std::string(63, 'L'));
    EXPECT_EQ(std::string(pin.shortLabel), std::string(7, 'S'));
    EXPECT_EQ(pin.flags, PIN_IS_ACTIVE);
    EXPECT_EQ(pin.future[0], 0) << "the rest of the record is cleared";
}

TEST_F(Vst2AudioEffect, BadIndexesGetSafeAnswersWithoutReachingThePlugin) {
    char buffer[128];
    // One below the range, one past its end and the largest value. Index 3 is also past the two
    // programs and the single output, so the same list serves the program and pin calls.
    for (int32_t index : {-1, ProbeEffect::kParams, std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(text(PLUG_GET_PARAM_NAME, index, buffer), "") << index;
        EXPECT_EQ(text(PLUG_GET_PARAM_DISPLAY, index, buffer), "") << index;
        EXPECT_EQ(effect->getParameter(effect, index), 0.f) << index;
        effect->setParameter(effect, index, 0.5f);
        EXPECT_EQ(call(PLUG_CAN_BE_AUTOMATED, index), 0) << index;
        EXPECT_EQ(text(PLUG_GET_PROGRAM_NAME_INDEXED, index, buffer), "") << index;
        EXPECT_EQ(call(PLUG_COPY_PROGRAM, index), 0) << index;
        EXPECT_EQ(call(PLUG_GET_OUTPUT_PROPERTIES, index, 0, buffer), 0) << index;
    }
    // The counters show that bad indexes were stopped in the base class and not merely answered
    // with harmless values by the plug-in.
    EXPECT_EQ(probe->text_calls, 0);
    EXPECT_EQ(probe->set_calls, 0);
    EXPECT_EQ(call(PLUG_CAN_BE_AUTOMATED, 2), 1);

    // Selects program 1 first so that a wrong fallback to program 0 would show.
    call(PLUG_SET_PROGRAM, 0, 1);
    // The last value has its low 32 bits all zero. Narrowed before the range check it would become
    // program 0, which is valid, and the selection would change.
    for (intptr_t program : {intptr_t{-1}, intptr_t{ProbeEffect::kPrograms}, intptr_t{1} << 40})
        call(PLUG_SET_PROGRAM, 0, program);
    EXPECT_EQ(call(PLUG_GET_PROGRAM), 1);
}

TEST_F(Vst2AudioEffect, NullPointersAndBadSizesAreRefused) {
    // The value 16 is a plausible chunk size, so PLUG_SET_CHUNK has to refuse because of the null
    // pointer and not because of the size.
    for (int32_t opcode :
         {PLUG_GET_PARAM_NAME, PLUG_GET_PROGRAM_NAME, PLUG_GET_EFFECT_NAME, PLUG_SET_PROGRAM_NAME,
          PLUG_GET_CHUNK, PLUG_SET_CHUNK, PLUG_CAN_DO, PLUG_PROCESS_EVENTS,
          PLUG_GET_OUTPUT_PROPERTIES, PLUG_EDIT_GET_RECT, PLUG_GET_PROGRAM_NAME_INDEXED})
        EXPECT_EQ(call(opcode, 0, 16, nullptr), 0) << opcode;
    char data[4] = {};
    EXPECT_EQ(call(PLUG_SET_CHUNK, 0, 0, data), 0);
    EXPECT_EQ(call(PLUG_SET_CHUNK, 0, -5, data), 0);
    // This size does not fit the 32-bit parameter of setChunk, so it has to be checked before it
    // is narrowed.
    EXPECT_EQ(call(PLUG_SET_CHUNK, 0, intptr_t{1} << 40, data), 0);
    EXPECT_EQ(probe->last_chunk_size, 0);
    EXPECT_EQ(call(PLUG_SET_CHUNK, 1, 4, data), 1);
    EXPECT_EQ(probe->last_chunk_size, 4);

    VstEvents broken{};
    broken.numEvents = -3;
    EXPECT_EQ(call(PLUG_PROCESS_EVENTS, 0, 0, &broken), 0);
    EXPECT_EQ(probe->events_seen, -1);
    // An empty list is valid and is passed on, which changes events_seen from -1 to 0. A negative
    // count leaves it at -1.
    broken.numEvents = 0;
    EXPECT_EQ(call(PLUG_PROCESS_EVENTS, 0, 0, &broken), 1);
    EXPECT_EQ(probe->events_seen, 0);
}

TEST_F(Vst2AudioEffect, ChunkAnswersTheSizeAndThePluginsData) {
    // Starts with an address that is not null, so the comparison succeeds only if the call
    // replaced it.
    void* data = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(call(PLUG_GET_CHUNK, 0, 0, &data), 12);
    EXPECT_EQ(data, probe->chunk);
}

TEST_F(Vst2AudioEffect, ParameterValuesAreClampedAndNonFiniteOnesDropped) {
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {1.5f, 1.f}, {-2.f, 0.f}};
    for (const auto& [sent, seen] : cases) {
        effect->setParameter(effect, 2, sent);
        EXPECT_EQ(probe->last_value, seen) << sent;
        EXPECT_EQ(probe->last_index, 2);
    }
    // Infinity is not clamped to 1 like 1.5 is: neither of these two calls may reach the plug-in,
    // so the count stays the same.
    const int before = probe->set_calls;
    effect->setParameter(effect, 0, std::numeric_limits<float>::quiet_NaN());
    effect->setParameter(effect, 0, std::numeric_limits<float>::infinity());
    EXPECT_EQ(probe->set_calls, before);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.75f);
}

TEST_F(Vst2AudioEffect, HostTextsReachThePluginTerminated) {
    // Must be at least as long as the bound that is checked below, otherwise reading up to that
    // bound would leave the vector.
    std::vector<char> overlong(600, 'a');  // no terminator anywhere
    call(PLUG_CAN_DO, 0, 0, overlong.data());
    EXPECT_EQ(probe->can_do_text.size(), kVstScratchTextBytes - 1);
    EXPECT_EQ(call(PLUG_CAN_DO, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    EXPECT_EQ(probe->can_do_text, "receiveVstMidiEvent");
}

TEST_F(Vst2AudioEffect, ProcessRunsWithFlushToZeroAndRestoresTheHostsMode) {
    float in[8] = {}, out[8] = {};
    float* ins[] = {in};
    float* outs[] = {out};
    const uint32_t before = _mm_getcsr();
    effect->processReplacing(effect, ins, outs, 8);
    EXPECT_EQ(probe->frames_seen, 8);
    // 0x8000 is flush-to-zero and 0x0040 is denormals-are-zero in the SSE control register. Both
    // must be on while the plug-in processes.
    EXPECT_EQ(probe->csr_inside & 0x8040u, 0x8040u);
    EXPECT_EQ(_mm_getcsr(), before);
    // Cleared so that a later call that gets through with 8 frames would be noticed. Zero frames
    // or a missing channel list must not reach the plug-in.
    probe->frames_seen = 0;
    effect->processReplacing(effect, ins, outs, 0);
    effect->processReplacing(effect, ins, nullptr, 8);
    effect->processReplacing(effect, nullptr, outs, 8);
    EXPECT_EQ(probe->frames_seen, 0);
}

TEST_F(Vst2AudioEffect, SwitchingRateAndBlockSizeRouteWithChecks) {
    call(PLUG_MAINS_CHANGED, 0, 1);
    call(PLUG_MAINS_CHANGED, 0, 0);
    EXPECT_EQ(probe->resumes, 1);
    EXPECT_EQ(probe->suspends, 1);
    call(PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, 48000.f);
    call(PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, std::numeric_limits<float>::quiet_NaN());
    call(PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, -1.f);
    EXPECT_EQ(probe->getSampleRate(), 48000.f);
    // Rates no audio interface has would overflow the engine's 64-bit sample times.
    for (const float rate : {1e30f, std::numeric_limits<float>::infinity(), 4.1e6f, 0.5f,
                             std::numeric_limits<float>::denorm_min()}) {
        call(PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, rate);
        EXPECT_EQ(probe->getSampleRate(), 48000.f) << rate;
    }
    // Both ends of the accepted range, 4.0e6 and 1, are included, while 4.1e6 and 0.5 were refused
    // above.
    call(PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, 4.0e6f);
    EXPECT_EQ(probe->getSampleRate(), 4.0e6f);
    call(PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, 1.f);
    EXPECT_EQ(probe->getSampleRate(), 1.f);
    // The two sizes that follow are refused and leave 997 in place.
    call(PLUG_SET_BLOCK_SIZE, 0, 997);
    call(PLUG_SET_BLOCK_SIZE, 0, 0);
    call(PLUG_SET_BLOCK_SIZE, 0, intptr_t{1} << 40);
    EXPECT_EQ(probe->getBlockSize(), 997);
}

TEST_F(Vst2AudioEffect, RequestsReachTheHostWithTheirArguments) {
    // Drops what was logged while the effect was built, so the size checks count just the calls
    // made here.
    host.calls.clear();
    // Sets the plug-in's own parameter and also reports the change to the host, so both sides are
    // checked.
    probe->setParameterAutomated(1, 0.625f);
    EXPECT_EQ(probe->last_index, 1);
    EXPECT_EQ(probe->last_value, 0.625f);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, HOST_AUTOMATE);
    EXPECT_EQ(host.calls[0].index, 1);
    EXPECT_EQ(host.calls[0].opt, 0.625f);
    probe->setParameterAutomated(7, 0.5f);
    EXPECT_EQ(host.calls.size(), 1u) << "an index out of range is not reported";

    probe->wantEvents();
    EXPECT_EQ(host.calls.back().opcode, HOST_WANT_MIDI);
    EXPECT_EQ(host.calls.back().value, 1);
    VstEvents events{};
    EXPECT_TRUE(probe->sendVstEventsToHost(&events));
    EXPECT_EQ(host.calls.back().ptr, &events);
    // The host's record is returned by address, not as a copy, and the requested flags travel in
    // the value argument.
    EXPECT_EQ(probe->getTimeInfo(TIME_TEMPO_VALID), &host.time);
    EXPECT_EQ(host.calls.back().value, TIME_TEMPO_VALID);
    // Asks the host for its block size and also stores the answer, as the next line confirms.
    EXPECT_EQ(probe->updateBlockSize(), 441);
    EXPECT_EQ(probe->getBlockSize(), 441);
    EXPECT_EQ(probe->canHostDo("sendVstEvents"), 1);
    EXPECT_EQ(probe->canHostDo("other"), 0);
    // A host that reports version 0 is treated as version 1.
    host.version = 0;
    EXPECT_EQ(probe->getMasterVersion(), 1);
}

TEST_F(Vst2AudioEffect, EditorCallsGoToTheEditorOnly) {
    ERect* rect = nullptr;
    EXPECT_EQ(call(PLUG_EDIT_GET_RECT, 0, 0, &rect), 0) << "no editor yet";
    auto* editor = new ProbeEditor(probe);
    probe->setEditor(editor);
    EXPECT_EQ(effect->flags & EFFECT_HAS_EDITOR, EFFECT_HAS_EDITOR);
    ASSERT_EQ(call(PLUG_EDIT_GET_RECT, 0, 0, &rect), 1);
    EXPECT_EQ(rect->bottom, 300);
    EXPECT_EQ(rect->right, 400);
    call(PLUG_EDIT_IDLE);
    EXPECT_EQ(editor->idles, 0) << "idle before open is not passed on";
    // Just its address matters here, standing in for the parent window handle.
    int parent = 0;
    EXPECT_EQ(call(PLUG_EDIT_OPEN, 0, 0, &parent), 1);
    EXPECT_EQ(editor->systemWindow(), &parent);
    call(PLUG_EDIT_IDLE);
    EXPECT_EQ(editor->idles, 1);
    call(PLUG_EDIT_CLOSE);
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(Vst2AudioEffect, CloseDeletesThePlugin) {
    const int before = g_destroyed;
    EXPECT_EQ(call(PLUG_CLOSE), 1);
    // Keeps TearDown from closing the deleted effect again.
    effect = nullptr;
    EXPECT_EQ(g_destroyed, before + 1);
}

TEST(Vst2Text, CopyCutsAndTerminatesAndReadStopsAtTheBound) {
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    // The limit counts characters without the terminator, so the target needs one byte more: four
    // letters, the terminator at byte 4, and byte 5 untouched.
    copy_vst_text(buffer, "abcdefghij", 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], 'X');
    // A null target must simply return; a crash here would be the failure.
    copy_vst_text(nullptr, "abc", 4);
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    // The bound is below the array's length, so reading has to stop by count, as there is no
    // terminator to find.
    EXPECT_EQ(read_vst_text(unterminated, 3), "abc");
    EXPECT_EQ(read_vst_text(nullptr, 3), "");
}

}  // namespace
