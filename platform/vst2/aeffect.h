// The effect record a VST 2 plug-in hands its host, with the function types that go with it.
// Written from the measured x86_64 layout; every offset is pinned below so a change of compiler
// or of a field type cannot silently move one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl {

struct AEffect;

// Plug-in dispatcher and host callback share one shape: opcode, index, a pointer-sized value,
// a pointer and a float.
using HostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt);
using DispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                    void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                   int32_t frames);
using SetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32_t index);
// The library's exported entry ("VSTPluginMain", or "main").
using PluginEntryProc = AEffect* (*)(HostCallback host);

// 'VstP', first character in the highest byte.
inline constexpr int32_t kEffectMagic = 0x56737450;

// Bits of AEffect::flags.
enum EffectFlags : int32_t {
    EFFECT_HAS_EDITOR = 1 << 0,
    EFFECT_HAS_CLIP = 1 << 1,
    EFFECT_HAS_VU = 1 << 2,
    EFFECT_CAN_MONO = 1 << 3,
    EFFECT_CAN_REPLACE = 1 << 4,
    EFFECT_PROGRAMS_ARE_CHUNKS = 1 << 5,
    EFFECT_IS_SYNTH = 1 << 8,
    EFFECT_NO_SOUND_IN_STOP = 1 << 9,
};

struct AEffect {
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process;  // accumulating; may be null in real plug-ins
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;  // samples
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;  // the plug-in's own object
    void* user;    // belongs to the host
    int32_t uniqueID;
    int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    // Some plug-ins allocate their record only up to here: a host never reads past this point.
    char future[56];
};

// Bytes of the record that every plug-in is known to provide.
inline constexpr size_t kEffectRecordReadableBytes = 136;

static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == kEffectRecordReadableBytes);

// Four characters packed first-highest, as unique ids and vendor codes are written.
constexpr int32_t four_char_code(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(d)));
}
static_assert(four_char_code('V', 's', 't', 'P') == kEffectMagic);

}  // namespace vl
