/* The plug-in module format of our own, native on Linux x86_64: what a module library (a shared
 * object with the extension "vlp") and the host exchange. The records keep the field order of the
 * format; pointers and function addresses are pointer-sized, integers stay 32-bit. The measured
 * offsets and sizes are in vlp-abi.md beside this file and pinned by the hosting tests.
 *
 * Plain C, so that a module library can be written in C or C++ with nothing but this header.
 * Every function uses the C calling convention.
 */
#ifndef VELOSTRUM_HOSTING_VLP_FORMAT_H
#define VELOSTRUM_HOSTING_VLP_FORMAT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct VlpDescriptor;

/* Host to plug-in: one request (VLP_OP_*); the answer is the request's own. */
typedef int32_t (*VlpDispatcher)(struct VlpDescriptor* descriptor, int32_t opcode, int32_t index,
                                 intptr_t value, void* ptr, float opt);
/* Once per engine block: bufferOffset is where the block's samples start in every audio pin's
 * buffer, frames how many there are. */
typedef void (*VlpProcess)(struct VlpDescriptor* descriptor, int32_t buffer_offset, int32_t frames);
/* Plug-in to host: one request (VLP_HOST_*); its answer is pointer-sized (request 7 and 9 answer
 * addresses). */
typedef intptr_t (*VlpHostCallback)(struct VlpDescriptor* descriptor, int32_t opcode, int32_t index,
                                    intptr_t value, void* ptr, float opt);
/* The library's export "main": a new instance, or null. */
typedef struct VlpDescriptor* (*VlpMainEntry)(VlpHostCallback host);

/* The two magic words a descriptor may begin with: each is a marker word plus 0x2F. Embedding a
 * library in a project replaces the first marker word found in its file by VLP_MAGIC_A, so a
 * library holds neither marker word (nor the texts "LPLV" and "VLPL") anywhere in its file. */
#define VLP_MARKER_A 0x564C504Cu
#define VLP_MARKER_B 0x4C504C56u
#define VLP_MAGIC_FROM_MARKER 0x2Fu
#define VLP_MAGIC_A 0x564C507Bu /* VLP_MARKER_A + 0x2F */
#define VLP_MAGIC_B 0x4C504C85u /* VLP_MARKER_B + 0x2F */

/* The instance descriptor "main" returns. The plug-in owns it; the host reads magic, dispatcher
 * and process and writes host once the instance is bound. */
struct VlpDescriptor {
    int32_t magic;
    VlpDispatcher dispatcher;
    intptr_t plugin_reserved_a[4]; /* the plug-in's own; the host never touches them */
    void* host;                    /* written by the host: the unit the instance belongs to */
    intptr_t plugin_reserved_b[4]; /* the plug-in's own */
    VlpProcess process;
};

/* Directions and data types of pins: the numbers projects store. */
enum { VLP_DR_IN = 0, VLP_DR_OUT = 1, VLP_DR_CONTAINER_IO = 2, VLP_DR_PARAMETER = 3 };
enum {
    VLP_DT_ENUM = 0,   /* int16_t */
    VLP_DT_TEXT = 1,   /* const char*: the host points it at its zero-terminated copy */
    VLP_DT_MIDI = 2,   /* no variable: MIDI arrives as events and leaves by request 4 */
    VLP_DT_DOUBLE = 3, /* double */
    VLP_DT_BOOL = 4,   /* one byte, 0 or 1 */
    VLP_DT_AUDIO = 5,  /* float*: the host puts the pin's sample buffer address there */
    VLP_DT_FLOAT = 6   /* float */
};

/* One pin, filled by the plug-in for VLP_OP_GET_PIN; the host zeroes it before each call. The
 * texts must stay valid while the instance lives. */
struct VlpPinRecord {
    void* variable; /* the plug-in's variable for the pin (see the data types) */
    int32_t direction;
    int32_t data_type;
    const char* name;
    const char* default_text;
    const char* choice_text; /* choice list or range text, "" for none */
    int32_t flags;           /* pin flags as the registry's pin descriptors */
    int32_t reserved;
};

/* Filled by the plug-in for VLP_OP_GET_INFO; zeroed by the host. A null id tells the host to ask
 * for the name and id with VLP_OP_GET_NAME and VLP_OP_GET_ID instead. */
struct VlpInfoRecord {
    const char* name;
    const char* id; /* the type's id in projects: unique among module libraries */
    const char* description;
    int32_t flags; /* engine unit flag bits: 4 polyphonic (copied per voice), 2 display unit,
                      0x40 one shared unit */
    int32_t reserved;
};

/* One due engine event, built by the host for VLP_OP_EVENT. For a state change (type 0) value
 * is the announced state, extra the value the source holds (for a text pin the address of the
 * host's zero-terminated copy), data the receiving plug's position among the unit's plugs; the
 * plug's variable already holds the new value. For MIDI (type 2) value is the packed message
 * and extra the position of the MIDI input it arrived on among the unit's MIDI inputs, counted
 * from the last one. */
struct VlpEventRecord {
    uint32_t time; /* the engine's sample clock, its low 32 bits */
    int32_t type;
    intptr_t value;
    intptr_t extra;
    intptr_t data;
};

/* Dispatcher opcodes, host to plug-in. */
enum {
    VLP_OP_OPEN = 0,        /* value 1 */
    VLP_OP_CLOSE = 1,       /* */
    VLP_OP_SAMPLE_RATE = 2, /* opt = sample rate in Hz */
    VLP_OP_BLOCK_SIZE = 3,  /* value = engine block size in samples */
    VLP_OP_GET_ID = 4,      /* ptr = zeroed 100-byte text buffer */
    VLP_OP_GET_NAME = 5,    /* ptr = zeroed 100-byte text buffer */
    VLP_OP_GET_PIN = 6,     /* index = pin from 0, ptr = zeroed VlpPinRecord; 0: no such pin */
    VLP_OP_EVENT = 7,       /* ptr = VlpEventRecord */
    VLP_OP_WAKE = 8,        /* the unit runs again */
    VLP_OP_GET_INFO = 9,    /* ptr = zeroed VlpInfoRecord */
    VLP_OP_MAY_SLEEP = 10   /* answer 1 when the instance may sleep */
};
#define VLP_TEXT_BUFFER_SIZE 100

/* Host requests, plug-in to host. Plug indices count the unit's plugs in pin order; a request
 * for a plug that does not exist, or that is not of the kind the request needs, answers 0 and
 * changes nothing. */
enum {
    VLP_HOST_SET_STATE = 0,     /* index plug, value state 0..2, ptr = (intptr_t) time */
    VLP_HOST_HAS_SOURCE = 1,    /* index plug */
    VLP_HOST_SET_TEXT = 2,      /* index text pin, value = (intptr_t) const char* */
    VLP_HOST_CLOCK = 3,         /* the unit's sample clock */
    VLP_HOST_MIDI_OUT = 4,      /* index MIDI output, value message, ptr = (intptr_t) time */
    VLP_HOST_AUDIO_INPUTS = 5,  /* */
    VLP_HOST_AUDIO_OUTPUTS = 6, /* */
    VLP_HOST_SAMPLES = 7,       /* index audio plug: address of its samples */
    VLP_HOST_BLOCK_START = 8,   /* clock of the current engine block's first sample */
    VLP_HOST_TIME_INFO = 9,     /* value filter flags: address of the host's time record */
    VLP_HOST_SLEEP = 10,        /* the unit goes to sleep */
    VLP_HOST_PRIMARY = 12,      /* ptr = VlpDescriptor**: the patch-level instance */
    VLP_HOST_NEXT_CLONE = 13,   /* ptr = VlpDescriptor**: the next voice's instance, or null */
    VLP_HOST_PLUG_COUNT = 14    /* */
};
#define VLP_TEXT_COPY_LIMIT 999

#ifdef __cplusplus
}
#endif

#endif
