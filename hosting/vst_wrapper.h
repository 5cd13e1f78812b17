// One VST 2 plug-in library loaded into the process: its effect record, a cache of its program
// names, the path it came from and the owner that answers its requests to the host. Every call
// the rest of the system makes to a hosted plug-in is one operation here, and each checks what
// it passes (indexes, buffers, values) so that a plug-in only sees calls a careful host makes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vst2/aeffect.h"
#include "platform/vst2/vst_events.h"
#include "platform/vst2/vst_records.h"

namespace vl {

class VST_HostApp;

// An editor rectangle in the usual order.
struct VstEditorRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class VST_Wrapper {
public:
    explicit VST_Wrapper(VST_HostApp* owner);
    ~VST_Wrapper();
    VST_Wrapper(const VST_Wrapper&) = delete;
    VST_Wrapper& operator=(const VST_Wrapper&) = delete;

    // --- Loading (GUI thread; the caller has unloaded any previous plug-in) ---
    // Loads the library, calls its entry ("VSTPluginMain", else "main"), opens the plug-in and
    // reads its program names. 0 loaded, 1 failed (with one message posted).
    int Load(const std::string& path);
    // The same from an entry function already in the process (no library is loaded or freed);
    // label stands in for the path in names and messages.
    int LoadEntry(PluginEntryProc entry, const std::string& label);
    // Suspends a running plug-in, closes it and frees its library.
    void Unload();
    bool IsLoaded() const { return effect_ != nullptr; }
    const std::string& Path() const { return path_; }
    AEffect* Effect() const { return effect_; }

    // --- Counts and flags of the effect record (ask only a loaded plug-in) ---
    int32_t NumInputs() const;
    int32_t NumOutputs() const;
    int32_t NumPrograms() const;
    int32_t NumParams() const { return num_params_; }
    int32_t Flags() const;
    bool CanReplace() const;
    int32_t UniqueId() const;
    int32_t GetVstVersion();

    // --- Set-up and switching (host thread, not while processing) ---
    void SetSampleRate(double rate_hz);
    void SetBlockSize(int32_t frames);
    // Switches the plug-in on; a plug-in already on is left alone.
    void Resume();
    // Switches it off; one that was never switched on is not told (some plug-ins complain).
    intptr_t Suspend();
    bool IsResumed() const { return resumed_; }
    double SampleRate() const { return sample_rate_hz_; }
    int32_t BlockSize() const { return block_frames_; }

    // --- Processing (audio thread) ---
    // Hands events for the next Process call; an empty or null list sends nothing.
    void ProcessEvents(VstEvents* events);
    // One block: processReplacing when the plug-in can, else its accumulating process into
    // cleared outputs, else cleared outputs. The arrays hold NumInputs / NumOutputs buffers.
    void Process(float** inputs, float** outputs, int32_t frames);

    // --- Parameters ---
    // Normalised value, clamped to 0..1 (a non-finite value is not sent). Index checked.
    void SetParameter(int32_t index, float value);
    float GetParameter(int32_t index);
    std::string GetParamName(int32_t index);
    std::string GetParamDisplay(int32_t index);
    std::string GetParamLabel(int32_t index);
    bool CanBeAutomated(int32_t index);

    // --- Programs ---
    intptr_t SetProgram(int32_t program);
    int32_t GetProgram();
    std::string GetProgramName();
    intptr_t SetProgramName(const std::string& text);
    // The cached name; empty outside the cache.
    std::string ProgramName(int32_t index) const;
    int32_t CachedProgramCount() const { return static_cast<int32_t>(program_names_.size()); }

    // --- Chunks: the data stays the plug-in's until its next call ---
    intptr_t GetChunk(void** data_out, bool is_preset);
    intptr_t SetChunk(const void* data, intptr_t size, bool is_preset);

    // --- Names and capabilities ---
    bool CanDo(const std::string& text);
    std::string EffectName();
    std::string VendorString();
    std::string ProductString();
    intptr_t VendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);

    // --- Editor and idle (GUI thread) ---
    intptr_t OpenEditor(void* window);
    void CloseEditor();
    VstEditorRect GetEditorRect();
    void EditTop();
    void EditSleep();
    bool Idle();
    bool EditorOpen() const { return editor_open_ != 0; }
    bool NeedsIdle() const { return need_idle_.load() != 0; }

    void RequestIdle();
    VstTimeInfo* GetTimeInfo(int32_t filter);

    // Answers the plug-in's host callback (any thread).
    intptr_t HostCallback(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    VST_HostApp* Owner() const { return owner_; }

private:
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f);
    // Text opcodes go into zeroed scratch, then the answer is cut to max_chars.
    std::string DispatchText(int32_t opcode, int32_t index, intptr_t value, size_t max_chars);
    void OpenAndReadProgramNames();
    int Fail(const std::string& message, void* module);
    std::string CopyLibraryForLoad(const std::string& path);
    void RemoveLibraryCopy();

    std::string path_;
    std::vector<std::string> program_names_;
    AEffect* effect_ = nullptr;
    void* module_ = nullptr;
    VST_HostApp* owner_;
    std::atomic<uint8_t> need_idle_{0};
    uint8_t editor_open_ = 0;

    bool resumed_ = false;
    int32_t num_params_ = 0;
    double sample_rate_hz_ = 44100.0;
    int32_t block_frames_ = 0;
    std::string library_copy_;      // temporary copy to delete on unload, when one was made
    std::vector<char> chunk_copy_;  // the last chunk handed to the plug-in
};

}  // namespace vl
