// One engine event: something that takes effect at a given sample of the engine clock.
#pragma once

#include <cstdint>

class ug_base;
class EventPool;

// Absolute engine sample clock: 0 at engine start, 64-bit so it never wraps in practice.
using sample_time = std::int64_t;

// Event types. The numbers are fixed; module types use numbers this list leaves free
// (14 drum trigger, 18 feedback delay pair) for events they queue on themselves.
enum : int32_t {
    UET_STAT_CHANGE = 0,       // parm1 new state, parm2 value snapshot, parm3 the connector
    UET_SUSPEND = 1,           // parm3 the Voice to suspend
    UET_MIDI = 2,              // parm1 packed MIDI message, parm2 tag
    UET_RUN_FUNCTION = 3,      // parm3 the call record (unit, operation)
    UET_IO_FUNC = 4,           // handled by the audio master
    UET_UI_NOTIFY = 5,         // parm1 code, parm2 value
    UET_PROG_CHANGE = 6,       // parm1 program
    UET_NOTE_ON = 7,           // parm1 channel, parm2 note, parm3 velocity
    UET_NOTE_OFF = 8,          // parm1 channel, parm2 note
    UET_HARD_STOP = 9,         // parm1 channel, parm2 note, parm3 velocity
    UET_PITCH_BEND = 10,       // parm1 bend -8192..8191
    UET_AFTERTOUCH = 11,       // parm1 pressure 0..127
    UET_GLIDE_START = 12,      // module-defined
    UET_MIDI_CONTROLLER = 15,  // parm1 controller index, parm2 value 0..1 as float bits
};

// A deferred call without arguments on a unit; lives inside its event.
struct ug_call_record {
    ug_base* unit = nullptr;
    void (ug_base::*operation)() = nullptr;
};

// Events come from the audio master's EventPool and go back to it once handled, so the
// audio thread does not allocate per event. The links make the queue intrusive.
struct ug_event {
    sample_time time_stamp = 0;
    int32_t event_type = 0;
    intptr_t parm1 = 0;  // int or pointer
    intptr_t parm2 = 0;
    intptr_t parm3 = 0;
    ug_call_record call;  // for UET_RUN_FUNCTION / UET_IO_FUNC; parm3 points here

    // Queue links and the pool the event returns to (none for an event made on the heap).
    ug_event* prev = nullptr;
    ug_event* next = nullptr;
    EventPool* pool = nullptr;
};
