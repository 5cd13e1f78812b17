/*
 * Connects the plain function pointers of a VST 2 effect record to a C++ plug-in object. A host
 * call enters through one of the static entry functions, which recovers the object from the
 * record, checks the arguments and calls the matching method; opcodes go through the dispatcher,
 * and editor opcodes on to the editor. Calls in the other direction go through callHost. The
 * record's counts are what the range checks compare with, so they must be right before the host
 * makes indexed calls. The object owns its editor and deletes itself when the host closes it.
 */
#include "platform/vst2/audio_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/denormals.h"
#include "platform/vst2/aeffeditor.h"
#include "platform/vst2/vst_records.h"
#include "platform/vst2/vst_text.h"

namespace vl {

namespace {

// Upper bounds on what a host may ask for; anything larger is a broken call, not a request.
constexpr intptr_t kMaxBlockFrames = 1 << 20;
// The size is handed on as int32_t, and this is the largest value that survives the cast.
constexpr int32_t kMaxChunkBytes = 0x7fffffff;
// Sample rates beyond any audio interface: the engine turns seconds into 64-bit sample times,
// which a rate of 1e30 Hz overflows.
constexpr float kMinSampleRateHz = 1.f;
constexpr float kMaxSampleRateHz = 4.0e6f;

// The record can hold only plain function pointers, so this function finds the object and forwards
// the call to it. A record that is not ours answers 0.
intptr_t dispatch_entry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) {
    AudioEffect* plugin = AudioEffect::fromAeffect(effect);
    if (plugin == nullptr)
        return 0;
    return plugin->dispatcher(opcode, index, value, ptr, opt);
}

// A null array is accepted when the record declares no channels on that side: an instrument with 0
// inputs may be given null inputs. The channel pointers inside the arrays are not looked at, so
// processing code has to allow for a null one.
bool buffers_usable(float** inputs, float** outputs, const AEffect& effect, int32_t frames) {
    if (frames <= 0)
        return false;
    if (effect.numInputs > 0 && inputs == nullptr)
        return false;
    if (effect.numOutputs > 0 && outputs == nullptr)
        return false;
    return true;
}

void process_entry(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    AudioEffect* plugin = AudioEffect::fromAeffect(effect);
    if (plugin == nullptr || !buffers_usable(inputs, outputs, *effect, frames))
        return;
    // Declared before the call so that it stays in force until processing has returned.
    ScopedFlushDenormals flush;
    plugin->process(inputs, outputs, frames);
}

void process_replacing_entry(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    AudioEffect* plugin = AudioEffect::fromAeffect(effect);
    if (plugin == nullptr || !buffers_usable(inputs, outputs, *effect, frames))
        return;
    ScopedFlushDenormals flush;
    plugin->processReplacing(inputs, outputs, frames);
}

void set_parameter_entry(AEffect* effect, int32_t index, float value) {
    AudioEffect* plugin = AudioEffect::fromAeffect(effect);
    if (plugin == nullptr || index < 0 || index >= effect->numParams)
        return;
    // This has to come before the clamp: NaN compares false with both limits and would pass
    // through it. Infinities are dropped too, while a finite 1.7 becomes 1.
    if (!std::isfinite(value))
        return;
    plugin->setParameter(index, std::clamp(value, 0.f, 1.f));
}

float get_parameter_entry(AEffect* effect, int32_t index) {
    AudioEffect* plugin = AudioEffect::fromAeffect(effect);
    if (plugin == nullptr || index < 0 || index >= effect->numParams)
        return 0.f;
    return plugin->getParameter(index);
}

}  // namespace

// Fills the record with the entry functions above and a pointer back to this object. One input and
// two outputs are starting values that the setters below can change; negative counts become 0,
// which makes every index out of range.
AudioEffect::AudioEffect(HostCallback host, int32_t programs, int32_t params) : host_(host) {
    effect_.magic = kEffectMagic;
    effect_.dispatcher = dispatch_entry;
    effect_.process = process_entry;
    effect_.setParameter = set_parameter_entry;
    effect_.getParameter = get_parameter_entry;
    effect_.numPrograms = std::max<int32_t>(programs, 0);
    effect_.numParams = std::max<int32_t>(params, 0);
    effect_.numInputs = 1;
    effect_.numOutputs = 2;
    effect_.ioRatio = 1.f;
    effect_.object = this;
    effect_.uniqueID = four_char_code('N', 'o', 'E', 'f');
    effect_.version = 1;
    effect_.processReplacing = process_replacing_entry;
    effect_.processDoubleReplacing = nullptr;
}

AudioEffect::~AudioEffect() {
    // The base destructor runs after that of the derived plug-in, so an editor's destructor must
    // not use anything belonging to the derived class.
    delete editor_;
    // A host that kept the record past close finds no object behind it.
    effect_.object = nullptr;
    effect_.magic = 0;
}

// The magic number alone would also accept another plug-in's record, whose object is of a
// different type. Comparing the dispatcher with our own entry function rules that out before the
// cast.
AudioEffect* AudioEffect::fromAeffect(AEffect* effect) {
    if (effect == nullptr || effect->magic != kEffectMagic || effect->dispatcher != dispatch_entry)
        return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

// Text methods write into the dispatcher's scratch buffer instead of the host's, and the copy made
// here is limited to max_chars.
intptr_t AudioEffect::deliverText(void* ptr, const char* scratch, int max_chars) {
    if (ptr == nullptr)
        return 0;
    copy_vst_text(static_cast<char*>(ptr), read_vst_text(scratch, kVstScratchTextBytes - 1),
                  max_chars);
    return 1;
}

// Arguments are checked here before a method sees them. An answer of 0 does not mean failure: many
// opcodes return it after doing their work, and unknown opcodes return it as well.
intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
    char scratch[kVstScratchTextBytes] = {};
    switch (opcode) {
        case PLUG_OPEN:
            open();
            return 0;
        case PLUG_CLOSE:
            // Called while the derived object is still whole. Once the object is deleted no member
            // may be used, so the answer is a constant.
            close();
            // The record lives inside this object: the host must not touch it after this call.
            delete this;
            return 1;
        case PLUG_SET_PROGRAM:
            // The range is checked at full width before narrowing; a value of 2^32 would otherwise
            // be cast to program 0.
            if (value >= 0 && value < effect_.numPrograms)
                setProgram(static_cast<int32_t>(value));
            return 0;
        case PLUG_GET_PROGRAM:
            return getProgram();
        case PLUG_SET_PROGRAM_NAME:
            if (ptr == nullptr)
                return 0;
            // strncpy adds no terminator to a name that fills its limit; the last byte of scratch,
            // zero from the start, ends the text.
            std::strncpy(scratch, static_cast<const char*>(ptr), kVstScratchTextBytes - 1);
            setProgramName(scratch);
            return 0;
        case PLUG_GET_PROGRAM_NAME:
            if (ptr == nullptr)
                return 0;
            getProgramName(scratch);
            deliverText(ptr, scratch, kProgramNameChars);
            return 0;
        case PLUG_GET_PARAM_LABEL:
        case PLUG_GET_PARAM_DISPLAY:
        case PLUG_GET_PARAM_NAME:
            if (ptr == nullptr)
                return 0;
            // A bad index leaves scratch empty, so the host receives an empty text instead of
            // keeping whatever its buffer held.
            if (validParameter(index)) {
                if (opcode == PLUG_GET_PARAM_LABEL)
                    getParameterLabel(index, scratch);
                if (opcode == PLUG_GET_PARAM_DISPLAY)
                    getParameterDisplay(index, scratch);
                if (opcode == PLUG_GET_PARAM_NAME)
                    getParameterName(index, scratch);
            }
            deliverText(ptr, scratch, kParamTextChars);
            return 0;
        case PLUG_SET_SAMPLE_RATE:
            // NaN fails both comparisons, so it is ignored without a separate test.
            if (opt >= kMinSampleRateHz && opt <= kMaxSampleRateHz)
                setSampleRate(opt);
            return 0;
        case PLUG_SET_BLOCK_SIZE:
            if (value > 0 && value <= kMaxBlockFrames)
                setBlockSize(static_cast<int32_t>(value));
            return 0;
        case PLUG_MAINS_CHANGED:
            if (value != 0)
                resume();
            else
                suspend();
            return 0;
        case PLUG_EDIT_GET_RECT:
        case PLUG_EDIT_OPEN:
        case PLUG_EDIT_CLOSE:
        case PLUG_EDIT_IDLE:
        case PLUG_EDIT_TOP:
        case PLUG_EDIT_SLEEP:
            return dispatchEditor(opcode, ptr);
        case PLUG_EDIT_KEY_DOWN:
        case PLUG_EDIT_KEY_UP: {
            if (editor_ == nullptr || !editor_->isOpen())
                return 0;
            // Modifier bits are a small set; anything else in opt is not a modifier.
            const int32_t modifiers =
                std::isfinite(opt) && opt >= 0 && opt < 256 ? static_cast<int32_t>(opt) : 0;
            const bool used = opcode == PLUG_EDIT_KEY_DOWN
                                  ? editor_->keyDown(index, value, modifiers)
                                  : editor_->keyUp(index, value, modifiers);
            return used ? 1 : 0;
        }
        case PLUG_IDENTIFY:
            return identify();
        case PLUG_GET_CHUNK: {
            if (ptr == nullptr)
                return 0;
            // Cleared first, so a host that ignores the answer finds null, not a stale pointer,
            // when there is no chunk.
            void** out = static_cast<void**>(ptr);
            *out = nullptr;
            void* data = nullptr;
            // The host is given the plug-in's own pointer, not a copy, so the memory behind it
            // must stay valid after getChunk returns.
            const int32_t size = getChunk(&data, index != 0);
            if (data == nullptr || size <= 0)
                return 0;
            *out = data;
            return size;
        }
        case PLUG_SET_CHUNK:
            if (ptr == nullptr || value <= 0 || value > kMaxChunkBytes)
                return 0;
            return setChunk(ptr, static_cast<int32_t>(value), index != 0);
        default:
            return 0;
    }
}

// Without an editor every opcode answers 0. Idle reaches only an open editor, but close, top and
// sleep are passed on in any state, so an editor must accept a close when it is not open.
intptr_t AudioEffect::dispatchEditor(int32_t opcode, void* ptr) {
    if (editor_ == nullptr)
        return 0;
    switch (opcode) {
        case PLUG_EDIT_GET_RECT: {
            if (ptr == nullptr)
                return 0;
            ERect** out = static_cast<ERect**>(ptr);
            *out = nullptr;
            ERect* rect = nullptr;
            // Collected in a local first: a rectangle set by a getRect that then answers false
            // never reaches the host.
            if (!editor_->getRect(&rect) || rect == nullptr)
                return 0;
            *out = rect;
            return 1;
        }
        case PLUG_EDIT_OPEN:
            return editor_->open(ptr) ? 1 : 0;
        case PLUG_EDIT_CLOSE:
            editor_->close();
            return 0;
        case PLUG_EDIT_IDLE:
            if (editor_->isOpen())
                editor_->idle();
            return 0;
        case PLUG_EDIT_TOP:
            editor_->top();
            return 0;
        case PLUG_EDIT_SLEEP:
            editor_->sleep();
            return 0;
        default:
            return 0;
    }
}

void AudioEffect::setParameter(int32_t, float) {}
float AudioEffect::getParameter(int32_t) {
    return 0.f;
}
// This form adds to what the outputs hold, so doing nothing amounts to adding silence. The
// replacing form below has to write zeros.
void AudioEffect::process(float**, float**, int32_t) {}
void AudioEffect::processReplacing(float**, float** outputs, int32_t frames) {
    // A plug-in that does not process still must not leave the host's buffers as they were.
    for (int32_t c = 0; c < effect_.numOutputs; ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c], 0, sizeof(float) * frames);
}
// Checked again here because the plug-in can call this directly, without passing through the
// dispatcher.
void AudioEffect::setProgram(int32_t program) {
    if (validProgram(program))
        cur_program_ = program;
}
void AudioEffect::setProgramName(const char*) {}
// The text defaults end the string at once, so a caller with an uncleared buffer still reads an
// empty text.
void AudioEffect::getProgramName(char* name) {
    name[0] = '\0';
}
void AudioEffect::getParameterLabel(int32_t, char* label) {
    label[0] = '\0';
}
void AudioEffect::getParameterDisplay(int32_t, char* text) {
    text[0] = '\0';
}
void AudioEffect::getParameterName(int32_t, char* text) {
    text[0] = '\0';
}
// A size of 0 makes the dispatcher report no chunk and leave the host's pointer null.
int32_t AudioEffect::getChunk(void**, bool) {
    return 0;
}
int32_t AudioEffect::setChunk(void*, int32_t, bool) {
    return 0;
}
int32_t AudioEffect::identify() {
    return four_char_code('N', 'v', 'E', 'f');
}

void AudioEffect::setNumInputs(int32_t inputs) {
    effect_.numInputs = std::max<int32_t>(inputs, 0);
}
void AudioEffect::setNumOutputs(int32_t outputs) {
    effect_.numOutputs = std::max<int32_t>(outputs, 0);
}
// Keeps the current program in range: with program 5 selected, shrinking to 4 programs selects
// program 0.
void AudioEffect::setNumPrograms(int32_t programs) {
    effect_.numPrograms = std::max<int32_t>(programs, 0);
    if (cur_program_ >= effect_.numPrograms)
        cur_program_ = 0;
}
void AudioEffect::setNumParams(int32_t params) {
    effect_.numParams = std::max<int32_t>(params, 0);
}

void AudioEffect::setFlag(int32_t flag, bool state) {
    if (state)
        effect_.flags |= flag;
    else
        effect_.flags &= ~flag;
}

// Takes ownership: the previous editor is deleted, unless the same one is set again, which would
// leave a dangling pointer. Passing null removes the editor and clears the flag that tells the
// host there is one.
void AudioEffect::setEditor(AEffEditor* editor) {
    if (editor_ != editor)
        delete editor_;
    editor_ = editor;
    setFlag(EFFECT_HAS_EDITOR, editor != nullptr);
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
    if (host_ == nullptr)
        return 0;
    return host_(&effect_, opcode, index, value, ptr, opt);
}

// A host that answers 0, or no host callback at all, counts as version 1.
int32_t AudioEffect::getMasterVersion() {
    const intptr_t version = callHost(HOST_VERSION);
    return version == 0 ? 1 : static_cast<int32_t>(version);
}

int32_t AudioEffect::getCurrentUniqueId() {
    return static_cast<int32_t>(callHost(HOST_CURRENT_ID));
}

void AudioEffect::masterIdle() {
    callHost(HOST_IDLE);
}

// For changes made by the plug-in itself, such as a moved control. The value is clamped once so
// that plug-in and host get the same number, and it is stored before the host is told, so a host
// that reads the parameter back during the call finds the new value.
void AudioEffect::setParameterAutomated(int32_t index, float value) {
    if (!validParameter(index) || !std::isfinite(value))
        return;
    value = std::clamp(value, 0.f, 1.f);
    setParameter(index, value);
    callHost(HOST_AUTOMATE, index, 0, nullptr, value);
}

}  // namespace vl
