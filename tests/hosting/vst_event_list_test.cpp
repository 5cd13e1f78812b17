/*
 * Checks the list that hands MIDI events to a plug-in: how it grows, the raw memory layout of the
 * block Events() returns, the bytes MakeMidiEvent writes, and what Clear leaves in place.
 * AppendMidi fills events that the list stores, and the block holds a count and pointers to them,
 * so the tests compare addresses as well as values. Capacity grows by ten when an append finds it
 * full, or to what Reserve asks for.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/vst_event_list.h"

namespace {

using namespace vl;

TEST(VstEventList, StartsEmptyWithRoomForTenAndGrowsByTen) {
    VstEventList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Capacity(), 10);
    for (int i = 0; i < 10; ++i)
        list.AppendMidi(i, 0x90, 60, 100);
    EXPECT_EQ(list.Capacity(), 10);
    list.AppendMidi(10, 0x80, 60, 0);
    EXPECT_EQ(list.Capacity(), 20);
    EXPECT_EQ(list.Count(), 11);
    // Growing keeps what was listed, in order.
    const VstEvent* const* slots = vst_event_slots(list.Events());
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(slots[i]->deltaFrames, i);
}

TEST(VstEventList, BlockIsLaidOutAsTheInterfacesEventList) {
    VstEventList list;
    list.AppendMidi(3, 0x91, 64, 127);
    list.AppendMidi(7, 0x81, 64, 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(list.Events());
    int32_t count;
    std::memcpy(&count, bytes, 4);
    EXPECT_EQ(count, 2);
    intptr_t reserved;
    // On a 64-bit build the 4-byte count is followed by 4 bytes of padding, so the pointer-sized
    // field starts at 8 and the event pointers at 16.
    std::memcpy(&reserved, bytes + 8, sizeof reserved);
    EXPECT_EQ(reserved, 0);
    const VstMidiEvent* first;
    std::memcpy(&first, bytes + 16, sizeof first);
    EXPECT_EQ(first, &list.At(0));
    EXPECT_EQ(first->deltaFrames, 3);
}

TEST(VstEventList, MidiEventsAreWrittenAsThisSystemWritesThem) {
    struct Case {
        uint8_t status, data1, data2;
        uint8_t expected_data2;
    };
    const Case cases[] = {
        {0x90, 60, 100, 100},  // note on
        {0xC3, 5, 9, 0xFF},    // program change: one data byte
        {0xD0, 40, 1, 0xFF},   // channel pressure: one data byte
        {0xB2, 7, 99, 99},     // controller
        {0xE0, 0, 64, 64},     // pitch bend
    };
    for (const Case& c : cases) {
        const VstMidiEvent e = VstEventList::MakeMidiEvent(12, c.status, c.data1, c.data2);
        EXPECT_EQ(e.type, VST_EVENT_MIDI);
        EXPECT_EQ(e.byteSize, 24);
        EXPECT_EQ(e.deltaFrames, 12);
        // An OR of the fields is zero just when each of them is zero, so one check covers the
        // three.
        EXPECT_EQ(e.flags | e.noteLength | e.noteOffset, 0);
        EXPECT_EQ(static_cast<uint8_t>(e.midiData[0]), c.status);
        EXPECT_EQ(static_cast<uint8_t>(e.midiData[1]), c.data1);
        EXPECT_EQ(static_cast<uint8_t>(e.midiData[2]), c.expected_data2) << int{c.status};
        EXPECT_EQ(e.midiData[3] | e.detune | e.noteOffVelocity | e.reserved1 | e.reserved2, 0);
    }
}

TEST(VstEventList, ClearForgetsEventsButKeepsBlockAndStorage) {
    VstEventList list;
    // Room for 64 is made first so that the 40 events below cause no growth before the block and
    // event addresses are taken.
    list.Reserve(64);
    for (int i = 0; i < 40; ++i)
        list.AppendMidi(i, 0x90, 60, 1);
    VstEvents* block = list.Events();
    const VstMidiEvent* first = &list.At(0);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(vst_event_slots(block)[0], nullptr);
    EXPECT_EQ(list.Events(), block);
    list.AppendMidi(5, 0x80, 60, 0);
    EXPECT_EQ(&list.At(0), first) << "storage reused, nothing allocated";
    EXPECT_EQ(list.Events(), block);
    EXPECT_EQ(list.At(0).deltaFrames, 5);
    list.Reserve(8);
    EXPECT_EQ(list.Capacity(), 64) << "never shrinks";
}

}  // namespace
