// Numbers shared by pin descriptors, document plugs and engine plugs: directions, data types,
// stream states, pin flags and engine plug flags. The numbers are fixed (projects store them).
#pragma once

#include <cstdint>

// Direction of a plug.
enum plug_direction : int32_t {
    DR_IN = 0,
    DR_OUT = 1,
    DR_CONTAINER_IO = 2,  // boundary plug of a container or of its IO module
    DR_PARAMETER = 3,     // a stored setting, not a pin
};

// Data type of a plug; also the storage an sVariable allocates.
enum plug_data_type : int32_t {
    DT_ENUM = 0,    // choice-list value, 16-bit signed
    DT_TEXT = 1,    // std::string
    DT_MIDI = 2,    // midi_output on outputs, midi_input on inputs
    DT_DOUBLE = 3,  // 64-bit float
    DT_BOOL = 4,    // one byte, 0 or 1
    DT_AUDIO = 5,   // 32-bit float samples in a USampBlock, 1.0 = 10 V
    DT_FLOAT = 6,   // 32-bit float value
};

// Stream state that an output announces to the inputs it feeds.
enum state_type : int32_t {
    ST_STOP = 0,     // static
    ST_ONE_OFF = 1,  // changed once, static again
    ST_RUN = 2,      // changes every sample
};

// Pin flags of a pin descriptor (InterfaceObject).
inline constexpr uint32_t IO_AUDIO_INPUT_MARK =
    0x001;  // set on polyphonic audio inputs; read by nothing
inline constexpr uint32_t IO_IGNORE_PROGRAM_CHANGE = 0x002;
inline constexpr uint32_t IO_RENAME = 0x004;
inline constexpr uint32_t IO_AUTODUPLICATE = 0x008;
inline constexpr uint32_t IO_FILENAME = 0x010;
inline constexpr uint32_t IO_OUTPUT_VALUE = 0x020;
inline constexpr uint32_t IO_DYNAMIC = 0x040;
inline constexpr uint32_t IO_INPUT_ARRAY = 0x080;
inline constexpr uint32_t IO_HIDDEN = 0x100;
inline constexpr uint32_t IO_NOT_POLYPHONIC = 0x200;

// Flags of an engine plug (UPlug::flags).
inline constexpr uint32_t UPF_POLYPHONIC_INPUT =
    0x02;  // an input reached from a note source makes its unit per-voice
inline constexpr uint32_t UPF_REACHED = 0x04;      // reached from the note source (mark_downstream)
inline constexpr uint32_t UPF_MULTI_INPUT = 0x10;  // holder is a BaseInputArray, one entry per wire
inline constexpr uint32_t UPF_ONE_OFF_PENDING =
    0x20;  // a value set from the GUI side waits to be announced
inline constexpr uint32_t UPF_OWNS_HOLDER = 0x40;

// Debug names: "DR_IN".. and "ST_STOP"..; anything else gives the texts below.
const char* direction_name(int direction);  // "DR_?" for unknown values
