// The MIDI routing units on running engines: the device base's channel filter and event
// timing, "MIDI In" (its queue, masking, active sensing, late and early messages), "MIDI Out",
// "MIDI Filter" (ranges, system messages, later blocks, and note-offs that always follow their
// note-ons), and the merger "MIDI Adder2" (time order, ties, later blocks, sleeping, wires
// removed, and inserted by a container where two MIDI wires meet one input).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/connector.h"
#include "engine/test_units.h"
#include "midi_test_units.h"
#include "modules/control/ug_adder_midi.h"
#include "modules/control/ug_midi_device.h"
#include "modules/control/ug_midi_filter.h"
#include "modules/control/ug_midi_in.h"
#include "modules/control/ug_midi_out.h"
#include "tests/engine/pin_table.h"

namespace {

using engine_test::test_engine;
using midi_test::midi_probe;
using midi_test::midi_source;
using midi_test::msg;

// Runs here cover whole blocks, so stamps 0-63 belong to the first, 64-127 to the second, 128-191
// to the third, and so on. The tests pick their stamps against these edges, so another block size
// would move messages into different blocks and break the expectations.
constexpr int kBlock = 64;

// Compares addresses in the engine's list of active units. A unit missing from that list is what
// these tests take to be asleep, so call it only between runs, once the block has settled who
// stays active.
bool is_active(test_engine& engine, const ug_base* unit) {
    for (const ug_base* u : engine.active_units()) {
        if (u == unit) {
            return true;
        }
    }
    return false;
}

// --- ug_midi_device ----------------------------------------------------------------------------

// Records what reaches on_midi_data and the clock at that moment.
class recording_device : public ug_midi_device {
public:
    // The stamp handed to the handler and the device's clock at that moment are kept apart because
    // they may differ: a message stamped 10 that arrives when the clock is at 64 is recorded with
    // time 10 and clock 64.
    struct call {
        sample_time time;
        uint32_t message;
        sample_time clock;
    };
    std::vector<call> calls_;

    // Room for 256 calls is taken up front, so recording does not allocate during a run until that
    // is used up; beyond it the vector simply grows.
    recording_device() { calls_.reserve(256); }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<recording_device>();
    }
    // The clock has to be read here, inside the handler, since by the end of the run it has moved
    // on to the next block.
    void on_midi_data(sample_time time, uint32_t message) override {
        calls_.push_back({time, message, clock()});
    }
};

TEST(MidiDevice, DeclaresChannelThenMidiIn) {
    ug_midi_device device;
    std::vector<InterfaceObject> pins;
    device.describe_plugs(pins);
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].Name(), "Channel");
    EXPECT_EQ(pins[0].Direction(), DR_IN);
    EXPECT_EQ(pins[0].Datatype(), DT_ENUM);
    EXPECT_EQ(pins[0].DefaultText(), "0");
    // All carries the value -1. The test below shows that 0 selects status nibble 0, so plug
    // values are one less than the channel numbers in this text.
    EXPECT_EQ(pins[0].ChoiceText(), "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    EXPECT_EQ(pins[0].Flags(), 0x3u);
    EXPECT_EQ(pins[0].Description(), "MIDI Channel");
    EXPECT_EQ(pins[1].Name(), "MIDI In");
    EXPECT_EQ(pins[1].Datatype(), DT_MIDI);
    EXPECT_EQ(pins[1].DefaultText(), "0");
    EXPECT_EQ(pins[1].Flags(), 0u);
    // The temporary owner lives until the end of the full expression, so the cast looks at a live
    // object. A null result from create_instance would fail the check as well.
    EXPECT_NE(dynamic_cast<ug_midi_device*>(device.create_instance().get()), nullptr);
}

TEST(MidiDevice, PassesItsChannelAndSystemMessagesAtTheirOwnSamples) {
    struct row {
        const char* channel;
        std::vector<uint32_t> passed;
    };
    // The low nibble of a channel message's status is its channel: 0x90 has 0, 0x99 has 9 and 0xBF
    // has 15. 0xF8 is a system message, so its low nibble 8 is no channel and it is expected under
    // every setting.
    const uint32_t ch1 = msg(0x90, 60, 100);
    const uint32_t ch10 = msg(0x99, 36, 90);
    const uint32_t ch16 = msg(0xBF, 7, 99);
    const uint32_t clock_tick = msg(0xF8);
    for (const row& r : {row{"-1", {ch1, ch10, ch16, clock_tick}}, row{"0", {ch1, clock_tick}},
                         row{"9", {ch10, clock_tick}}, row{"15", {ch16, clock_tick}}}) {
        SCOPED_TRACE(r.channel);
        // Each row gets its own engine, so neither recorded calls nor the channel setting carry
        // over from the row before.
        test_engine engine(kBlock);
        auto* source = engine.add<midi_source>();
        auto* device = engine.add<recording_device>();
        test_engine::wire(source, 0, device, ug_midi_device::kMidiInPlug);
        device->get_plug(ug_midi_device::kChannelPlug)->SetValueFromText(r.channel);
        engine.start();
        source->send(5, ch1);
        source->send(17, ch10);
        source->send(40, ch16);
        source->send(100, clock_tick);  // due in the next block
        engine.run(kBlock);
        engine.run(kBlock);
        std::vector<uint32_t> passed;
        for (const auto& c : device->calls_) {
            passed.push_back(c.message);
            // Equality means the device moves its clock to each message and does not handle the
            // block in one go: the tick at 100 is seen with the clock at 100, not at the block
            // start 64.
            EXPECT_EQ(c.clock, c.time) << "handled at its own sample";
        }
        EXPECT_EQ(passed, r.passed);
    }
}

// The first data byte of each message is its expected place in the handling order. Sent as 3, 1,
// 0, 2, they must come out as 0, 1, 2, 3, which also shows that the two messages stamped 70 are
// not swapped.
TEST(MidiDevice, MessagesOutOfOrderOrFromThePastAreHandledInTimeOrder) {
    test_engine engine(kBlock);
    auto* source = engine.add<midi_source>();
    auto* device = engine.add<recording_device>();
    test_engine::wire(source, 0, device, ug_midi_device::kMidiInPlug);
    engine.start();
    engine.run(kBlock);  // the clock is at 64 now
    source->send(120, msg(0x90, 3, 1));
    source->send(70, msg(0x90, 1, 1));
    source->send(10, msg(0x90, 0, 1));  // already past
    source->send(70, msg(0x90, 2, 1));  // equal stamps keep their order
    engine.run(kBlock);
    ASSERT_EQ(device->calls_.size(), 4u);
    const sample_time times[] = {10, 70, 70, 120};
    // Only the late message differs from its stamp: it keeps time 10 but is handled at 64, because
    // the clock cannot go back. The others are handled exactly when they are due.
    const sample_time clocks[] = {64, 70, 70, 120};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(device->calls_[i].time, times[i]);
        EXPECT_EQ(device->calls_[i].clock, clocks[i]);
        // The status sits in the lowest byte of the packed message, so shifting right by 8 leaves
        // the first data byte, which is the index given above.
        EXPECT_EQ((device->calls_[i].message >> 8) & 0xFF, static_cast<uint32_t>(i));
    }
}

// --- ug_midi_in ----------------------------------------------------------------------------

TEST(MidiIn, MovesDueMessagesMaskedAndDropsActiveSensing) {
    test_engine engine(kBlock);
    auto* in = engine.add<ug_midi_in>();
    auto* probe = engine.add<midi_probe>();
    test_engine::wire(in, ug_midi_in::kMidiDataPlug, probe, 0);
    engine.start();
    // One block is run first so that a stamp of 10 already lies in the past when it is queued.
    engine.run(kBlock);                                    // clock 64
    in->append_host_message({10, 0, msg(0x90, 60, 100)});  // before the block: at 64
    in->append_host_message({80, 0, 0xFE});                // active sensing
    // Bit 7 is cleared in the data bytes only: both 0xFF become 0x7F, while the status 0x90 keeps
    // its top bit.
    in->append_host_message({90, 0, 0xFFFF90u});           // data bytes with bit 7 set
    in->append_host_message({127, 0, msg(0xB0, 7, 64)});   // last sample of the block
    in->append_host_message({128, 0, msg(0x80, 60, 0)});   // next block
    in->append_host_message({300, 0xABCD, msg(0xE0, 0, 64)});
    engine.run(kBlock);
    ASSERT_EQ(probe->received_.size(), 3u);
    // A late message is restamped to the start of the block, 64 instead of 10. The device base
    // above behaves differently and hands on the old stamp.
    EXPECT_EQ(probe->received_[0].time, 64);
    EXPECT_EQ(probe->received_[0].message, msg(0x90, 60, 100));
    EXPECT_EQ(probe->received_[1].time, 90);
    EXPECT_EQ(probe->received_[1].message, msg(0x90, 0x7F, 0x7F));
    EXPECT_EQ(probe->received_[2].time, 127);
    engine.run(kBlock);
    ASSERT_EQ(probe->received_.size(), 4u);
    EXPECT_EQ(probe->received_[3].time, 128);
    EXPECT_EQ(probe->received_[3].message, msg(0x80, 60, 0));
    // These three blocks cover 192-383, and the message at 300 is due in the middle one.
    engine.run(3 * kBlock);
    ASSERT_EQ(probe->received_.size(), 5u);
    EXPECT_EQ(probe->received_[4].time, 300);
    // The message is passed on in the block that holds its stamp, 256-319, and not as soon as it
    // is queued.
    EXPECT_EQ(probe->received_[4].read_at, 256);
    EXPECT_TRUE(is_active(engine, in)) << "polls its queue every block";
}

TEST(MidiIn, DeclaresOneMidiOutput) {
    ug_midi_in in;
    std::vector<InterfaceObject> pins;
    in.describe_plugs(pins);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].Name(), "MIDI Data");
    EXPECT_EQ(pins[0].Direction(), DR_OUT);
    EXPECT_EQ(pins[0].Datatype(), DT_MIDI);
}

// --- ug_midi_out ---------------------------------------------------------------------------

TEST(MidiOut, DiscardsWhatArrivesAndStaysAwake) {
    test_engine engine(kBlock);
    auto* source = engine.add<midi_source>();
    auto* out = engine.add<ug_midi_out>();
    auto* other = engine.add<midi_probe>();
    test_engine::wire(source, 0, out, ug_midi_out::kMidiInPlug);
    // The second reader on the same output shows that discarding in one unit does not use up
    // messages for another.
    test_engine::wire(source, 0, other, 0);
    engine.start();
    for (int i = 0; i < 3; ++i) {
        source->send(10 + i, msg(0x90, 60 + i, 100));
    }
    source->send(500, msg(0x80, 60, 0));  // read although far ahead
    engine.run(kBlock);
    EXPECT_EQ(source->ring_.write_count(), 4);
    // The probe has the message stamped 500 after a single block, so it does not wait for stamps.
    // In the other tests its read_at therefore tells in which block the unit before it wrote the
    // message.
    EXPECT_EQ(other->received_.size(), 4u) << "another reader still sees everything";
    // This runs up to sample 704, past the last stamp, so the unit is still active after many
    // blocks in which nothing arrived.
    engine.run(10 * kBlock);
    EXPECT_TRUE(is_active(engine, out));
    std::vector<InterfaceObject> pins;
    out->describe_plugs(pins);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].Name(), "MIDI In");
}

// --- ug_midi_filter ------------------------------------------------------------------------

struct filter_rig {
    // The engine must stay the first member: members are initialised in declaration order, and the
    // ones below call add on it.
    test_engine engine{kBlock};
    midi_source* source = engine.add<midi_source>();
    ug_midi_filter* filter = engine.add<ug_midi_filter>();
    midi_probe* probe = engine.add<midi_probe>();

    filter_rig() {
        test_engine::wire(source, 0, filter, ug_midi_filter::kMidiInPlug);
        test_engine::wire(filter, ug_midi_filter::kMidiOutPlug, probe, 0);
    }
    // The value goes in as plug text, which the tests do before the engine starts. Ranges that
    // must change during a run are driven by wired sources instead.
    void set(int plug, int value) {
        filter->get_plug(plug)->SetValueFromText(std::to_string(value));
    }
};

TEST(MidiFilter, DeclaresItsPlugsInPinOrder) {
    ug_midi_filter filter;
    std::vector<InterfaceObject> pins;
    filter.describe_plugs(pins);
    const pin_test::pin_row expected[] = {
        {"MIDI In", DR_IN, DT_MIDI, "", "", 0, "MIDI Input Plug"},
        {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, "MIDI Output Plug"},
        {"Channel Lo", DR_IN, DT_ENUM, "1", "range 1,16", 1, "MIDI Channel Low"},
        {"Channel Hi", DR_IN, DT_ENUM, "16", "range 1,16", 1, "MIDI Channel Hi"},
        {"Note Lo", DR_IN, DT_ENUM, "0", "range 0,127", 1, "Note Low"},
        {"Note Hi", DR_IN, DT_ENUM, "127", "range 0,127", 1, "Note Hi"},
        {"Velocity Lo", DR_IN, DT_ENUM, "0", "range 0,127", 1, "Velocity Low"},
        {"Velocity Hi", DR_IN, DT_ENUM, "127", "range 0,127", 1, "Velocity Hi"},
    };
    pin_test::expect_pins(pins, expected);
}

TEST(MidiFilter, PassesWhatLiesInItsRanges) {
    struct row {
        std::string name;
        std::vector<std::pair<int, int>> settings;  // plug, value
        std::vector<uint32_t> sent;
        std::vector<uint32_t> passed;
    };
    const uint32_t clock_tick = msg(0xF8);
    // The note range applies to note-ons and note-offs only, so 0xB0 with 10 and 0xA0 with 20 pass
    // a range of 60-72. A note-off passes when its channel and note are in range, even if its
    // note-on was dropped: with velocities 50-100, note 60 is refused at 49, yet its note-off
    // passes. A note-on of velocity 0 counts as a note-off, so it passes although 0 is below 50.
    const std::vector<row> rows = {
        {"defaults pass everything",
         {},
         {msg(0x90, 0, 1), msg(0x9F, 127, 127), msg(0xB3, 1, 2), clock_tick},
         {msg(0x90, 0, 1), msg(0x9F, 127, 127), msg(0xB3, 1, 2), clock_tick}},
        {"channel 2 only: nibble 1; system messages always",
         {{ug_midi_filter::kChannelLoPlug, 2}, {ug_midi_filter::kChannelHiPlug, 2}},
         {msg(0x90, 60, 100), msg(0x91, 60, 100), msg(0x92, 60, 100), msg(0xE1, 0, 64),
          msg(0xB0, 64, 127), clock_tick, msg(0xFA)},
         {msg(0x91, 60, 100), msg(0xE1, 0, 64), clock_tick, msg(0xFA)}},
        {"note range 60-72",
         {{ug_midi_filter::kNoteLoPlug, 60}, {ug_midi_filter::kNoteHiPlug, 72}},
         {msg(0x90, 59, 100), msg(0x90, 60, 100), msg(0x90, 72, 100), msg(0x90, 73, 100),
          msg(0x80, 59, 0), msg(0x80, 73, 0), msg(0xB0, 10, 3), msg(0xA0, 20, 30)},
         {msg(0x90, 60, 100), msg(0x90, 72, 100), msg(0xB0, 10, 3), msg(0xA0, 20, 30)}},
        {"velocity range 50-100 (note-offs are not tested on velocity)",
         {{ug_midi_filter::kVelocityLoPlug, 50}, {ug_midi_filter::kVelocityHiPlug, 100}},
         {msg(0x90, 60, 49), msg(0x90, 61, 50), msg(0x90, 62, 100), msg(0x90, 63, 101),
          msg(0x80, 60, 127), msg(0x90, 63, 0), msg(0xB0, 1, 127)},
         {msg(0x90, 61, 50), msg(0x90, 62, 100), msg(0x80, 60, 127), msg(0x90, 63, 0),
          msg(0xB0, 1, 127)}},
        {"velocity from 1: a note-on of velocity 0 ends its note",
         {{ug_midi_filter::kVelocityLoPlug, 1}},
         {msg(0x90, 60, 100), msg(0x90, 60, 0), msg(0x90, 61, 80), msg(0x81, 61, 0)},
         {msg(0x90, 60, 100), msg(0x90, 60, 0), msg(0x90, 61, 80), msg(0x81, 61, 0)}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new rig per row keeps notes still counted as sounding in one row from letting
        // note-offs through in the next.
        filter_rig rig;
        for (auto [plug, value] : r.settings) {
            rig.set(plug, value);
        }
        rig.engine.start();
        // Messages go out one sample apart from 1, so the longest row still fits in the single
        // block run below and the order sent is also the time order.
        sample_time t = 1;
        for (uint32_t m : r.sent) {
            rig.source->send(t++, m);
        }
        rig.engine.run(kBlock);
        EXPECT_EQ(rig.probe->messages(), r.passed);
        for (const auto& got : rig.probe->received_) {
            EXPECT_LT(got.time, kBlock) << "times are kept";
        }
    }
}

TEST(MidiFilter, PassesMessagesInTheBlockOfTheirTimeAndSleepsWhenIdle) {
    filter_rig rig;
    rig.engine.start();
    rig.source->send(30, msg(0x90, 60, 100));
    rig.source->send(200, msg(0x80, 60, 0));
    rig.engine.run(kBlock);
    ASSERT_EQ(rig.probe->received_.size(), 1u);
    // These two blocks end at sample 192, exactly where the block holding stamp 200 begins.
    rig.engine.run(2 * kBlock);
    EXPECT_EQ(rig.probe->received_.size(), 1u) << "not before its block (192-255)";
    EXPECT_TRUE(is_active(rig.engine, rig.filter)) << "awake while a message waits";
    rig.engine.run(kBlock);
    ASSERT_EQ(rig.probe->received_.size(), 2u);
    EXPECT_EQ(rig.probe->received_[1].time, 200);
    EXPECT_EQ(rig.probe->received_[1].read_at, 192);
    rig.engine.run(kBlock);
    EXPECT_FALSE(is_active(rig.engine, rig.filter)) << "asleep with nothing waiting";
    rig.source->send(400, msg(0x90, 61, 100));  // the writer wakes it
    // The clock is at 320 when 400 is sent, so the first of these blocks ends before it is due.
    // The filter has to wake and then stay awake through that block to deliver it in 384-447.
    rig.engine.run(2 * kBlock);
    ASSERT_EQ(rig.probe->received_.size(), 3u);
    EXPECT_EQ(rig.probe->received_[2].time, 400);
}

// Ranges that change while notes sound never strand a note: its note-off passes.
TEST(MidiFilter, NoteOffsFollowTheirNoteOnsWhenTheRangesChange) {
    filter_rig rig;
    // The limits come from wired sources here so that they can change while notes are sounding.
    auto* note_hi = rig.engine.add<midi_test::enum_source>();
    auto* channel_hi = rig.engine.add<midi_test::enum_source>();
    note_hi->value_ = 127;
    channel_hi->value_ = 16;
    test_engine::wire(note_hi, 0, rig.filter, ug_midi_filter::kNoteHiPlug);
    test_engine::wire(channel_hi, 0, rig.filter, ug_midi_filter::kChannelHiPlug);
    rig.engine.start();
    rig.source->send(1, msg(0x90, 60, 100));
    rig.source->send(2, msg(0x93, 40, 100));
    rig.source->send(3, msg(0x90, 60, 90));  // the same note struck twice
    rig.engine.run(kBlock);
    // Strikes are counted per channel nibble and note. Two note-ons for note 60 give 2, so two
    // note-offs will be let through later.
    EXPECT_EQ(rig.filter->sounding_count(0, 60), 2);
    EXPECT_EQ(rig.filter->sounding_count(3, 40), 1);

    // After this change note 60 lies above the limit 50, and nibble 3 lies outside channel 1. From
    // then on only the sounding counts can let their note-offs pass.
    note_hi->set(rig.engine.master().Clock(), 50);
    channel_hi->set(rig.engine.master().Clock(), 1);
    rig.engine.run(kBlock);  // the new ranges are taken in this block
    // Note 60 goes from 2 to 1 here and to 0 at 132, so the one at 133 is dropped. The note-on at
    // 134 is out of range and is not counted, which is why the note-off at 135 is dropped too.
    rig.source->send(130, msg(0x80, 60, 0));
    rig.source->send(131, msg(0x93, 40, 0));  // velocity 0, on a channel now filtered out
    rig.source->send(132, msg(0x90, 60, 0));
    rig.source->send(133, msg(0x90, 60, 0));  // a third one: nothing is left to end
    rig.source->send(134, msg(0x90, 60, 100));
    rig.source->send(135, msg(0x80, 60, 0));
    rig.engine.run(kBlock);
    EXPECT_EQ(rig.probe->messages(),
              (std::vector<uint32_t>{msg(0x90, 60, 100), msg(0x93, 40, 100), msg(0x90, 60, 90),
                                     msg(0x80, 60, 0), msg(0x93, 40, 0), msg(0x90, 60, 0)}));
    // Zero also shows that the surplus note-offs did not push the count below nothing, which would
    // upset the pairing of later notes.
    EXPECT_EQ(rig.filter->sounding_count(0, 60), 0);
    EXPECT_EQ(rig.filter->sounding_count(3, 40), 0);
}

// --- ug_adder_midi -------------------------------------------------------------------------

TEST(MidiAdder, DeclaresOutThenAMultiWireIn) {
    ug_adder_midi adder;
    std::vector<InterfaceObject> pins;
    adder.describe_plugs(pins);
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].Name(), "Out");
    EXPECT_EQ(pins[0].Direction(), DR_OUT);
    EXPECT_EQ(pins[0].Datatype(), DT_MIDI);
    EXPECT_EQ(pins[1].Name(), "In");
    EXPECT_EQ(pins[1].Direction(), DR_IN);
    EXPECT_EQ(pins[1].Datatype(), DT_MIDI);
    EXPECT_EQ(pins[1].Flags(), 0x80u);
}

struct merge_rig {
    test_engine engine{kBlock};
    midi_source* first = engine.add<midi_source>();
    midi_source* second = engine.add<midi_source>();
    ug_adder_midi* adder = engine.add<ug_adder_midi>();
    midi_probe* probe = engine.add<midi_probe>();

    // The order of these calls matters: second is wired after first, so it is the one that wins
    // equal stamps.
    merge_rig() {
        test_engine::wire(first, 0, adder, ug_adder_midi::kInPlug);
        test_engine::wire(second, 0, adder, ug_adder_midi::kInPlug);
        test_engine::wire(adder, ug_adder_midi::kOutPlug, probe, 0);
    }
    std::vector<sample_time> times() const {
        std::vector<sample_time> found;
        for (const auto& r : probe->received_) {
            found.push_back(r.time);
        }
        return found;
    }
};

TEST(MidiAdder, MergesInTimeOrderAndTheLaterWireWinsTies) {
    merge_rig rig;
    rig.engine.start();
    // Each wire has a read cursor of its own, which lets the merge compare the next message of
    // each input.
    EXPECT_EQ(rig.adder->inputs().cursor_count(), 2);
    // Equal stamps.
    rig.first->send(10, msg(0x90, 1, 1));
    rig.second->send(10, msg(0x90, 2, 2));
    // Interleaved stamps, each input in its own time order.
    for (sample_time t : {20, 40, 60}) {
        // The first data byte names the input and the second repeats the stamp, so the merged list
        // can be read directly: 2, 40 before 1, 40 is the tie at 40 going to the later wire.
        rig.first->send(t, msg(0xB0, 1, static_cast<int>(t)));
    }
    for (sample_time t : {30, 40, 50}) {
        rig.second->send(t, msg(0xB0, 2, static_cast<int>(t)));
    }
    rig.engine.run(kBlock);
    EXPECT_EQ(rig.times(), (std::vector<sample_time>{10, 10, 20, 30, 40, 40, 50, 60}));
    EXPECT_EQ(rig.probe->messages(),
              (std::vector<uint32_t>{msg(0x90, 2, 2), msg(0x90, 1, 1), msg(0xB0, 1, 20),
                                     msg(0xB0, 2, 30), msg(0xB0, 2, 40), msg(0xB0, 1, 40),
                                     msg(0xB0, 2, 50), msg(0xB0, 1, 60)}));
}

TEST(MidiAdder, MergesLaterMessagesAtOnceAndSleepsWhenNothingCame) {
    merge_rig rig;
    rig.engine.start();
    rig.first->send(1000, msg(0x90, 1, 1));
    rig.second->send(300, msg(0x90, 2, 2));
    rig.engine.run(kBlock);
    // Both messages come out in the first block although neither is due in it. The adder sorts
    // what has arrived but does not hold anything back until its time.
    EXPECT_EQ(rig.times(), (std::vector<sample_time>{300, 1000}));
    rig.engine.run(kBlock);
    EXPECT_FALSE(is_active(rig.engine, rig.adder));
    // This send must wake the sleeping adder. Stamp 150 then follows 1000 in the output, so a
    // reader cannot count on rising stamps across blocks.
    rig.second->send(150, msg(0x80, 2, 0));
    rig.engine.run(kBlock);
    EXPECT_EQ(rig.times(), (std::vector<sample_time>{300, 1000, 150}))
        << "each block's messages come in time order; the stream keeps arrival across blocks";
}

TEST(MidiAdder, ARemovedWireTakesItsCursorAlong) {
    merge_rig rig;
    auto* third = rig.engine.add<midi_source>();
    connector* w = test_engine::wire(third, 0, rig.adder, ug_adder_midi::kInPlug);
    ASSERT_EQ(rig.adder->inputs().cursor_count(), 3);
    EXPECT_EQ(rig.adder->inputs().InputCount(), 3);
    connector::disconnect(w);
    EXPECT_EQ(rig.adder->inputs().cursor_count(), 2);
    // A wire whose source feeds no cursor changes nothing.
    auto* stranger = rig.engine.add<midi_source>();
    auto* elsewhere = rig.engine.add<midi_probe>();
    // This wire ends at another unit, so its source is unknown to the adder. The direct
    // RemoveInput call below must find no match and leave both cursors alone.
    connector* other = test_engine::wire(stranger, 0, elsewhere, 0);
    rig.adder->get_plug(ug_adder_midi::kInPlug)->input_array()->RemoveInput(other);
    EXPECT_EQ(rig.adder->inputs().cursor_count(), 2);
    rig.engine.start();
    rig.first->send(5, msg(0x90, 1, 1));
    // The third source still writes after its wire is gone. Key 3 missing from the result shows
    // that the adder no longer reads it, while the two remaining inputs still merge.
    third->send(6, msg(0x90, 3, 3));
    rig.second->send(7, msg(0x90, 2, 2));
    rig.engine.run(kBlock);
    EXPECT_EQ(rig.probe->messages(), (std::vector<uint32_t>{msg(0x90, 1, 1), msg(0x90, 2, 2)}));
}

// Where a second MIDI wire reaches an input, the container asks the unit factory for a
// "MIDI Adder2", which then merges both sources.
TEST(MidiAdder, TheContainerInsertsItWhereTwoMidiWiresMeet) {
    midi_test::engine_rig rig(kBlock);
    auto* a = rig.add<midi_source>(*rig.root_);
    auto* b = rig.add<midi_source>(*rig.root_);
    auto* probe = rig.add<midi_probe>(*rig.root_);
    // The first wire goes straight to the probe. The second finds the input taken, which makes the
    // container create the adder, and both calls still return a connector.
    ASSERT_NE(midi_test::wire(a, 0, probe, 0), nullptr);
    ASSERT_NE(midi_test::wire(b, 0, probe, 0), nullptr);
    EXPECT_EQ(rig.factory_.made(kMidiAdderType), 1);
    auto* adder = midi_test::unit_in<ug_adder_midi>(*rig.root_->voice_at(0));
    ASSERT_NE(adder, nullptr);
    // Two cursors mean that the wire already on the probe was moved over to the adder along with
    // the new one.
    ASSERT_EQ(adder->inputs().cursor_count(), 2);
    rig.start();
    // The adder took the new wire first, so the wire that was there before is the later one.
    a->send(100, msg(0x90, 10, 1));
    b->send(40, msg(0x90, 21, 2));
    b->send(100, msg(0x90, 20, 2));
    a->send(150, msg(0x90, 11, 1));
    rig.run_until(4 * kBlock, kBlock);
    // At 100 the message from a comes before the one from b, although a was wired first by the
    // test. That is the later-wire rule applied to the order in which the adder received its
    // inputs: b, then a.
    EXPECT_EQ(probe->messages(), (std::vector<uint32_t>{msg(0x90, 21, 2), msg(0x90, 10, 1),
                                                        msg(0x90, 20, 2), msg(0x90, 11, 1)}));
}

}  // namespace
