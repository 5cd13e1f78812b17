// Base of a VST 2 plug-in: owns the effect record the host sees and turns the host's dispatcher
// and process calls into virtual operations. Every index, pointer and size the host passes is
// checked here first, so a derived plug-in only ever sees valid ones; a bad call gets a safe
// default answer. Texts go to the host cut to their opcode's convention and terminated.
#pragma once

#include <cstdint>

#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"

namespace vl {

class AEffEditor;

class AudioEffect {
public:
    // Called from the library's entry, on the host thread that loads the plug-in.
    AudioEffect(HostCallback host, int32_t programs, int32_t params);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &effect_; }
    // The object behind an effect record made by this class, or null for anyone else's record.
    static AudioEffect* fromAeffect(AEffect* effect);

    // Host dispatcher entry; routes to the operations below. Host thread of each opcode.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt);

    // --- Called by the host (through the dispatcher or the record's entries) ---
    // Host thread, after the entry returned / before the object is deleted.
    virtual void open() {}
    virtual void close() {}
    // Host GUI or automation thread; index already checked, value within 0..1.
    virtual void setParameter(int32_t index, float value);
    // Any host thread; index already checked.
    virtual float getParameter(int32_t index);
    // Audio thread; frames > 0 and the buffer arrays are not null. Adds to the outputs.
    virtual void process(float** inputs, float** outputs, int32_t frames);
    // Audio thread; as process but replaces the outputs.
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames);
    // Host thread; program within 0..numPrograms-1.
    virtual void setProgram(int32_t program);
    virtual int32_t getProgram() { return cur_program_; }
    // Host thread; the host's text, terminated, read no further than the scratch size.
    virtual void setProgramName(const char* name);
    // Host thread; write into a zeroed scratch buffer of kVstScratchTextBytes; what reaches the
    // host is cut to its convention. The index has been checked.
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(int32_t index, char* label);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);
    // Host thread; *data stays owned by the plug-in until the next call. Answers the size.
    virtual int32_t getChunk(void** data, bool isPreset);
    // Host thread; data not null and size > 0. Answers non-zero when taken.
    virtual int32_t setChunk(void* data, int32_t size, bool isPreset);
    // Host thread (suspended state); rate finite and > 0.
    virtual void setSampleRate(float sampleRate) { sample_rate_ = sampleRate; }
    // Host thread (suspended state); frames > 0.
    virtual void setBlockSize(int32_t blockSize) { block_size_ = blockSize; }
    // Host thread: switched off / on.
    virtual void suspend() {}
    virtual void resume() {}
    // Host thread, right after the record's field changed: 'NvEf' by the interface's habit.
    virtual int32_t identify();

    // --- Settings a plug-in makes about itself, usually in its constructor ---
    void setUniqueID(int32_t id) { effect_.uniqueID = id; }
    void setNumInputs(int32_t inputs);
    void setNumOutputs(int32_t outputs);
    void setNumPrograms(int32_t programs);
    void setNumParams(int32_t params);
    void setInitialDelay(int32_t samples) { effect_.initialDelay = samples; }
    void setVersion(int32_t version) { effect_.version = version; }
    void canProcessReplacing(bool state = true) { setFlag(EFFECT_CAN_REPLACE, state); }
    void programsAreChunks(bool state = true) { setFlag(EFFECT_PROGRAMS_ARE_CHUNKS, state); }
    void hasVu(bool state = true) { setFlag(EFFECT_HAS_VU, state); }
    void hasClip(bool state = true) { setFlag(EFFECT_HAS_CLIP, state); }
    void canMono(bool state = true) { setFlag(EFFECT_CAN_MONO, state); }
    void isSynth(bool state = true) { setFlag(EFFECT_IS_SYNTH, state); }
    void noTail(bool state = true) { setFlag(EFFECT_NO_SOUND_IN_STOP, state); }
    // Takes ownership; the editor is deleted with the plug-in unless replaced first.
    void setEditor(AEffEditor* editor);
    AEffEditor* getEditor() const { return editor_; }

    float getSampleRate() const { return sample_rate_; }
    int32_t getBlockSize() const { return block_size_; }
    int32_t numPrograms() const { return effect_.numPrograms; }
    int32_t numParams() const { return effect_.numParams; }
    int32_t numInputs() const { return effect_.numInputs; }
    int32_t numOutputs() const { return effect_.numOutputs; }

    // --- Requests to the host ---
    // The host's interface version; 1 when it does not answer.
    int32_t getMasterVersion();
    int32_t getCurrentUniqueId();
    void masterIdle();
    // The plug-in's own change (editor, MIDI learn): sets it, then reports it as automation.
    virtual void setParameterAutomated(int32_t index, float value);
    HostCallback hostCallback() const { return host_; }

protected:
    // Calls the host, answering 0 when there is no host callback.
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f);
    void setFlag(int32_t flag, bool state);
    bool validParameter(int32_t index) const { return index >= 0 && index < effect_.numParams; }
    bool validProgram(int32_t program) const {
        return program >= 0 && program < effect_.numPrograms;
    }

    AEffect effect_{};
    HostCallback host_;
    AEffEditor* editor_ = nullptr;
    float sample_rate_ = 44100.f;
    int32_t block_size_ = 1024;
    int32_t cur_program_ = 0;

    // Hands a text that a derived operation wrote into zeroed scratch to the host's buffer,
    // cut to max_chars and terminated. Answers 1 when the buffer existed.
    static intptr_t deliverText(void* ptr, const char* scratch, int max_chars);

private:
    intptr_t dispatchEditor(int32_t opcode, void* ptr);
};

}  // namespace vl
