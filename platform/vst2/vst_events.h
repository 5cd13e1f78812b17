// Timed events exchanged with processEvents in both directions: the list record and the
// event kinds (short MIDI messages and system-exclusive dumps).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl {

enum VstEventType : int32_t {
    VST_EVENT_MIDI = 1,
    VST_EVENT_SYSEX = 6,
};

// Common head of every event; byteSize counts the bytes after type and byteSize.
struct VstEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;  // offset in the block being processed
    int32_t flags;
    char data[16];
};

struct VstMidiEvent {
    int32_t type;  // VST_EVENT_MIDI
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;  // frames, 0 when unknown
    int32_t noteOffset;  // frames into the note
    char midiData[4];    // status, data 1, data 2, 0
    char detune;         // cents
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct VstMidiSysexEvent {
    int32_t type;  // VST_EVENT_SYSEX
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    intptr_t resvd1;
    char* sysexDump;
    intptr_t resvd2;
};

// A list of event pointers. Blocks are allocated longer than this record: a block for n events
// is kVstEventsHeaderBytes + n pointers.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2];
};

inline constexpr size_t kVstEventsHeaderBytes = 16;
// What a MIDI event says its byteSize is: the record less type and byteSize.
inline constexpr int32_t kVstMidiEventByteSize = 24;

static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, type) == 0);
static_assert(offsetof(VstMidiEvent, byteSize) == 4);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, flags) == 12);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, noteOffset) == 20);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(offsetof(VstMidiEvent, reserved1) == 30);
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16);
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32);
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(offsetof(VstEvents, numEvents) == 0);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == kVstEventsHeaderBytes);

// The pointer slots of a list, reached by address so that indexes past the record's two
// declared slots stay well defined.
inline VstEvent** vst_event_slots(VstEvents* list) {
    return reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(list) + kVstEventsHeaderBytes);
}
inline VstEvent* const* vst_event_slots(const VstEvents* list) {
    return reinterpret_cast<VstEvent* const*>(reinterpret_cast<const char*>(list) +
                                              kVstEventsHeaderBytes);
}
// Bytes to allocate for a list of `capacity` event pointers.
constexpr size_t vst_events_block_bytes(int32_t capacity) {
    return kVstEventsHeaderBytes + sizeof(VstEvent*) * static_cast<size_t>(capacity);
}

}  // namespace vl
