// What a hosted plug-in's wrapper needs from whoever owns it: idle calls, the plug-in's MIDI
// output, time information, the engine's rate and block size, file dialogs and automation.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vst2/vst_events.h"
#include "platform/vst2/vst_records.h"

namespace vl {

class VST_HostApp {
public:
    virtual ~VST_HostApp() = default;

    // The owner is to receive idle calls (any thread: plug-ins ask from where they like).
    virtual void RequestIdle() = 0;
    // Stop idle calls (GUI thread).
    virtual void CancelIdle() = 0;
    // The plug-in sends events (MIDI output); normally the audio thread, inside its process
    // call. The list stays the plug-in's: copy what is needed before returning.
    virtual void ProcessEvents(VstEvents* events) = 0;
    // Time information for the block being processed, or null (audio thread).
    virtual VstTimeInfo* GetTimeInfo(int32_t filter) = 0;
    // Engine sample rate in hz and the block size in frames that the plug-in is run with.
    virtual int GetSampleRate() = 0;
    virtual int GetBlockSize() = 0;
    // Runs the file dialog for a file type (extension); answers 1 when the user confirmed, with
    // the chosen path in path (GUI thread).
    virtual int FileDialog(bool open, const std::string& file_type, std::string& path) = 0;
    // The plug-in's own editor changed parameter index to a normalised value.
    virtual void Automate(int32_t index, float value) {
        (void)index;
        (void)value;
    }
    // True when the library is to be loaded from a temporary copy of its file.
    virtual bool CopyDllBeforeLoad() = 0;
};

}  // namespace vl
