// The extended plug-in base: events both ways, program names by index, pin properties, names and
// capabilities, idle, and the extended requests to the host. Checks what the host passes before
// any derived operation runs, as AudioEffect does.
#pragma once

#include <cstdint>

#include "platform/vst2/audio_effect.h"
#include "platform/vst2/vst_events.h"
#include "platform/vst2/vst_records.h"

namespace vl {

// Plug-in categories answered to the host.
enum PlugCategory : int32_t {
    PLUG_CATEGORY_UNKNOWN = 0,
    PLUG_CATEGORY_EFFECT = 1,
    PLUG_CATEGORY_SYNTH = 2,
};

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(HostCallback host, int32_t programs, int32_t params);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;

    // --- Called by the host ---
    // Audio thread, before the block the events belong to; events not null, the count >= 0.
    // The list stays the host's and is valid until the block ends. Answers 1 when read.
    virtual int32_t processEvents(VstEvents* events);
    // Host thread; index already checked.
    virtual bool canParameterBeAutomated(int32_t index);
    // Host thread; index within the programs, text is zeroed scratch (cut to kProgramNameChars).
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    // Host thread; destination within the programs.
    virtual bool copyProgram(int32_t destination);
    // Host thread; index within the pins, properties zeroed beforehand; labels get cut.
    virtual bool getInputProperties(int32_t index, VstPinProperties* properties);
    virtual bool getOutputProperties(int32_t index, VstPinProperties* properties);
    virtual int32_t getPlugCategory();
    // Host thread; text is zeroed scratch, cut to kEffectNameChars / kVendorTextChars.
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual int32_t getVendorVersion() { return 1; }
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
    // Host thread; text terminated. 1 yes, -1 no, 0 don't know.
    virtual int32_t canDo(const char* text);
    virtual int32_t getTailSize() { return 0; }
    virtual bool setBypass(bool) { return false; }
    // Host GUI thread, when the plug-in asked for idle calls.
    virtual int32_t fxIdle() { return 0; }
    virtual int32_t getVstVersion() { return kVstVersion; }

    // --- Requests to the host ---
    // Asks for MIDI; filter 1 = all MIDI. Host thread.
    void wantEvents(int32_t filter = 1);
    // Hands MIDI to the host, from inside a process call. True when the host took it.
    bool sendVstEventsToHost(VstEvents* events);
    // Asks for fxIdle calls.
    bool needIdle();
    // The host's time information for the block being processed, or null.
    VstTimeInfo* getTimeInfo(int32_t filter);
    bool ioChanged();
    // Tells the host that the program, its name or the parameters changed from the plug-in's
    // side, so that it reads them again.
    bool updateDisplay();
    bool sizeWindow(int32_t width, int32_t height);
    // Ask the host and store: the answers become getSampleRate/getBlockSize when positive.
    double updateSampleRate();
    int32_t updateBlockSize();
    bool getHostVendorString(char* text);   // 64 bytes
    bool getHostProductString(char* text);  // 64 bytes
    int32_t getHostVendorVersion();
    int32_t canHostDo(const char* text);
    bool beginEdit(int32_t index);
    bool endEdit(int32_t index);

private:
    intptr_t answerPinProperties(bool input, int32_t index, void* ptr);
};

}  // namespace vl
