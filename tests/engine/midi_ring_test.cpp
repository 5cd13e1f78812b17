// MIDI rings and their readers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/midi_ring.h"
#include "test_units.h"

namespace {

using engine_test::test_engine;
using engine_test::test_midi_sink;
using engine_test::test_midi_source;

// Pushes timed messages into a ring and reads them back through readers that each keep a position
// of their own. drain loops on is_empty and returns the packed messages, so a test can check order
// and count on a plain vector. The tests go from plain reading to readers overtaken by the writer,
// then to a reader with no ring, a ring that refuses writes, resizing, and wiring between two
// units.
std::vector<uint32_t> drain(midi_input& reader) {
    std::vector<uint32_t> out;
    while (!reader.is_empty()) {
        out.push_back(reader.next().message);
    }
    return out;
}

TEST(MidiRing, MessagesComeOutInOrderThenTheZeroMessage) {
    midi_output ring;
    midi_input reader(&ring);
    ring.push(1, pack_midi(0x90, 60, 100));
    ring.push(2, pack_midi(0x80, 60, 0));
    ring.push(3, pack_midi(0xB0, 7, 64));
    EXPECT_EQ(reader.peek().message, pack_midi(0x90, 60, 100));  // peek does not move
    EXPECT_EQ(reader.next().time, 1);
    EXPECT_EQ(reader.next().time, 2);
    const midi_msg third = reader.next();
    EXPECT_EQ(third.time, 3);
    EXPECT_EQ(third.status(), 0xB0);
    EXPECT_EQ(third.data1(), 7);
    EXPECT_EQ(third.data2(), 64);
    // A read past the end gives the zero message and must not advance: the position checked below
    // is still 3 after four calls to next().
    EXPECT_TRUE(reader.next().is_zero());
    EXPECT_TRUE(reader.is_empty());
    EXPECT_EQ(ring.last_read_position(), 3);
}

TEST(MidiRing, TwoReadersEachSeeEveryMessage) {
    midi_output ring;
    midi_input first(&ring);
    midi_input second(&ring);
    for (uint32_t i = 0; i < 5; ++i) {
        ring.push(i, pack_midi(0x90, static_cast<uint8_t>(i), 1));
    }
    // The first reader is emptied before the second starts, so this fails if reading takes
    // messages away from other readers.
    EXPECT_EQ(drain(first).size(), 5u);
    EXPECT_EQ(drain(second).size(), 5u);
}

struct lap_case {
    int capacity;
    int pushed;
    int first_seen;  // the data byte of the first message the reader gets
    int seen;
    int lost;
};

TEST(MidiRing, ALappedReaderSkipsToTheOldestMessageStillThere) {
    const lap_case cases[] = {
        {400, 399, 0, 399, 0},
        {400, 400, 0, 400, 0},    // a full ring is not an empty one
        {400, 450, 50, 400, 50},  // 50 overwritten: lost, the rest in order
        {8, 100, 92, 8, 92},
    };
    for (const lap_case& c : cases) {
        midi_output ring(c.capacity);
        midi_input reader(&ring);
        for (int i = 0; i < c.pushed; ++i) {
            // The index sits above the status byte and may exceed 255, as in the 450 case, so the
            // checks shift the whole word right by 8 instead of calling data1(). With capacity 8
            // and 100 pushes, indexes 92 to 99 remain: 8 seen, 92 lost.
            ring.push(i, static_cast<uint32_t>(i) << 8 | 0x90);
        }
        EXPECT_FALSE(reader.is_empty());
        std::vector<uint32_t> got = drain(reader);
        ASSERT_EQ(static_cast<int>(got.size()), c.seen) << c.pushed;
        EXPECT_EQ(static_cast<int>(got.front() >> 8), c.first_seen);
        EXPECT_EQ(static_cast<int>(got.back() >> 8), c.pushed - 1);
        for (size_t i = 1; i < got.size(); ++i) {
            ASSERT_EQ(got[i] >> 8, (got[i - 1] >> 8) + 1);
        }
        EXPECT_EQ(reader.lost_count(), c.lost);
    }
}

TEST(MidiRing, UnwiredReadersAndTheSharedEmptyRingCarryNothing) {
    midi_input unwired;
    EXPECT_TRUE(unwired.is_empty());
    EXPECT_TRUE(unwired.next().is_zero());
    midi_output& empty = midi_output::shared_empty();
    EXPECT_TRUE(empty.is_read_only());
    // The push is dropped without an error: the write count stays 0.
    empty.push(5, pack_midi(0x90, 60, 100));
    EXPECT_EQ(empty.write_count(), 0);
    EXPECT_EQ(empty.capacity(), 400);
}

TEST(MidiRing, CapacityIsConfigurableAndPositionsCanBePutBack) {
    midi_output ring;
    EXPECT_EQ(ring.capacity(), 400);
    ring.set_capacity(4096);
    EXPECT_EQ(ring.capacity(), 4096);
    midi_input reader(&ring);
    ring.push(1, 0x90);
    ring.push(2, 0x80);
    // Taken before the first read, so putting it back makes the message of time 1 come out a
    // second time.
    const int64_t saved = reader.position();
    EXPECT_EQ(reader.next().time, 1);
    reader.set_position(saved);
    EXPECT_EQ(reader.next().time, 1);
    EXPECT_EQ(reader.next().time, 2);
}

TEST(MidiRing, WiringAReaderStartsItAtTheRingsNextMessage) {
    test_engine engine(64);
    auto* src = engine.add<test_midi_source>();
    auto* sink = engine.add<test_midi_sink>();
    src->ring_.push(1, pack_midi(0x90, 1, 1));  // before the wire: not for this reader
    test_engine::wire(src, 0, sink, 0);
    // Wiring points the reader at the source's own ring, so a later push there is seen without
    // another call.
    EXPECT_EQ(sink->reader_.source(), &src->ring_);
    EXPECT_TRUE(sink->reader_.is_empty());
    src->ring_.push(2, pack_midi(0x90, 2, 1));
    EXPECT_EQ(sink->reader_.next().time, 2);
}

}  // namespace
