// The interface records as plug-ins and hosts compiled elsewhere see them: sizes and offsets
// measured on real Linux plug-ins, checked here once more at run time next to the compile-time
// checks in the headers, so a failure names the field.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst2/vst_events.h"
#include "platform/vst2/vst_records.h"

namespace {

using namespace vl;

// Pairs the offset this build produces with the fixed number it must have. The name is printed on
// a mismatch, since two bare numbers would not tell which field moved.
struct FieldCase {
    const char* name;
    size_t offset;
    size_t expected;
};

TEST(Vst2Layout, EffectRecordFieldsSitWhereRealPluginsPutThem) {
    // The numbers hold for 64-bit builds, where pointers take 8 bytes. The 4-byte magic is
    // followed by 4 bytes of padding, which puts dispatcher at 8, and the same happens after flags
    // at 56, which puts resvd1 at 64. Changing a field's type or order shifts the ones behind it.
    const FieldCase cases[] = {
        {"magic", offsetof(AEffect, magic), 0},
        {"dispatcher", offsetof(AEffect, dispatcher), 8},
        {"process", offsetof(AEffect, process), 16},
        {"setParameter", offsetof(AEffect, setParameter), 24},
        {"getParameter", offsetof(AEffect, getParameter), 32},
        {"numPrograms", offsetof(AEffect, numPrograms), 40},
        {"numParams", offsetof(AEffect, numParams), 44},
        {"numInputs", offsetof(AEffect, numInputs), 48},
        {"numOutputs", offsetof(AEffect, numOutputs), 52},
        {"flags", offsetof(AEffect, flags), 56},
        {"resvd1", offsetof(AEffect, resvd1), 64},
        {"resvd2", offsetof(AEffect, resvd2), 72},
        {"initialDelay", offsetof(AEffect, initialDelay), 80},
        {"realQualities", offsetof(AEffect, realQualities), 84},
        {"offQualities", offsetof(AEffect, offQualities), 88},
        {"ioRatio", offsetof(AEffect, ioRatio), 92},
        {"object", offsetof(AEffect, object), 96},
        {"user", offsetof(AEffect, user), 104},
        {"uniqueID", offsetof(AEffect, uniqueID), 112},
        {"version", offsetof(AEffect, version), 116},
        {"processReplacing", offsetof(AEffect, processReplacing), 120},
        {"processDoubleReplacing", offsetof(AEffect, processDoubleReplacing), 128},
        {"future", offsetof(AEffect, future), 136},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.offset, c.expected) << c.name;
    // The offsets alone would not notice a change in the last field. With future at 136, the total
    // of 192 fixes its length at 56 bytes.
    EXPECT_EQ(sizeof(AEffect), 192u);
    EXPECT_EQ(kEffectMagic, 0x56737450);
}

TEST(Vst2Layout, EventRecordsMatchTheMeasuredLayout) {
    // The count at 0 is padded so that reserved starts at 8, and the event pointers follow at 16.
    // In the MIDI event, the four bytes of midiData at 24 lead directly to detune at 28, and
    // noteOffVelocity follows one byte later.
    const FieldCase cases[] = {
        {"VstEvents.numEvents", offsetof(VstEvents, numEvents), 0},
        {"VstEvents.reserved", offsetof(VstEvents, reserved), 8},
        {"VstEvents.events", offsetof(VstEvents, events), 16},
        {"VstMidiEvent.deltaFrames", offsetof(VstMidiEvent, deltaFrames), 8},
        {"VstMidiEvent.noteLength", offsetof(VstMidiEvent, noteLength), 16},
        {"VstMidiEvent.midiData", offsetof(VstMidiEvent, midiData), 24},
        {"VstMidiEvent.detune", offsetof(VstMidiEvent, detune), 28},
        {"VstMidiEvent.noteOffVelocity", offsetof(VstMidiEvent, noteOffVelocity), 29},
        {"VstMidiSysexEvent.dumpBytes", offsetof(VstMidiSysexEvent, dumpBytes), 16},
        {"VstMidiSysexEvent.sysexDump", offsetof(VstMidiSysexEvent, sysexDump), 32},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.offset, c.expected) << c.name;
    EXPECT_EQ(sizeof(VstMidiEvent), 32u);
    // A block takes 16 bytes up to the pointer array and 8 for each event pointer, so ten events
    // need 96 bytes. The events themselves are not part of that size.
    EXPECT_EQ(vst_events_block_bytes(10), 16u + 8u * 10u);
}

TEST(Vst2Layout, SmallRecordsMatchTheMeasuredLayout) {
    // The rectangle's fields are 2 bytes apart, which gives 8 bytes in total. The pin's flags at
    // 64 leave 64 bytes for the label in front of them, so a label holds 63 characters and a
    // terminator.
    const FieldCase cases[] = {
        {"ERect.top", offsetof(ERect, top), 0},
        {"ERect.left", offsetof(ERect, left), 2},
        {"ERect.bottom", offsetof(ERect, bottom), 4},
        {"ERect.right", offsetof(ERect, right), 6},
        {"VstPinProperties.flags", offsetof(VstPinProperties, flags), 64},
        {"VstPinProperties.arrangementType", offsetof(VstPinProperties, arrangementType), 68},
        {"VstPinProperties.shortLabel", offsetof(VstPinProperties, shortLabel), 72},
        {"VstTimeInfo.ppqPos", offsetof(VstTimeInfo, ppqPos), 24},
        {"VstTimeInfo.tempo", offsetof(VstTimeInfo, tempo), 32},
        {"VstTimeInfo.timeSigNumerator", offsetof(VstTimeInfo, timeSigNumerator), 64},
        {"VstTimeInfo.samplesToNextClock", offsetof(VstTimeInfo, samplesToNextClock), 80},
        {"VstTimeInfo.flags", offsetof(VstTimeInfo, flags), 84},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.offset, c.expected) << c.name;
    EXPECT_EQ(sizeof(ERect), 8u);
    EXPECT_EQ(sizeof(VstPinProperties), 128u);
    // The flags at 84 take the last 4 bytes, so the record ends at 88 without padding.
    EXPECT_EQ(sizeof(VstTimeInfo), 88u);
}

TEST(Vst2Layout, OpcodeNumbersAreTheInterfaces) {
    // Both sides exchange these as plain numbers, so a changed value would make a host trigger a
    // different action without any compile error. The pairs are samples spread over the range; an
    // entry added in the middle of a list that counts up would shift the later ones.
    const std::pair<int32_t, int32_t> plug[] = {
        {PLUG_OPEN, 0},
        {PLUG_CLOSE, 1},
        {PLUG_GET_PARAM_NAME, 8},
        {PLUG_SET_SAMPLE_RATE, 10},
        {PLUG_MAINS_CHANGED, 12},
        {PLUG_GET_CHUNK, 23},
        {PLUG_PROCESS_EVENTS, 25},
        {PLUG_GET_PROGRAM_NAME_INDEXED, 29},
        {PLUG_GET_OUTPUT_PROPERTIES, 34},
        {PLUG_GET_EFFECT_NAME, 45},
        {PLUG_CAN_DO, 51},
        {PLUG_IDLE, 53},
        {PLUG_GET_VST_VERSION, 58},
    };
    for (const auto& [ours, theirs] : plug)
        EXPECT_EQ(ours, theirs);
    // Calls to the host are numbered separately from calls to the plug-in: 1 means PLUG_CLOSE in
    // one direction and HOST_VERSION in the other, so the two sets must not be mixed.
    const std::pair<int32_t, int32_t> host[] = {
        {HOST_AUTOMATE, 0},         {HOST_VERSION, 1},         {HOST_WANT_MIDI, 6},
        {HOST_GET_TIME, 7},         {HOST_PROCESS_EVENTS, 8},  {HOST_NEED_IDLE, 14},
        {HOST_GET_SAMPLE_RATE, 16}, {HOST_GET_BLOCK_SIZE, 17}, {HOST_GET_VENDOR_STRING, 32},
        {HOST_CAN_DO, 37},          {HOST_GET_LANGUAGE, 38},   {HOST_END_EDIT, 44},
    };
    for (const auto& [ours, theirs] : host)
        EXPECT_EQ(ours, theirs);
    // The first character goes into the highest byte: 'D' is 0x44, 'K' 0x4b, 'r' 0x72 and 's'
    // 0x73.
    EXPECT_EQ(four_char_code('D', 'K', 'r', 's'), 0x444b7273);
}

}  // namespace
