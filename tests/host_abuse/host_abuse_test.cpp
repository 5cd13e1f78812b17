// The built plug-in library driven through the raw VST 2 ABI by a host that does everything a
// host should not: odd and changing block sizes, frame counts of 0 and below, process before
// resume, bad sample rates, parameters and programs out of range, garbage and cut-off chunks,
// hostile event lists, every opcode with zeroed arguments, editor calls while running, many
// open/close and load/unload cycles, and calls from a second thread while the audio thread
// runs. The project is the demo synth (a host parameter, programs, MIDI in, stereo out). Every
// case must leave no sanitizer report and only finite output.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst2/vst_events.h"
#include "platform/vst2/vst_records.h"
#include "plugin/document_project_services.h"
#include "tools/make_demo_project/demo_project.h"

namespace {

// Each test loads the library through Library, opens one or more plug-ins through Instance, and
// then sends opcodes and renders blocks in an order of its own. Installed supplies the library
// file, made once per process on first use and shared by the tests. Instance::render carries most
// of the checking: it answers false when an output sample is not finite or when the frame after
// the block was written to. An Instance has to be destroyed before the Library it came from, since
// closing it runs code in that library.
constexpr int32_t kDeclaredBlock = 512;
constexpr float kRate = 44100.f;

// Answers three questions and gives 0 to the rest. The rate and block size here are fixed at 44100
// and 512, so a test that resumes with 64 frames or 48000 Hz also makes the host's answers
// disagree with what it dispatched.
intptr_t host_callback(vl::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    switch (opcode) {
        case vl::HOST_VERSION:
            return vl::kVstVersion;
        case vl::HOST_GET_SAMPLE_RATE:
            return static_cast<intptr_t>(kRate);
        case vl::HOST_GET_BLOCK_SIZE:
            return kDeclaredBlock;
        default:
            return 0;
    }
}

// A copy of the built plug-in with the demo project beside it, in a folder of its own.
class Installed {
public:
    Installed() {
        // mkdtemp writes the folder's final name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/vl_abuse_XXXXXX";
        const char* made = mkdtemp(pattern);
        folder_ = made != nullptr ? made : "/tmp";
        library_ = folder_ + "/Abuse.so";
        std::filesystem::copy_file(std::string(VELOSTRUM_BINARY_DIR) + "/plugin/velostrum_vst.so",
                                   library_);
        const DocumentProjectServices services("", "");
        // The project is built with the registry owned by services, and is written under the
        // library's base name: Abuse.dat next to Abuse.so.
        const std::vector<uint8_t> project = demo::demo_project_bytes(services.Registry());
        std::ofstream(folder_ + "/Abuse.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(project.data()),
                   static_cast<std::streamsize>(project.size()));
    }
    ~Installed() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& library() const { return library_; }

private:
    std::string folder_;
    std::string library_;
};

// The function-local static is built on the first call and destroyed at process exit, so the files
// stay in place for each later dlopen, including the repeated ones in LoadUnloadCycles.
const Installed& installed() {
    static const Installed copy;
    return copy;
}

// One dlopen of the library.
class Library {
public:
    // A failed dlopen or a missing symbol leaves entry_ null. Instance then keeps a null effect,
    // which the tests catch with their first assertion instead of calling through a null pointer.
    Library() {
        handle_ = ::dlopen(installed().library().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr)
            entry_ = reinterpret_cast<vl::PluginEntryProc>(::dlsym(handle_, "VSTPluginMain"));
    }
    ~Library() {
        if (handle_ != nullptr)
            ::dlclose(handle_);
    }
    // A copy would hold the same handle and close it a second time.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    vl::PluginEntryProc entry() const { return entry_; }

private:
    void* handle_ = nullptr;
    vl::PluginEntryProc entry_ = nullptr;
};

// One plug-in instance, driven through its record only.
class Instance {
public:
    // PLUG_OPEN is sent here and PLUG_CLOSE in the destructor, both only when the entry point
    // returned an effect. The other methods use effect_ unchecked, so a test must assert that
    // effect() is not null before it calls them.
    explicit Instance(const Library& library) {
        effect_ = library.entry() != nullptr ? library.entry()(&host_callback) : nullptr;
        if (effect_ != nullptr)
            dispatch(vl::PLUG_OPEN);
    }
    ~Instance() {
        if (effect_ != nullptr)
            dispatch(vl::PLUG_CLOSE);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    vl::AEffect* effect() const { return effect_; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) const {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }
    // Rate and block size go in first and the mains switch last, so the plug-in already knows both
    // when it is turned on. It may be called with a block smaller than the ones rendered later.
    void resume(float rate = kRate, intptr_t block = kDeclaredBlock) const {
        dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, rate);
        dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, block);
        dispatch(vl::PLUG_MAINS_CHANGED, 0, 1);
    }
    void suspend() const { dispatch(vl::PLUG_MAINS_CHANGED, 0, 0); }
    // The event stays valid until the next block, as the format asks of a host.
    void note(int32_t delta, uint8_t status, uint8_t key, uint8_t velocity) {
        event_ = {};
        event_.type = vl::VST_EVENT_MIDI;
        event_.byteSize = vl::kVstMidiEventByteSize;
        event_.deltaFrames = delta;
        event_.midiData[0] = static_cast<char>(status);
        event_.midiData[1] = static_cast<char>(key);
        event_.midiData[2] = static_cast<char>(velocity);
        list_ = {};
        list_.numEvents = 1;
        list_.events[0] = reinterpret_cast<vl::VstEvent*>(&event_);
        dispatch(vl::PLUG_PROCESS_EVENTS, 0, 0, &list_);
    }
    // One block through processReplacing (or the accumulating process); answers whether every
    // output sample was finite. Buffers are one frame longer than the block, and that frame
    // must stay untouched.
    bool render(int32_t frames, bool replacing = true) {
        const size_t length = static_cast<size_t>(std::max(frames, 0)) + 1;
        // Outputs start from zeros on each call, so the accumulating process adds to silence and
        // its result can be judged like that of processReplacing.
        out_.assign(static_cast<size_t>(effect_->numOutputs), std::vector<float>(length, 0.f));
        in_.assign(static_cast<size_t>(effect_->numInputs), std::vector<float>(length, 0.f));
        std::vector<float*> outs, ins;
        for (auto& channel : out_) {
            // The guard goes in after assign has sized the outer vectors, so the pointers gathered
            // here stay valid through the call. Input channels get the extra frame too, but it is
            // not checked.
            channel.back() = kGuard;
            outs.push_back(channel.data());
        }
        for (auto& channel : in_)
            ins.push_back(channel.data());
        (replacing ? effect_->processReplacing : effect_->process)(effect_, ins.data(), outs.data(),
                                                                   frames);
        for (const auto& channel : out_) {
            if (channel.back() != kGuard)
                return false;
            // Stops one short of the end to leave out the guard. With a count of 0 or below the
            // channel has one element, the loop does not run, and the guard alone decides.
            for (size_t i = 0; i + 1 < channel.size(); ++i)
                if (!std::isfinite(channel[i]))
                    return false;
        }
        return true;
    }
    // Looks at the buffers of the latest render only and skips the guard, which at 12345 would
    // otherwise always be the loudest sample.
    float peak() const {
        float found = 0.f;
        for (const auto& channel : out_)
            for (size_t i = 0; i + 1 < channel.size(); ++i)
                found = std::max(found, std::fabs(channel[i]));
        return found;
    }
    // Index 1 asks for the current program and 0 for the whole bank. The bytes are copied out at
    // once, so the result does not depend on how long the plug-in keeps its own buffer; a null
    // pointer or a size of 0 or less gives an empty vector.
    std::vector<uint8_t> chunk(bool program) const {
        void* data = nullptr;
        const intptr_t size = dispatch(vl::PLUG_GET_CHUNK, program ? 1 : 0, 0, &data);
        if (data == nullptr || size <= 0)
            return {};
        return {static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size};
    }

private:
    // A whole number that a float holds exactly, so comparing it with != is reliable.
    static constexpr float kGuard = 12345.f;
    vl::AEffect* effect_ = nullptr;
    vl::VstMidiEvent event_{};
    vl::VstEvents list_{};
    std::vector<std::vector<float>> out_, in_;
};

class HostAbuse : public ::testing::Test {
protected:
    // The fixture outlives the test body, so an Instance local to a test is closed before dlclose
    // runs.
    Library library;
};

TEST_F(HostAbuse, TheDemoPluginStartsAndSounds) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    ASSERT_EQ(plugin.effect()->magic, vl::kEffectMagic);
    plugin.resume();
    plugin.note(0, 0x90, 57, 110);
    float loudest = 0.f;
    // 40 blocks of 512 are 20480 frames, about 0.46 s at 44100 Hz, which leaves a slow attack time
    // to pass the 0.01 threshold. The loudest block counts, not the last.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(plugin.render(kDeclaredBlock));
        loudest = std::max(loudest, plugin.peak());
    }
    EXPECT_GT(loudest, 0.01f);
}

TEST_F(HostAbuse, BlockSizesVaryPerCallAndExceedTheDeclaredMaximum) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    // The plug-in is told 64 frames, so each size from 65 up breaks that promise; 8192 is 128
    // times the declared block.
    plugin.resume(kRate, 64);
    plugin.note(0, 0x90, 60, 100);
    // The fixed seed makes the sizes and the choice of process call the same on each run, so a
    // failure can be repeated.
    std::mt19937 random(3);
    const std::vector<int32_t> sizes = {1, 2, 3, 63, 64, 65, 511, 512, 513, 4096, 8191, 8192};
    for (int round = 0; round < 3; ++round) {
        for (const int32_t frames : sizes)
            ASSERT_TRUE(plugin.render(frames, random() % 2 == 0)) << frames;
    }
    for (int i = 0; i < 40; ++i) {
        const int32_t frames = 1 + static_cast<int32_t>(random() % 8192);
        ASSERT_TRUE(plugin.render(frames)) << frames;
    }
}

TEST_F(HostAbuse, FrameCountsOfZeroAndBelowWriteNothing) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    plugin.resume();
    // A cast of a negative count to an unsigned size would be enormous, which is why the lowest
    // int32_t is in the list beside plain 0 and -1.
    for (const int32_t frames : {0, -1, -512, std::numeric_limits<int32_t>::min()}) {
        EXPECT_TRUE(plugin.render(frames)) << frames;
        EXPECT_TRUE(plugin.render(frames, false)) << frames;
    }
    // An ordinary block afterwards shows that the odd counts left the plug-in able to process.
    EXPECT_TRUE(plugin.render(kDeclaredBlock));
}

TEST_F(HostAbuse, ProcessBeforeResumeAndAfterSuspend) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    // The note arrives before any rate or block size has been dispatched, so the first two blocks
    // run on whatever state opening alone has set up.
    plugin.note(0, 0x90, 60, 100);
    EXPECT_TRUE(plugin.render(256));
    EXPECT_TRUE(plugin.render(256, false));
    plugin.resume();
    EXPECT_TRUE(plugin.render(256));
    plugin.suspend();
    EXPECT_TRUE(plugin.render(256));
    // A second suspend with no resume between them, followed by the accumulating call, covers a
    // host that repeats the switch.
    plugin.suspend();
    EXPECT_TRUE(plugin.render(256, false));
}

TEST_F(HostAbuse, SampleRatesChangeWithAndWithoutSuspendAndBadRatesAreIgnored) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    plugin.resume();
    plugin.note(0, 0x90, 64, 100);
    // NaN fails each ordered comparison and denorm_min is above zero, so neither is caught by a
    // plain check for rates of 0 or less. Valid rates stand at both ends, so the last blocks run
    // after a return to a normal rate.
    const float rates[] = {48000.f,
                           0.f,
                           -44100.f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           1e30f,
                           std::numeric_limits<float>::denorm_min(),
                           1.f,
                           4.0e6f,
                           22050.f};
    for (const float rate : rates) {
        // While running, as some hosts do...
        plugin.dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, rate);
        ASSERT_TRUE(plugin.render(300)) << rate;
        // ...and around a suspend, as the format asks.
        plugin.suspend();
        plugin.dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, rate);
        plugin.dispatch(vl::PLUG_MAINS_CHANGED, 0, 1);
        ASSERT_TRUE(plugin.render(300)) << rate;
    }
}

TEST_F(HostAbuse, ParametersOutOfRangeAndNaNOnValidAndInvalidIndices) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    ASSERT_GE(plugin.effect()->numParams, 1);
    plugin.resume();
    plugin.note(0, 0x90, 60, 100);
    vl::AEffect* effect = plugin.effect();
    const float values[] = {0.5f,
                            -1.f,
                            2.f,
                            1e30f,
                            -1e30f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    // The first two are the ends of the valid range and are the same index when there is one
    // parameter. The others lie just past the end, just below 0, and far out on both sides.
    const int32_t indices[] = {0,
                               effect->numParams - 1,
                               effect->numParams,
                               -1,
                               1 << 20,
                               std::numeric_limits<int32_t>::min()};
    char text[256];
    for (const int32_t index : indices) {
        for (const float value : values) {
            effect->setParameter(effect, index, value);
            // Whatever was written, and even for an index that names no parameter, the value read
            // back must be a finite number from 0 to 1.
            const float back = effect->getParameter(effect, index);
            EXPECT_TRUE(std::isfinite(back)) << index << " " << value;
            EXPECT_GE(back, 0.f) << index << " " << value;
            EXPECT_LE(back, 1.f) << index << " " << value;
            for (const int32_t opcode :
                 {vl::PLUG_GET_PARAM_NAME, vl::PLUG_GET_PARAM_DISPLAY, vl::PLUG_GET_PARAM_LABEL}) {
                // Filled with a non-zero byte, so a terminator found afterwards can only have been
                // written by the plug-in. An opcode that leaves the text alone for a bad index
                // fails here.
                std::memset(text, 0x55, sizeof text);
                plugin.dispatch(opcode, index, 0, text);
                EXPECT_NE(std::memchr(text, 0, sizeof text), nullptr) << opcode;
            }
            plugin.dispatch(vl::PLUG_CAN_BE_AUTOMATED, index);
            ASSERT_TRUE(plugin.render(128)) << index << " " << value;
        }
    }
}

TEST_F(HostAbuse, GarbageEveryTruncationAndHugeSizesOfChunks) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    plugin.resume();
    plugin.note(0, 0x90, 60, 100);
    for (const bool program : {false, true}) {
        const std::vector<uint8_t> real = plugin.chunk(program);
        ASSERT_FALSE(real.empty());
        // Lengths run from 1 to one byte short of the full chunk, and the plug-in is not reset
        // between them, so each cut is loaded on top of what the previous one left. A block is
        // rendered after lengths 16, 32, 48 and so on.
        for (size_t length = 1; length < real.size(); ++length) {
            // A buffer of exactly that many bytes: any read beyond is a sanitizer report.
            std::vector<uint8_t> cut(real.begin(), real.begin() + static_cast<long>(length));
            plugin.dispatch(vl::PLUG_SET_CHUNK, program ? 1 : 0, static_cast<intptr_t>(length),
                            cut.data());
            if (length % 16 == 0) {
                ASSERT_TRUE(plugin.render(64)) << length;
            }
        }
        std::mt19937 random(program ? 11 : 12);
        for (int i = 0; i < 200; ++i) {
            // Lengths run from 1 to twice the real chunk, so garbage is tried both shorter and
            // longer than the real thing.
            std::vector<uint8_t> garbage(1 + random() % (2 * real.size()));
            for (uint8_t& byte : garbage)
                byte = static_cast<uint8_t>(random());
            if (i % 2 == 0)  // the real header, garbage after it
                std::copy_n(real.begin(), std::min(garbage.size(), size_t{16}), garbage.begin());
            plugin.dispatch(vl::PLUG_SET_CHUNK, program ? 1 : 0,
                            static_cast<intptr_t>(garbage.size()), garbage.data());
        }
        ASSERT_TRUE(plugin.render(64));
        // Sizes no chunk can have are refused before anything is read.
        uint8_t small[16] = {};
        // Besides 0 and negative sizes there is 2147483648, one more than an int32_t can hold,
        // which would turn negative if it were cut to 32 bits.
        for (const intptr_t size : {intptr_t{0}, intptr_t{-1}, intptr_t{-16},
                                    intptr_t{std::numeric_limits<int32_t>::max()} + 1,
                                    std::numeric_limits<intptr_t>::min()}) {
            EXPECT_EQ(plugin.dispatch(vl::PLUG_SET_CHUNK, program ? 1 : 0, size, small), 0) << size;
        }
        // Here the size is plausible and only the pointer is null, so the refusal has to come from
        // the pointer.
        EXPECT_EQ(plugin.dispatch(vl::PLUG_SET_CHUNK, program ? 1 : 0, 16, nullptr), 0);
        // The real chunk still goes in, and the plug-in still sounds.
        std::vector<uint8_t> again = real;
        plugin.dispatch(vl::PLUG_SET_CHUNK, program ? 1 : 0, static_cast<intptr_t>(again.size()),
                        again.data());
        ASSERT_TRUE(plugin.render(kDeclaredBlock));
    }
}

TEST_F(HostAbuse, ProgramsOutOfRange) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    plugin.resume();
    const int32_t programs = plugin.effect()->numPrograms;
    char name[256];
    // The value argument is as wide as a pointer while the index argument has 32 bits. So 1 << 40
    // reaches PLUG_SET_PROGRAM whole, but the casts below turn it into 0, as they do the lowest
    // intptr_t.
    for (const intptr_t program :
         {intptr_t{-1}, intptr_t{programs}, intptr_t{programs + 1}, intptr_t{1} << 40,
          std::numeric_limits<intptr_t>::min(), intptr_t{0}}) {
        plugin.dispatch(vl::PLUG_SET_PROGRAM, 0, program);
        // It does not matter which program is current after a bad request, only that it is an
        // existing one.
        const intptr_t current = plugin.dispatch(vl::PLUG_GET_PROGRAM);
        EXPECT_GE(current, 0) << program;
        EXPECT_LT(current, programs) << program;
        std::memset(name, 0x55, sizeof name);
        plugin.dispatch(vl::PLUG_GET_PROGRAM_NAME_INDEXED, static_cast<int32_t>(program), 0, name);
        EXPECT_NE(std::memchr(name, 0, sizeof name), nullptr);
        plugin.dispatch(vl::PLUG_COPY_PROGRAM, static_cast<int32_t>(program));
        ASSERT_TRUE(plugin.render(128)) << program;
    }
}

TEST_F(HostAbuse, EventListsWithHostileDeltasAndCounts) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    plugin.resume(kRate, 256);
    constexpr int kEvents = 8;
    vl::VstMidiEvent records[kEvents] = {};
    // Begins like the format's event list but has room for eight slots, so it can be passed
    // through the same untyped pointer.
    struct {
        int32_t numEvents;
        intptr_t reserved;
        vl::VstEvent* events[kEvents];
    } list{};
    // The block is 256 frames, so 255 is the last valid offset and 256 the first one outside. The
    // extremes would overflow if a position were added to them without care.
    const int32_t deltas[] = {
        -1, 255, 256, 257, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
        0,  100};
    for (int i = 0; i < kEvents; ++i) {
        records[i].type = vl::VST_EVENT_MIDI;
        records[i].byteSize = vl::kVstMidiEventByteSize;
        records[i].deltaFrames = deltas[i];
        // Even records are note-ons and odd ones note-offs, on keys 40 to 47, so no note-off
        // matches a note-on here.
        records[i].midiData[0] = static_cast<char>(i % 2 == 0 ? 0x90 : 0x80);
        records[i].midiData[1] = static_cast<char>(40 + i);
        records[i].midiData[2] = 100;
        list.events[i] = reinterpret_cast<vl::VstEvent*>(&records[i]);
    }
    // The eight slots stay filled while the count changes, so a plug-in that ignored a count of 0
    // or below would still find events to read.
    for (const int32_t count : {kEvents, 0, -1, std::numeric_limits<int32_t>::min()}) {
        list.numEvents = count;
        plugin.dispatch(vl::PLUG_PROCESS_EVENTS, 0, 0, &list);
        ASSERT_TRUE(plugin.render(256)) << count;
    }
    // Null slots, a null list, records of other types and sizes, status bytes of every kind.
    list.numEvents = kEvents;
    // One defect per record: an empty slot, an unknown type, a negative size, a system status
    // byte, and a first byte without the status bit. Records 0 to 2 stay well formed, so good and
    // bad events arrive in the same list.
    list.events[3] = nullptr;
    records[4].type = 77;
    records[5].byteSize = -5;
    records[6].midiData[0] = static_cast<char>(0xF7);
    records[7].midiData[0] = 0;
    plugin.dispatch(vl::PLUG_PROCESS_EVENTS, 0, 0, &list);
    plugin.dispatch(vl::PLUG_PROCESS_EVENTS, 0, 0, nullptr);
    ASSERT_TRUE(plugin.render(256));
    // Events every block, more than a ring holds, all at one frame.
    std::vector<vl::VstMidiEvent> many(4096);
    std::vector<vl::VstEvent*> slots(many.size());
    for (size_t i = 0; i < many.size(); ++i) {
        many[i].type = vl::VST_EVENT_MIDI;
        many[i].byteSize = vl::kVstMidiEventByteSize;
        many[i].deltaFrames = 5;
        // Note-ons alternate with control changes. The third byte runs from 1 to 127 and is never
        // 0, because a note-on with velocity 0 counts as a note-off.
        many[i].midiData[0] = static_cast<char>(i % 2 == 0 ? 0x90 : 0xB0);
        many[i].midiData[1] = static_cast<char>(i % 128);
        many[i].midiData[2] = static_cast<char>(1 + i % 127);
        slots[i] = reinterpret_cast<vl::VstEvent*>(&many[i]);
    }
    // The list's size is known only at run time, so header and slots are laid out by hand: the
    // count is set through the record type and the 4096 pointers are copied in behind the header.
    std::vector<uint8_t> big(vl::kVstEventsHeaderBytes + slots.size() * sizeof(void*));
    auto* header = reinterpret_cast<vl::VstEvents*>(big.data());
    header->numEvents = static_cast<int32_t>(slots.size());
    std::memcpy(big.data() + vl::kVstEventsHeaderBytes, slots.data(), slots.size() * sizeof(void*));
    for (int block = 0; block < 4; ++block) {
        // The same list goes in before each of four blocks, 16384 events in all, so events left
        // over from one block would meet those of the next.
        plugin.dispatch(vl::PLUG_PROCESS_EVENTS, 0, 0, header);
        ASSERT_TRUE(plugin.render(256));
    }
}

TEST_F(HostAbuse, EveryOpcodeWithZeroedArguments) {
    for (const bool running : {false, true}) {
        Instance plugin(library);
        ASSERT_NE(plugin.effect(), nullptr);
        if (running)
            plugin.resume();
        for (int32_t opcode = 0; opcode < 128; ++opcode) {
            // Closing is left to the Instance destructor; sent here, it would make the following
            // render and the second close use an instance that is already gone.
            if (opcode == vl::PLUG_CLOSE)
                continue;
            plugin.dispatch(opcode, 0, 0, nullptr, 0.f);
            ASSERT_TRUE(plugin.render(64)) << opcode;
        }
        // The loop also sends PLUG_MAINS_CHANGED with value 0, which suspends the plug-in, so
        // later opcodes meet a suspended one even in the running pass. Switching it on again
        // checks that it still processes.
        plugin.dispatch(vl::PLUG_MAINS_CHANGED, 0, 1);
        ASSERT_TRUE(plugin.render(64));
    }
}

TEST_F(HostAbuse, EditorCallsWhileRunning) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    plugin.resume();
    plugin.note(0, 0x90, 60, 100);
    vl::ERect* rect = nullptr;
    for (int round = 0; round < 3; ++round) {
        // Rendering and editor calls take turns on one thread, so this covers the editor being
        // open during processing, not calls that overlap.
        plugin.dispatch(vl::PLUG_EDIT_GET_RECT, 0, 0, &rect);
        plugin.dispatch(vl::PLUG_EDIT_OPEN, 0, 0, nullptr);
        ASSERT_TRUE(plugin.render(128));
        plugin.dispatch(vl::PLUG_EDIT_IDLE);
        plugin.dispatch(vl::PLUG_EDIT_TOP);
        plugin.dispatch(vl::PLUG_IDLE);
        ASSERT_TRUE(plugin.render(128));
        plugin.dispatch(vl::PLUG_EDIT_SLEEP);
        plugin.dispatch(vl::PLUG_EDIT_CLOSE);
        // The second close meets an editor that is already closed.
        plugin.dispatch(vl::PLUG_EDIT_CLOSE);
        ASSERT_TRUE(plugin.render(128));
    }
}

TEST_F(HostAbuse, FiftyOpenCloseCyclesInOneProcess) {
    for (int cycle = 0; cycle < 50; ++cycle) {
        Instance plugin(library);
        ASSERT_NE(plugin.effect(), nullptr) << cycle;
        // Odd cycles close a plug-in that was never resumed and never rendered. The fixture keeps
        // the library loaded throughout, so what one instance leaves in the library's globals is
        // there for the next.
        if (cycle % 2 == 0) {
            plugin.resume();
            plugin.note(0, 0x90, 60, 100);
            ASSERT_TRUE(plugin.render(64)) << cycle;
        }
    }
}

// Uses no fixture, because the fixture's own dlopen would hold a reference and the dlclose here
// could not be the last one. Within a cycle the plugin is destroyed before the library, in reverse
// order of declaration.
TEST(HostAbuseLibrary, LoadUnloadCycles) {
    for (int cycle = 0; cycle < 10; ++cycle) {
        Library library;
        ASSERT_NE(library.entry(), nullptr);
        Instance plugin(library);
        ASSERT_NE(plugin.effect(), nullptr);
        plugin.resume();
        ASSERT_TRUE(plugin.render(64));
    }
}

TEST_F(HostAbuse, TwoInstancesOnTwoThreads) {
    std::atomic<int> failures{0};
    // The key also sets the block size and rate: 60 gives 188 frames at 44100 Hz and 67 gives 195
    // at 48000 Hz. Both instances share one loaded library, so state kept in its globals would be
    // used with two different settings.
    const auto run = [&](int key) {
        Instance plugin(library);
        if (plugin.effect() == nullptr) {
            ++failures;
            return;
        }
        plugin.resume(key % 2 == 0 ? 44100.f : 48000.f, 128 + key);
        for (int block = 0; block < 200; ++block) {
            if (block % 50 == 0)
                plugin.note(0, 0x90, static_cast<uint8_t>(key), 100);
            if (!plugin.render(128 + key))
                ++failures;
        }
        plugin.suspend();
    };
    std::thread first(run, 60), second(run, 67);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(HostAbuse, ParametersProgramsAndChunksFromASecondThreadWhileTheAudioThreadRuns) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    plugin.resume(kRate, 128);
    // Both chunks are taken before the audio thread starts, and the loop below sends copies of
    // them.
    const std::vector<uint8_t> bank = plugin.chunk(false);
    const std::vector<uint8_t> program = plugin.chunk(true);
    ASSERT_FALSE(bank.empty());
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    // Only this thread calls note and render, which use the instance's event and buffer members;
    // the main thread keeps to calls that leave those members alone. Put no ASSERT between here
    // and the join: its early return would destroy a joinable thread and end the process.
    std::thread audio([&] {
        int block = 0;
        while (!done.load()) {
            if (block++ % 20 == 0)
                plugin.note(0, 0x90, 62, 90);
            if (!plugin.render(128))
                ++failures;
        }
    });
    vl::AEffect* effect = plugin.effect();
    for (int i = 0; i < 300; ++i) {
        effect->setParameter(effect, 0, static_cast<float>(i % 11) / 10.f);
        effect->setParameter(effect, 0, std::numeric_limits<float>::quiet_NaN());
        plugin.dispatch(vl::PLUG_SET_PROGRAM, 0, i % 4);
        // Each tenth step loads a chunk, the bank at 0, 20, 40 and the single program at 10, 30,
        // 50. The copy is needed because the dispatcher takes a pointer to non-const data.
        if (i % 10 == 0) {
            std::vector<uint8_t> copy = i % 20 == 0 ? bank : program;
            plugin.dispatch(vl::PLUG_SET_CHUNK, i % 20 == 0 ? 0 : 1,
                            static_cast<intptr_t>(copy.size()), copy.data());
        }
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(failures.load(), 0);
}

// A window id that names no window (with no display at all here, or a display that has no such
// window) is refused; key calls with any values, open or closed, do nothing harmful.
TEST_F(HostAbuse, EditorOpenWithNoSuchWindowAndWildKeyCalls) {
    Instance plugin(library);
    ASSERT_NE(plugin.effect(), nullptr);
    const char* display = std::getenv("DISPLAY");
    // Copied into a string, because the pointer from getenv need not stay valid once the
    // environment is changed. The checks before the restore are EXPECTs, so a failure among them
    // still reaches it.
    const std::string kept = display != nullptr ? display : "";
    ::unsetenv("DISPLAY");
    for (uintptr_t window : {uintptr_t(1), uintptr_t(0x7fffffff), ~uintptr_t(0)})
        EXPECT_EQ(plugin.dispatch(vl::PLUG_EDIT_OPEN, 0, 0, reinterpret_cast<void*>(window)), 0);
    if (!kept.empty())
        ::setenv("DISPLAY", kept.c_str(), 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first pass runs with the editor closed. The second opens it with a null parent, which is
    // accepted with 1, unlike the made-up window ids above.
    for (int open = 0; open < 2; ++open) {
        if (open == 1) {
            ASSERT_EQ(plugin.dispatch(vl::PLUG_EDIT_OPEN, 0, 0, nullptr), 1);
        }
        // Each pass tries 2 opcodes with 5 indices, 6 values and 6 floats, 360 calls, and each
        // must answer 0, meaning the key was not taken.
        for (int32_t opcode : {59, 60})
            for (int32_t index : {0, int('a'), -1, 0x7fffffff, int(0x80000000)})
                for (intptr_t value : {intptr_t(0), intptr_t(7), intptr_t(57), intptr_t(58),
                                       intptr_t(-1), intptr_t(1) << 40})
                    for (float opt : {0.f, 1.f, 15.f, -3.f, 1e30f, nan})
                        EXPECT_EQ(plugin.dispatch(opcode, index, value, nullptr, opt), 0);
        plugin.dispatch(vl::PLUG_EDIT_IDLE);
    }
    plugin.dispatch(vl::PLUG_EDIT_CLOSE);
}

}  // namespace
