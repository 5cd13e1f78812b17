// What the tests' module library records of the host's calls, read through its export
// vlp_test_state, and the modes in which it answers as faulty libraries do (vlp_test_reset).
#pragma once

#include <cstdint>

#include "hosting/vlp_format.h"

enum VlpTestMode : int32_t {
    kVlpTestNormal = 0,
    kVlpTestNamesByOpcode = 1,  // the information record stays without an id
    kVlpTestPolyphonic = 2,     // the type asks to be copied per voice
    kVlpTestNullPinName = 3,
    kVlpTestUnknownDataType = 4,
    kVlpTestTooManyPins = 5,  // answers every pin number
    kVlpTestNullDescription = 6,
    kVlpTestWrongMagic = 7,
    kVlpTestNoInstance = 8,
    kVlpTestOtherPinsPerInstance = 9,  // instances after the first report another "Gain"
};

struct VlpTestState {
    static constexpr int kEvents = 256;
    static constexpr int kOpcodes = 512;

    int32_t mode = kVlpTestNormal;
    int32_t mains = 0;
    int32_t opens = 0;
    int32_t closes = 0;
    int32_t wakes = 0;
    int32_t open_value = 0;
    float sample_rate = 0.0f;
    int32_t block_size = 0;
    int32_t process_calls = 0;
    int32_t last_offset = -1;
    int32_t last_frames = 0;
    int32_t answered_in_main = -1;  // a request made from inside "main"
    float last_gain = 0.0f;
    char last_label[64] = {};
    VlpDescriptor* last_descriptor = nullptr;
    VlpDescriptor* primary_seen = nullptr;
    VlpDescriptor* next_clone_seen = nullptr;
    int32_t event_count = 0;
    VlpEventRecord events[kEvents] = {};
    int32_t opcode_count = 0;
    int32_t opcodes[kOpcodes] = {};
};

using VlpTestStateEntry = VlpTestState* (*)();
using VlpTestResetEntry = void (*)(int mode);
