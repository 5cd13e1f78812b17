// Module types from libraries of our own module format: the records' native layout, libraries
// built for other machines refused with the reason, the query of texts and pins, nonsense
// answers refused, and the units bound to instances: pins, open, events, processing, host
// requests, voice copies and close. The library is tests/vlp_modules/test_module.cpp.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/container_test_units.h"
#include "engine/test_units.h"
#include "engine/ug_lookup_list.h"
#include "engine/uplug.h"
#include "hosting/library_machine.h"
#include "hosting/module_info_plugin.h"
#include "hosting/plugin_wrapper_list2.h"
#include "hosting/ug_plugin.h"
#include "hosting/vlp_format.h"
#include "hosting_test_support.h"
#include "platform/message_sink.h"
#include "vlp_modules/test_module_state.h"
#include "vst_unit_rig.h"

namespace {

using engine_test::test_midi_sink;
using engine_test::test_midi_source;
using engine_test::test_recorder;
using engine_test::test_source;
using engine_test::test_value_source;
using vst_rig::Rig;

// The library is found in the build tree through a path fixed when the tests are compiled, so it
// must have been built before they run.
std::string test_library_path() {
    return std::string(VELOSTRUM_BINARY_DIR) + "/tests/vlp_modules/vlp_test_module.vlp";
}

// ---- the records, as vlp-abi.md gives them ----------------------------------------------------

struct FieldAt {
    // Printed when a check fails, as the comparison itself shows nothing but two numbers.
    const char* field;
    size_t offset;
    size_t expected;
};

// Libraries are compiled separately against these records, so a field that moves would make host
// and library read different memory without any compile error. The numbers hold for 8-byte
// pointers: in the pin record, for example, direction sits at 8 because the address before it
// takes bytes 0 to 7. The sizes are checked as well, since a field added at the end would leave
// the offsets alone.
TEST(VlpRecords, KeepTheFieldOrderWithPointerSizedAddresses) {
    const FieldAt fields[] = {
        {"descriptor.magic", offsetof(VlpDescriptor, magic), 0},
        {"descriptor.dispatcher", offsetof(VlpDescriptor, dispatcher), 8},
        {"descriptor.plugin_reserved_a", offsetof(VlpDescriptor, plugin_reserved_a), 16},
        {"descriptor.host", offsetof(VlpDescriptor, host), 48},
        {"descriptor.plugin_reserved_b", offsetof(VlpDescriptor, plugin_reserved_b), 56},
        {"descriptor.process", offsetof(VlpDescriptor, process), 88},
        {"pin.variable", offsetof(VlpPinRecord, variable), 0},
        {"pin.direction", offsetof(VlpPinRecord, direction), 8},
        {"pin.data_type", offsetof(VlpPinRecord, data_type), 12},
        {"pin.name", offsetof(VlpPinRecord, name), 16},
        {"pin.default_text", offsetof(VlpPinRecord, default_text), 24},
        {"pin.choice_text", offsetof(VlpPinRecord, choice_text), 32},
        {"pin.flags", offsetof(VlpPinRecord, flags), 40},
        {"pin.reserved", offsetof(VlpPinRecord, reserved), 44},
        {"info.name", offsetof(VlpInfoRecord, name), 0},
        {"info.id", offsetof(VlpInfoRecord, id), 8},
        {"info.description", offsetof(VlpInfoRecord, description), 16},
        {"info.flags", offsetof(VlpInfoRecord, flags), 24},
        {"info.reserved", offsetof(VlpInfoRecord, reserved), 28},
        {"event.time", offsetof(VlpEventRecord, time), 0},
        {"event.type", offsetof(VlpEventRecord, type), 4},
        {"event.value", offsetof(VlpEventRecord, value), 8},
        {"event.extra", offsetof(VlpEventRecord, extra), 16},
        {"event.data", offsetof(VlpEventRecord, data), 24},
        {"sizeof descriptor", sizeof(VlpDescriptor), 96},
        {"sizeof pin", sizeof(VlpPinRecord), 48},
        {"sizeof info", sizeof(VlpInfoRecord), 32},
        {"sizeof event", sizeof(VlpEventRecord), 32},
    };
    for (const FieldAt& f : fields)
        EXPECT_EQ(f.offset, f.expected) << f.field;
    // The magic numbers must stay equal to the marker plus the fixed difference.
    EXPECT_EQ(VLP_MAGIC_A, VLP_MARKER_A + VLP_MAGIC_FROM_MARKER);
    EXPECT_EQ(VLP_MAGIC_B, VLP_MARKER_B + VLP_MAGIC_FROM_MARKER);
}

// ---- libraries of other machines
// -----------------------------------------------------------------

// The first bytes of a library for some machine, enough for its header to be read.
std::string elf_header(uint8_t elf_class, uint16_t machine) {
    // 64 bytes is the size of a full 64-bit ELF header. Whatever is not set below stays zero, so
    // such a file can be classified but not loaded.
    std::string bytes(64, '\0');
    // The literal is split because E is a hexadecimal digit: written in one piece, the escape
    // would run on and swallow it.
    bytes.replace(0, 4,
                  "\x7F"
                  "ELF");
    // 1 stands for a 32-bit file and 2 for a 64-bit one.
    bytes[4] = static_cast<char>(elf_class);
    bytes[5] = 1;   // little-endian
    bytes[16] = 3;  // a shared object
    // The machine number takes two bytes, lowest first, to match the byte order declared at byte
    // 5.
    bytes[18] = static_cast<char>(machine & 0xFF);
    bytes[19] = static_cast<char>(machine >> 8);
    return bytes;
}

// The smallest file that passes for a Windows library: the MZ mark, the offset of the PE header,
// the PE signature at that offset, and the machine number right after it.
std::string windows_dll(uint16_t machine) {
    std::string bytes(256, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The four bytes from 0x3C hold the offset of the PE header. Setting the lowest one to 0x80 is
    // enough, as the others are zero.
    bytes[0x3C] = static_cast<char>(0x80);
    // The length 4 is needed to keep the two zero bytes that belong to the signature.
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    bytes[0x84] = static_cast<char>(machine & 0xFF);
    bytes[0x85] = static_cast<char>(machine >> 8);
    return bytes;
}

// The machine is told from the contents, since each of these files has the same extension. An
// empty file was read and is no library, while a missing one could not be read at all; the two get
// different answers.
TEST(LibraryMachine, TellsWhatMachineALibraryIsFor) {
    vl::test::ScratchFolder scratch;
    struct Case {
        const char* name;
        std::string bytes;
        vl::LibraryMachine expected;
    };
    // Machine numbers 3, 183 and 62 are i386, AArch64 and x86_64. The "dos" file begins with MZ,
    // but its bytes at 0x3C are four letters M, an offset of 0x4D4D4D4D far past its 64 bytes, so
    // there is no PE header to find and the MZ mark alone must not make it a Windows library.
    const Case cases[] = {
        {"i386.vlp", elf_header(1, 3), vl::LibraryMachine::elf_32_bit},
        {"arm64.vlp", elf_header(2, 183), vl::LibraryMachine::elf_other},
        {"x86_64.vlp", elf_header(2, 62), vl::LibraryMachine::native},
        {"win32.vlp", windows_dll(0x14C), vl::LibraryMachine::windows},
        {"win64.vlp", windows_dll(0x8664), vl::LibraryMachine::windows},
        {"dos.vlp", std::string(64, 'M').replace(1, 1, "Z"), vl::LibraryMachine::not_a_library},
        {"text.vlp", "not a library at all", vl::LibraryMachine::not_a_library},
        {"empty.vlp", "", vl::LibraryMachine::not_a_library},
    };
    for (const Case& c : cases) {
        vl::test::write_file(scratch.Path(c.name), c.bytes);
        EXPECT_EQ(vl::library_machine_of(scratch.Path(c.name)), c.expected) << c.name;
    }
    EXPECT_EQ(vl::library_machine_of(scratch.Path("missing.vlp")), vl::LibraryMachine::unreadable);
    EXPECT_EQ(vl::library_machine_of(test_library_path()), vl::LibraryMachine::native);
}

// ---- the test library
// -----------------------------------------------------------------------------

class VlpLibrary : public ::testing::Test {
protected:
    // The library is opened here as well as by the code under test. The loader keeps one copy of a
    // library per process and counts its users, so both see the same variables, and state_ shows
    // what the library was asked by the host. Messages are cleared and their echo is switched off,
    // so each test starts with an empty list.
    VlpLibrary() {
        vl::MessageSink::instance().set_echo(false);
        vl::MessageSink::instance().clear();
        // Held open for the whole test, so the library's record of what it saw stays.
        handle_ = dlopen(test_library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            // The pointer leads into the library's own memory and is good only while handle_ stays
            // open.
            state_ = reinterpret_cast<VlpTestStateEntry>(dlsym(handle_, "vlp_test_state"))();
            reset_ = reinterpret_cast<VlpTestResetEntry>(dlsym(handle_, "vlp_test_reset"));
            reset_(kVlpTestNormal);
        }
    }
    // Echo is switched back on for the tests that follow, since the message sink is shared by the
    // whole process.
    ~VlpLibrary() override {
        vl::MessageSink::instance().set_echo(true);
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    // The check stands here and not in the constructor because a gtest ASSERT returns from its
    // function, which a constructor does not allow. A failure here also keeps the test body from
    // running with a null state_.
    void SetUp() override { ASSERT_NE(handle_, nullptr) << dlerror(); }

    // Goes through the same factory as the program does and narrows the result. A refused library
    // gives null from Make, and the cast hands that null on, so callers test for nullptr.
    std::unique_ptr<Module_Info_Plugin> MakeType(const std::string& path = test_library_path()) {
        std::unique_ptr<Module_Info> made = Module_Info_Plugin::Make(path, "test_module", "", 126);
        return std::unique_ptr<Module_Info_Plugin>(
            dynamic_cast<Module_Info_Plugin*>(made.release()));
    }
    // What the library was asked, in order. The array has a fixed size, so the count is capped at
    // kOpcodes before it is used as an end.
    std::vector<int32_t> Opcodes() const {
        return std::vector<int32_t>(
            state_->opcodes,
            state_->opcodes + std::min(state_->opcode_count, VlpTestState::kOpcodes));
    }

    void* handle_ = nullptr;
    VlpTestState* state_ = nullptr;
    // Clears the library's counters and records and chooses how it answers from then on. Tests
    // also call it in mid-run, to drop what came before the part they look at.
    VlpTestResetEntry reset_ = nullptr;
};

// Making a type opens the library, asks one instance for its texts and pins, closes that instance
// and lets the library go. What remains must be copies, as the instance's memory no longer exists.
TEST_F(VlpLibrary, TheTypeTakesItsTextsFlagsAndPinsFromTheLibraryAndUnloadsIt) {
    const std::unique_ptr<Module_Info_Plugin> type = MakeType();
    ASSERT_NE(type, nullptr) << vl::MessageSink::instance().last();
    EXPECT_EQ(type->IdString(), "vlp.test.gain");
    EXPECT_EQ(type->Name(), "Test Gain");
    EXPECT_EQ(type->NoteText(), "Signal Out is Signal In times Gain");
    EXPECT_EQ(type->TypeId(), "test_module");
    EXPECT_EQ(type->NumericId(), 126);
    // This is about the type's own hold on the library; the fixture's handle is still open at this
    // point and does not count.
    EXPECT_FALSE(type->IsLoaded());
    struct Pin {
        const char* name;
        int direction;
        int data_type;
        uint32_t flags;
    };
    // The order matters: a pin's place in this list is the plug index used for wiring and for host
    // requests in the tests below.
    const Pin expected[] = {{"Signal In", DR_IN, DT_AUDIO, IO_AUDIO_INPUT_MARK},
                            {"Signal Out", DR_OUT, DT_AUDIO, 0},
                            {"Gain", DR_IN, DT_FLOAT, 0},
                            {"MIDI In", DR_IN, DT_MIDI, 0},
                            {"MIDI Out", DR_OUT, DT_MIDI, 0},
                            {"Label", DR_IN, DT_TEXT, 0},
                            {"MIDI In 2", DR_IN, DT_MIDI, 0}};
    ASSERT_EQ(type->Pins().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const InterfaceObject& pin = type->Pins()[i];
        EXPECT_EQ(pin.Name(), expected[i].name);
        EXPECT_EQ(pin.Direction(), expected[i].direction) << expected[i].name;
        EXPECT_EQ(pin.Datatype(), expected[i].data_type) << expected[i].name;
        EXPECT_EQ(pin.Flags(), expected[i].flags) << expected[i].name;
        EXPECT_EQ(pin.ValuePointer(), nullptr) << "the query instance's variables are gone";
    }
    EXPECT_EQ(type->Pins()[2].DefaultText(), "2");
    // One instance was asked, from inside "main" too, and closed again.
    EXPECT_EQ(state_->mains, 1);
    EXPECT_EQ(state_->answered_in_main, 1) << "by the unit being bound";
    // Closed once but not opened: a query must not put the instance through the start of a run.
    EXPECT_EQ(state_->closes, 1);
    EXPECT_EQ(state_->opens, 0);
    EXPECT_EQ(Plugin_Wrapper_List2::instance().Count(), 0u);
    EXPECT_TRUE(vl::MessageSink::instance().messages().empty());
}

TEST_F(VlpLibrary, WithoutAnIdInItsInformationTheNameAndIdComeByOpcodes) {
    reset_(kVlpTestNamesByOpcode);
    const std::unique_ptr<Module_Info_Plugin> type = MakeType();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->IdString(), "vlp.test.gain");
    EXPECT_EQ(type->Name(), "Test Gain");
    // With no description to be had, the id serves as the note text.
    EXPECT_EQ(type->NoteText(), "vlp.test.gain");
    const std::vector<int32_t> opcodes = Opcodes();
    // Only the first three questions are compared: the information first, then the name and the id
    // that it failed to give.
    const std::vector<int32_t> query(opcodes.begin(), opcodes.begin() + 3);
    EXPECT_EQ(query, (std::vector<int32_t>{VLP_OP_GET_INFO, VLP_OP_GET_NAME, VLP_OP_GET_ID}));
}

// Each mode spoils one answer. The type must not be made, the message must give the reason and the
// path of the library, and the instance that was asked must still be closed.
TEST_F(VlpLibrary, ALibraryThatAnswersNonsenseIsRefusedWithAMessage) {
    struct Case {
        VlpTestMode mode;
        const char* reason;
    };
    const Case cases[] = {
        {kVlpTestNullPinName, "pin 2 has no name"},
        {kVlpTestUnknownDataType, "pin 2 has the unknown data type 9"},
        {kVlpTestTooManyPins, "it reports more than 256 pins"},
        {kVlpTestNullDescription, "its information has a missing, empty or endless text"},
    };
    for (const Case& c : cases) {
        // The counters start again for each case, so the comparison of closes with mains covers
        // this case alone.
        reset_(c.mode);
        vl::MessageSink::instance().clear();
        EXPECT_EQ(MakeType(), nullptr) << c.reason;
        const std::string message = vl::MessageSink::instance().last();
        EXPECT_EQ(message.rfind("Can't load VL Plugin(it answers nonsense: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find("). (" + test_library_path() + ")."), std::string::npos) << message;
        EXPECT_EQ(state_->closes, state_->mains) << "every instance asked is closed again";
        EXPECT_EQ(Plugin_Wrapper_List2::instance().Count(), 0u);
    }
}

// A library that is simply not of our format is no error worth telling the user about, unlike one
// that has the right magic and then answers badly. Its entry point is still called once, since
// there is no other way to find out.
TEST_F(VlpLibrary, AnInstanceWithoutOurMagicIsDroppedSilently) {
    for (VlpTestMode mode : {kVlpTestWrongMagic, kVlpTestNoInstance}) {
        reset_(mode);
        vl::MessageSink::instance().clear();
        EXPECT_EQ(MakeType(), nullptr);
        EXPECT_EQ(state_->mains, 1);
        EXPECT_TRUE(vl::MessageSink::instance().messages().empty());
        EXPECT_EQ(Plugin_Wrapper_List2::instance().Count(), 0u);
    }
}

TEST_F(VlpLibrary, LibrariesOfOtherMachinesAreRefusedWithTheReasonUnloaded) {
    vl::test::ScratchFolder scratch;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"Old32.vlp", elf_header(1, 3),
         "a 32-bit library: this program runs only 64-bit x86_64 Linux libraries"},
        {"OldWin.vlp", windows_dll(0x14C),
         "a Windows library: this program runs only 64-bit x86_64 Linux libraries"},
    };
    for (const Case& c : cases) {
        const std::string path = scratch.Path(c.name);
        vl::test::write_file(path, c.bytes);
        vl::MessageSink::instance().clear();
        EXPECT_EQ(MakeType(path), nullptr);
        // The whole list is compared, so a second message, such as one from the loader, would fail
        // the test: these files are turned away by their headers.
        EXPECT_EQ(vl::MessageSink::instance().messages(),
                  std::vector<std::string>{"Can't load VL Plugin(" + std::string(c.reason) +
                                           "). (" + path + ")."});
    }
    // A header that claims x86_64 over nothing: the loader's own words say why.
    const std::string broken = scratch.Path("Broken.vlp");
    // This header counts as native, as the test of library_machine_of shows, so the file gets past
    // that check and fails in the loader. The loader's wording is not ours, so the test looks only
    // at the frame of the message around it.
    vl::test::write_file(broken, elf_header(2, 62));
    vl::MessageSink::instance().clear();
    EXPECT_EQ(MakeType(broken), nullptr);
    const std::string message = vl::MessageSink::instance().last();
    EXPECT_EQ(message.rfind("Can't load VL Plugin(", 0), 0u) << message;
    EXPECT_NE(message.find("). (" + broken + ")."), std::string::npos) << message;
    EXPECT_EQ(state_->mains, 0);
}

// A unit of the type in a headless engine: a ramp into "Signal In", a recorder on "Signal Out",
// a value source on "Gain" and "Label", MIDI into both MIDI inputs and out of "MIDI Out".
class VlpUnit : public VlpLibrary {
protected:
    // Builds the patch but does not start it, so a test can still set values or reset the
    // library's records first. The unit needs its audio master and its plugs before it is adopted
    // and wired, because wiring goes by plug index. The function is void because the ASSERT macros
    // return without a value.
    void Build(int host_block = 64) {
        type_ = MakeType();
        ASSERT_NE(type_, nullptr);
        rig_ = std::make_unique<Rig>(host_block);
        std::unique_ptr<ug_base> made = type_->CreateDspObject();
        ASSERT_NE(made, nullptr);
        auto* unit = static_cast<ug_plugin*>(made.get());
        unit->set_audio_master(&rig_->master());
        unit->create_plugs_from_pins();
        // Ownership passes to the rig here; unit_ is a plain pointer that is good for as long as
        // rig_ lives.
        unit_ = rig_->adopt(std::unique_ptr<ug_plugin>(static_cast<ug_plugin*>(made.release())));
        source_ = rig_->add<test_source>();
        // Starts the ramp at time 0 with a step of 1, so the sample at frame n is n + 1 and a
        // recorded value tells which frame it came from.
        source_->stream_at(0, 1.0f);
        Rig::wire(source_, 0, unit_, 0);
        recorder_ = rig_->add<test_recorder>();
        Rig::wire(unit_, 1, recorder_, 0);
        values_ = rig_->add<test_value_source>();
        Rig::wire(values_, 1, unit_, 2);  // "Level" to "Gain"
        Rig::wire(values_, 4, unit_, 5);  // "Text" to "Label"
        midi_in_ = rig_->add<test_midi_source>();
        Rig::wire(midi_in_, 0, unit_, 3);
        second_midi_in_ = rig_->add<test_midi_source>();
        Rig::wire(second_midi_in_, 0, unit_, 6);
        midi_out_ = rig_->add<test_midi_sink>();
        Rig::wire(unit_, 4, midi_out_, 0);
    }
    // The recorded events of one type in the order they arrived. The count is capped at the size
    // of the library's array, so events beyond kEvents are not seen here.
    std::vector<VlpEventRecord> EventsOfType(int32_t type) const {
        std::vector<VlpEventRecord> found;
        for (int i = 0; i < std::min(state_->event_count, VlpTestState::kEvents); ++i)
            if (state_->events[i].type == type)
                found.push_back(state_->events[i]);
        return found;
    }

    std::unique_ptr<Module_Info_Plugin> type_;
    // Declared after type_ on purpose: members are destroyed in reverse order, so the rig and its
    // units go before the type they were made from. Both go before the base class closes its
    // handle on the library.
    std::unique_ptr<Rig> rig_;
    ug_plugin* unit_ = nullptr;
    test_source* source_ = nullptr;
    test_recorder* recorder_ = nullptr;
    test_value_source* values_ = nullptr;
    test_midi_source* midi_in_ = nullptr;
    test_midi_source* second_midi_in_ = nullptr;
    test_midi_sink* midi_out_ = nullptr;
};

// The rate and the block size must reach the library before the open call, so that it can prepare
// for them. 256 frames in host blocks of 64 make 4 process calls, each of 64 frames at offset 0.
TEST_F(VlpUnit, OpensWithRateAndBlockThenProcessesEveryBlockOnce) {
    Build();
    values_->level_ = 0.5f;
    // Building the patch has already asked an instance for its pins. Clearing that record makes
    // the opening calls the first opcodes and leaves the close at the end as the only one counted.
    reset_(kVlpTestNormal);
    rig_->start();
    rig_->run(256);
    EXPECT_EQ(Opcodes().at(0), VLP_OP_SAMPLE_RATE);
    EXPECT_EQ(Opcodes().at(1), VLP_OP_BLOCK_SIZE);
    EXPECT_EQ(Opcodes().at(2), VLP_OP_OPEN);
    EXPECT_EQ(state_->sample_rate, 44100.0f);
    EXPECT_EQ(state_->block_size, 64);
    EXPECT_EQ(state_->open_value, 1);
    EXPECT_EQ(state_->process_calls, 4);
    EXPECT_EQ(state_->last_frames, 64);
    EXPECT_EQ(state_->last_offset, 0);
    // The ramp 1, 2, 3 ... times the wired "Level" of 0.5.
    ASSERT_GE(recorder_->samples_.size(), 256u);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(recorder_->samples_[i], 0.5f * static_cast<float>(i + 1)) << i;
    rig_->stop();
    EXPECT_EQ(state_->closes, 1);
}

// The first block is run and its records are dropped, so that the two changes sent at 100, inside
// the second block from 64 to 127, are the only ones left to look at.
TEST_F(VlpUnit, StateChangesArriveWithThePlugPositionAndTheValueInTheVariable) {
    Build();
    rig_->start();
    rig_->run(64);
    reset_(kVlpTestNormal);
    values_->level_ = 3.0f;
    // Longer than VLP_TEXT_COPY_LIMIT, so that the cut at the limit can be seen.
    values_->text_ = std::string(1500, 'x');
    values_->get_plug(1)->TransmitState(100, ST_ONE_OFF);
    values_->get_plug(4)->TransmitState(100, ST_STOP);
    rig_->run(64);
    const std::vector<VlpEventRecord> changes = EventsOfType(UET_STAT_CHANGE);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].time, 100u);
    // The plug index in the library's own pin list: 2 is "Gain", and 5 in the next event is
    // "Label".
    EXPECT_EQ(changes[0].data, 2);
    EXPECT_EQ(changes[0].value, ST_ONE_OFF);
    // The event carries the state and not the new value; the library finds the value in the
    // variable bound to the pin, which must be up to date by the time the event arrives.
    EXPECT_EQ(state_->last_gain, 3.0f);
    // A stop reaches the library as it was sent, while the plug records a change.
    EXPECT_EQ(changes[1].data, 5);
    EXPECT_EQ(changes[1].value, ST_STOP);
    EXPECT_EQ(unit_->get_plug(5)->state(), ST_ONE_OFF);
    // For a text plug, extra holds the address of a copy of the text. The copy ends at the limit,
    // and the 63 characters kept in last_label are the test library's own shorter record of it.
    const auto* copy = reinterpret_cast<const char*>(changes[1].extra);
    EXPECT_EQ(std::string(copy), std::string(VLP_TEXT_COPY_LIMIT, 'x'));
    EXPECT_EQ(std::string(state_->last_label), std::string(63, 'x'));
    // The library processes each block once, after its events: the whole second block is the
    // ramp times 3, the first one times the source's 0 that replaced the default at open.
    EXPECT_FLOAT_EQ(recorder_->samples_.at(64), 3.0f * 65.0f);
    EXPECT_FLOAT_EQ(recorder_->samples_.at(127), 3.0f * 128.0f);
    EXPECT_FLOAT_EQ(recorder_->samples_.at(63), 0.0f);
}

TEST_F(VlpUnit, MidiGoesInAsEventsAndComesBackOnTheOutputAtItsTime) {
    Build();
    rig_->start();
    rig_->run(64);
    // Status in the lowest byte, then the note and the velocity: 0x90, 60 and 100 make 0x643C90.
    const uint32_t note_on = 0x90 | (60 << 8) | (100 << 16);
    // The clock stands at 64 after the first block, so 70 falls in the second one, six frames
    // after its start.
    midi_in_->ring_.push(70, note_on);
    midi_in_->get_plug(0)->WakeDownstream();
    // An event stamped at the block's end waits for the next block.
    midi_in_->ring_.push(128, note_on);
    rig_->run(64);
    const std::vector<VlpEventRecord> midi = EventsOfType(UET_MIDI);
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(midi[0].time, 70u);
    EXPECT_EQ(static_cast<uint32_t>(midi[0].value), note_on);
    // With two MIDI inputs the numbers run backwards: "MIDI In" is 1 and "MIDI In 2" is 0.
    EXPECT_EQ(midi[0].extra, 1) << "the first of two MIDI inputs, counted from the last";
    rig_->run(64);
    // The message stamped 128 has now arrived, in the third block, without a second call to wake
    // the unit.
    EXPECT_EQ(EventsOfType(UET_MIDI).size(), 2u);
    // Three blocks have run, so the clock is at 192 and 200 lies in the fourth block.
    second_midi_in_->ring_.push(200, note_on);
    second_midi_in_->get_plug(0)->WakeDownstream();
    rig_->run(64);
    ASSERT_EQ(EventsOfType(UET_MIDI).size(), 3u);
    EXPECT_EQ(EventsOfType(UET_MIDI)[2].extra, 0) << "the second MIDI input";
    ASSERT_GE(midi_out_->received_.size(), 1u);
    EXPECT_EQ(midi_out_->received_[0].first, 70);
    // The test library sends each note back seven semitones higher: 60 becomes 67 in the second
    // byte, while status, velocity and time stay as they were. The difference proves that the
    // message went through the library and was not passed straight on.
    EXPECT_EQ(midi_out_->received_[0].second, note_on + (7u << 8));
}

// A library may send any index and any value, so the unit has to check each request before it
// acts. The test first asks valid questions, then repeats them on plugs of the wrong kind, one
// past the end (7) and below zero (-1).
TEST_F(VlpUnit, HostRequestsAnswerOnlyForPlugsOfTheirKind) {
    Build();
    rig_->start();
    rig_->run(64);
    // These requests carry their time in the pointer argument as a plain number, not as an
    // address.
    const auto at = [](sample_time t) { return reinterpret_cast<void*>(static_cast<intptr_t>(t)); };
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_PLUG_COUNT, 0, 0, nullptr, 0), 7);
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_AUDIO_INPUTS, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_AUDIO_OUTPUTS, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_CLOCK, 0, 0, nullptr, 0), 64);
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_HAS_SOURCE, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_SAMPLES, 1, 0, nullptr, 0),
              reinterpret_cast<intptr_t>(unit_->get_plug(1)->GetSamples()));
    // Each request on a plug of another kind, or on none, answers 0 and changes nothing.
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_SAMPLES, 4, 0, nullptr, 0), 0);
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_SAMPLES, 7, 0, nullptr, 0), 0);
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_HAS_SOURCE, -1, 0, nullptr, 0), 0);
    const int64_t written = midi_out_->received_.size();
    // Plug 1 is an audio output and plug 3 a MIDI input; only plug 4 may send MIDI. The write
    // count of plug 4 shows that the refused messages did not end up there either.
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_MIDI_OUT, 1, 0x90, at(64), 0), 0);
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_MIDI_OUT, 3, 0x90, at(64), 0), 0);
    EXPECT_EQ(unit_->get_plug(4)->midi_out()->write_count(), 0);
    EXPECT_EQ(
        unit_->on_host_request(VLP_HOST_SET_TEXT, 2, reinterpret_cast<intptr_t>("5"), nullptr, 0),
        0);
    // The state is noted once and compared after both refused requests: one with the unknown state
    // 7, and one stamped 63 when the clock is already at 64. The same request stamped 64 is then
    // accepted, so the clock's own time is the earliest allowed.
    const state_type before = unit_->get_plug(1)->state();
    unit_->on_host_request(VLP_HOST_SET_STATE, 1, 7, at(64), 0);
    EXPECT_EQ(unit_->get_plug(1)->state(), before) << "no such state";
    unit_->on_host_request(VLP_HOST_SET_STATE, 1, ST_RUN, at(63), 0);
    EXPECT_EQ(unit_->get_plug(1)->state(), before) << "before the unit's clock";
    unit_->on_host_request(VLP_HOST_SET_STATE, 1, ST_RUN, at(64), 0);
    EXPECT_EQ(unit_->get_plug(1)->state(), ST_RUN);
    EXPECT_EQ(static_cast<int64_t>(midi_out_->received_.size()), written);
    // A text the library sets is copied, up to its limit.
    const std::string long_text(2000, 'y');
    unit_->on_host_request(VLP_HOST_SET_TEXT, 5, reinterpret_cast<intptr_t>(long_text.c_str()),
                           nullptr, 0);
    EXPECT_EQ(*static_cast<const std::string*>(unit_->get_plug(5)->holder()),
              std::string(VLP_TEXT_COPY_LIMIT, 'y'));
    // An unknown request answers 0, like one that is refused.
    EXPECT_EQ(unit_->on_host_request(99, 0, 0, nullptr, 0), 0);
}

// A copy cannot share the original's instance, because the library keeps the state and the pin
// variables of each one. clone therefore asks the library for a new instance and gives null when
// there is none, or when its pins differ from those of the type.
TEST_F(VlpUnit, AVoiceCopyGetsAnInstanceOfItsOwnOrIsNotMade) {
    reset_(kVlpTestPolyphonic);
    Build();
    EXPECT_TRUE(unit_->has_flag(UGF_POLYPHONIC)) << "the library asked to be copied per voice";
    const int mains = state_->mains;
    CUGLookupList lookup;
    std::unique_ptr<ug_base> copy = unit_->clone(lookup);
    ASSERT_NE(copy, nullptr);
    auto* voice = dynamic_cast<ug_plugin*>(copy.get());
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(state_->mains, mains + 1);
    EXPECT_NE(voice->descriptor(), unit_->descriptor());
    // The host field is how a call from the library finds its unit, so it must name the copy and
    // not the unit it was cloned from.
    EXPECT_EQ(voice->descriptor()->host, voice);
    EXPECT_EQ(voice->plug_count(), 7);
    EXPECT_TRUE(voice->has_flag(UGF_POLYPHONIC | UGF_CLONE));
    VlpDescriptor* next = nullptr;
    // The answer comes in two parts: the descriptor is written through the pointer and 1 is
    // returned. With a null pointer, as in the last request below, the result is 0.
    EXPECT_EQ(unit_->on_host_request(VLP_HOST_NEXT_CLONE, 0, 0, &next, 0), 1);
    EXPECT_EQ(next, voice->descriptor());
    VlpDescriptor* primary = nullptr;
    EXPECT_EQ(voice->on_host_request(VLP_HOST_PRIMARY, 0, 0, &primary, 0), 1);
    EXPECT_EQ(primary, voice->descriptor()) << "no module: each unit is its own primary";
    EXPECT_EQ(voice->on_host_request(VLP_HOST_PRIMARY, 0, 0, nullptr, 0), 0);

    // The library's instances after the first describe other pins: no copy is made.
    reset_(kVlpTestNoInstance);
    vl::MessageSink::instance().clear();
    EXPECT_EQ(unit_->clone(lookup), nullptr);
    reset_(kVlpTestOtherPinsPerInstance);
    // The reset has set the count of instances back to zero. Setting it to 1 makes the next
    // instance a later one, which in this mode describes other pins.
    state_->mains = 1;
    EXPECT_EQ(unit_->clone(lookup), nullptr);
    EXPECT_NE(vl::MessageSink::instance().last().find("other pins"), std::string::npos);
    const int closes = state_->closes;
    copy.reset();
    // The voice was made before the resets and is still alive here; destroying it must close its
    // instance even though the patch was never started with it.
    EXPECT_EQ(state_->closes, closes + 1) << "an instance that never opened is closed at the end";
}

// The library's unit in place of the oscillator of the usual polyphonic patch:
// root: midi -> [synth: note source -Pitch-> the library's unit] -> sink.
ug_base* put_into_voice(container_test::poly_rig& rig, const Module_Info_Plugin& type) {
    // The oscillator stays in the container but loses its wires: its pitch source goes to plug 0
    // of the new unit, and plug 1 of the unit feeds what the oscillator fed. Returns null when the
    // library gives no instance.
    ug_base* osc = rig.osc_;
    std::unique_ptr<ug_base> made = type.CreateDspObject();
    if (!made)
        return nullptr;
    made->set_audio_master(&rig.master_);
    made->create_plugs_from_pins();
    ug_base* unit = rig.synth_->adopt_unit(std::move(made));
    // Both far ends are looked up before the wires are cut, because they are found through the
    // very connectors that are taken away next.
    UPlug* pitch_source = osc->get_plug(0)->connectors().front()->from;
    UPlug* audio_inner = osc->get_plug(1)->connectors().front()->to;
    connector::disconnect(osc->get_plug(0)->connectors().front());
    connector::disconnect(osc->get_plug(1)->connectors().front());
    ug_base::connect_plugs(pitch_source, unit->get_plug(0));
    ug_base::connect_plugs(unit->get_plug(1), audio_inner);
    return unit;
}

// Counts the library's units in one voice. A voice that had to go without its copy gives 0.
int bound_units_in(container_test::poly_rig& rig, int voice) {
    int count = 0;
    for (const std::unique_ptr<ug_base>& member : rig.voice(voice).units())
        count += dynamic_cast<ug_plugin*>(member.get()) != nullptr ? 1 : 0;
    return count;
}

// The container copies its contents per voice when it starts. The patch already holds one
// instance, so 4 voices need 3 new ones, and all 4 must be opened.
TEST_F(VlpLibrary, EveryVoiceOfAPolyphonicContainerRunsAnInstanceOfItsOwn) {
    reset_(kVlpTestPolyphonic);
    const std::unique_ptr<Module_Info_Plugin> type = MakeType();
    ASSERT_NE(type, nullptr);
    constexpr int kVoices = 4;
    container_test::poly_rig rig(kVoices);
    ASSERT_NE(put_into_voice(rig, *type), nullptr);
    const int mains = state_->mains;
    rig.start();
    EXPECT_EQ(state_->mains, mains + kVoices - 1) << "a new instance for each voice copy";
    std::vector<VlpDescriptor*> seen;
    for (int v = 0; v < kVoices; ++v) {
        for (const std::unique_ptr<ug_base>& member : rig.voice(v).units()) {
            if (auto* bound = dynamic_cast<ug_plugin*>(member.get())) {
                ASSERT_NE(bound->descriptor(), nullptr);
                EXPECT_EQ(bound->descriptor()->host, bound);
                EXPECT_TRUE(bound->is_open());
                seen.push_back(bound->descriptor());
            }
        }
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(kVoices));
    // Sorting puts equal pointers side by side, which std::unique needs; if it finds none, no two
    // voices share an instance.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(state_->opens, kVoices);
    // The voices have to survive a note being played, and at least one of them must reach the
    // library's process call.
    rig.note_on(10, 69);
    rig.run_past(200);
    EXPECT_GT(state_->process_calls, 0);
}

TEST_F(VlpLibrary, AVoiceWhoseInstanceIsRefusedGoesWithoutTheUnit) {
    reset_(kVlpTestPolyphonic);
    const std::unique_ptr<Module_Info_Plugin> type = MakeType();
    ASSERT_NE(type, nullptr);
    container_test::poly_rig rig(3);
    ASSERT_NE(put_into_voice(rig, *type), nullptr);
    // The mode is changed directly, without a reset, after the first instance has been made. Voice
    // 0 therefore keeps its unit, and each request for a copy during the start is refused.
    state_->mode = kVlpTestNoInstance;
    rig.start();
    EXPECT_EQ(bound_units_in(rig, 0), 1);
    EXPECT_EQ(bound_units_in(rig, 1), 0);
    EXPECT_EQ(bound_units_in(rig, 2), 0);
    rig.note_on(10, 69);
    // A second note while the first is held gives the voices without the unit a chance to run; the
    // engine must cope with the gap in their patch.
    rig.note_on(20, 72);
    rig.run_past(200);
    EXPECT_GT(state_->process_calls, 0);
}

// Reloading while a unit is alive would take away code that the unit still calls, so it is refused
// with a message and the library stays as it is. Once the unit is gone, a reload asks one new
// instance and fills in the texts and pins again.
TEST_F(VlpLibrary, ReloadingAsksTheLibraryAgainButNotWhileItsUnitsRun) {
    const std::unique_ptr<Module_Info_Plugin> type = MakeType();
    ASSERT_NE(type, nullptr);
    std::unique_ptr<ug_base> unit = type->CreateDspObject();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(type->IsLoaded());
    EXPECT_FALSE(type->Reload());
    EXPECT_NE(vl::MessageSink::instance().last().find("it is in use"), std::string::npos);
    EXPECT_TRUE(type->IsLoaded()) << "the unit still runs the library's code";
    unit.reset();
    const int mains = state_->mains;
    EXPECT_TRUE(type->Reload());
    EXPECT_EQ(state_->mains, mains + 1);
    EXPECT_TRUE(type->IsLoaded());
    EXPECT_EQ(type->IdString(), "vlp.test.gain");
    EXPECT_EQ(type->Pins().size(), 7u);
}

// ---- the example library in examples/ ----------------------------------------------------------

TEST(VlpExample, TheDoublerDoublesItsInput) {
    vl::MessageSink::instance().set_echo(false);
    const std::string path = std::string(VELOSTRUM_BINARY_DIR) + "/examples/vl_example_doubler.vlp";
    std::unique_ptr<Module_Info> made =
        Module_Info_Plugin::Make(path, "vl_example_doubler", "", 126);
    ASSERT_NE(made, nullptr) << vl::MessageSink::instance().last();
    auto& type = dynamic_cast<Module_Info_Plugin&>(*made);
    EXPECT_EQ(type.IdString(), "example.doubler");
    EXPECT_EQ(type.Name(), "Doubler");
    EXPECT_EQ(type.UnitFlags(), UGF_POLYPHONIC);
    // The "Gain" input is found here but is left unwired below, so the doubling has to happen
    // without any value being sent to it.
    ASSERT_EQ(type.Pins().size(), 3u);
    EXPECT_EQ(type.Pins()[2].Name(), "Gain");

    Rig rig(64);
    std::unique_ptr<ug_base> unit = type.CreateDspObject();
    ASSERT_NE(unit, nullptr);
    unit->set_audio_master(&rig.master());
    unit->create_plugs_from_pins();
    ug_base* doubler = rig.adopt(std::move(unit));
    auto* source = rig.add<test_source>();
    source->stream_at(0, 1.0f);
    auto* recorder = rig.add<test_recorder>();
    Rig::wire(source, 0, doubler, 0);
    Rig::wire(doubler, 1, recorder, 0);
    rig.start();
    rig.run(128);
    ASSERT_GE(recorder->samples_.size(), 128u);
    // 128 frames are two blocks of 64, so a slip at the block boundary would show as a jump in the
    // doubled ramp 2, 4, 6 and so on.
    for (size_t i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ(recorder->samples_[i], 2.0f * static_cast<float>(i + 1)) << i;
    vl::MessageSink::instance().set_echo(true);
}

}  // namespace
