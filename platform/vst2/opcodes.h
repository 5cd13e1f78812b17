// Opcode numbers of both directions of the interface, and the text sizes each text opcode
// promises the other side. Names are ours; the numbers are the interface's.
#pragma once

#include <cstdint>

namespace vl {

// Host to plug-in: the plug-in's dispatcher.
enum PlugOpcode : int32_t {
    PLUG_OPEN = 0,
    PLUG_CLOSE = 1,
    PLUG_SET_PROGRAM = 2,  // value = program
    PLUG_GET_PROGRAM = 3,
    PLUG_SET_PROGRAM_NAME = 4,   // ptr = text
    PLUG_GET_PROGRAM_NAME = 5,   // ptr = text buffer
    PLUG_GET_PARAM_LABEL = 6,    // index, ptr = text buffer
    PLUG_GET_PARAM_DISPLAY = 7,  // index, ptr = text buffer
    PLUG_GET_PARAM_NAME = 8,     // index, ptr = text buffer
    PLUG_SET_SAMPLE_RATE = 10,   // opt = rate in hz
    PLUG_SET_BLOCK_SIZE = 11,    // value = frames
    PLUG_MAINS_CHANGED = 12,     // value 1 resume, 0 suspend
    PLUG_EDIT_GET_RECT = 13,     // ptr = ERect**
    PLUG_EDIT_OPEN = 14,         // ptr = parent window (X11 Window id)
    PLUG_EDIT_CLOSE = 15,
    PLUG_EDIT_IDLE = 19,
    PLUG_EDIT_TOP = 20,
    PLUG_EDIT_SLEEP = 21,
    PLUG_IDENTIFY = 22,
    PLUG_GET_CHUNK = 23,                 // index 1 = program, ptr = void** out; answers the size
    PLUG_SET_CHUNK = 24,                 // index 1 = program, value = size, ptr = data
    PLUG_PROCESS_EVENTS = 25,            // ptr = VstEvents*
    PLUG_CAN_BE_AUTOMATED = 26,          // index
    PLUG_GET_PROGRAM_NAME_INDEXED = 29,  // index = program, value = category, ptr = text buffer
    PLUG_COPY_PROGRAM = 30,              // index = destination
    PLUG_GET_INPUT_PROPERTIES = 33,      // index, ptr = VstPinProperties*
    PLUG_GET_OUTPUT_PROPERTIES = 34,     // index, ptr = VstPinProperties*
    PLUG_GET_PLUG_CATEGORY = 35,
    PLUG_SET_BYPASS = 44,          // value = on
    PLUG_GET_EFFECT_NAME = 45,     // ptr = text buffer
    PLUG_GET_VENDOR_STRING = 47,   // ptr = text buffer
    PLUG_GET_PRODUCT_STRING = 48,  // ptr = text buffer
    PLUG_GET_VENDOR_VERSION = 49,
    PLUG_VENDOR_SPECIFIC = 50,
    PLUG_CAN_DO = 51,  // ptr = text
    PLUG_GET_TAIL_SIZE = 52,
    PLUG_IDLE = 53,
    PLUG_GET_VST_VERSION = 58,
    PLUG_EDIT_KEY_DOWN = 59,  // index = character, value = key (vst_key_codes.h), opt = modifiers
    PLUG_EDIT_KEY_UP = 60,    // as key down
};

// Plug-in to host: the host callback.
enum HostOpcode : int32_t {
    HOST_AUTOMATE = 0,  // index, opt = normalised value
    HOST_VERSION = 1,
    HOST_CURRENT_ID = 2,
    HOST_IDLE = 3,
    HOST_WANT_MIDI = 6,       // value = filter
    HOST_GET_TIME = 7,        // value = wanted TIME_* flags; answers a VstTimeInfo*
    HOST_PROCESS_EVENTS = 8,  // ptr = VstEvents*
    HOST_GET_PARAMETER_QUANTIZATION = 12,
    HOST_IO_CHANGED = 13,
    HOST_NEED_IDLE = 14,
    HOST_SIZE_WINDOW = 15,  // index = width, value = height
    HOST_GET_SAMPLE_RATE = 16,
    HOST_GET_BLOCK_SIZE = 17,
    HOST_GET_CURRENT_PROCESS_LEVEL = 23,
    HOST_GET_VENDOR_STRING = 32,   // ptr = text buffer
    HOST_GET_PRODUCT_STRING = 33,  // ptr = text buffer
    HOST_GET_VENDOR_VERSION = 34,
    HOST_CAN_DO = 37,  // ptr = text
    HOST_UPDATE_DISPLAY = 42,
    HOST_GET_LANGUAGE = 38,
    HOST_BEGIN_EDIT = 43,  // index
    HOST_END_EDIT = 44,    // index
};

// The version of the interface both sides of this code speak.
inline constexpr int32_t kVstVersion = 2400;

// Characters (without the terminating zero) a text buffer holds by the convention of its opcode.
// Parameter texts follow this system's 31-character convention; hosts pass at least 32 bytes.
inline constexpr int kProgramNameChars = 24;
inline constexpr int kParamTextChars = 31;
inline constexpr int kEffectNameChars = 31;
inline constexpr int kVendorTextChars = 63;  // vendor and product texts
inline constexpr int kPinLabelChars = 63;
inline constexpr int kPinShortLabelChars = 7;

}  // namespace vl
