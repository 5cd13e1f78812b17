/*
 * Answers the extended host opcodes and sends the extended requests back to the host. A host call
 * enters the dispatcher, which runs the matching virtual operation and turns its answer into the
 * integer the host reads; opcodes without a case go on to AudioEffect::dispatcher. Texts and pin
 * records are built in local storage first and copied to the host's memory afterwards. Requests in
 * the other direction pass through callHost, whose 0 without a callback reads here as a refusal,
 * an unknown value or null.
 */
#include "platform/vst2/audio_effect_x.h"

#include <cstring>

#include "platform/vst2/vst_text.h"

namespace vl {

AudioEffectX::AudioEffectX(HostCallback host, int32_t programs, int32_t params)
    : AudioEffect(host, programs, params) {}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    // Zeroed on each call, so a text shorter than the buffer is already terminated and nothing
    // from an earlier opcode can reach the host.
    char scratch[kVstScratchTextBytes] = {};
    switch (opcode) {
        case PLUG_PROCESS_EVENTS: {
            auto* events = static_cast<VstEvents*>(ptr);
            // A count of 0 still goes through, so an override must cope with an empty list.
            if (events == nullptr || events->numEvents < 0)
                return 0;
            return processEvents(events);
        }
        case PLUG_CAN_BE_AUTOMATED:
            return validParameter(index) && canParameterBeAutomated(index) ? 1 : 0;
        case PLUG_GET_PROGRAM_NAME_INDEXED: {
            if (ptr == nullptr)
                return 0;
            bool known = false;
            if (validProgram(index))
                known = getProgramNameIndexed(static_cast<int32_t>(value), index, scratch);
            // An override may have written part of a name before declining; clearing it gives the
            // host an empty text together with the 0. A bad index ends here too.
            if (!known)
                scratch[0] = '\0';
            deliverText(ptr, scratch, kProgramNameChars);
            return known ? 1 : 0;
        }
        case PLUG_COPY_PROGRAM:
            return validProgram(index) && copyProgram(index) ? 1 : 0;
        case PLUG_GET_INPUT_PROPERTIES:
            return answerPinProperties(true, index, ptr);
        case PLUG_GET_OUTPUT_PROPERTIES:
            return answerPinProperties(false, index, ptr);
        case PLUG_GET_PLUG_CATEGORY:
            return getPlugCategory();
        case PLUG_SET_BYPASS:
            return setBypass(value != 0) ? 1 : 0;
        case PLUG_GET_EFFECT_NAME:
        case PLUG_GET_VENDOR_STRING:
        case PLUG_GET_PRODUCT_STRING: {
            if (ptr == nullptr)
                return 0;
            bool known = false;
            if (opcode == PLUG_GET_EFFECT_NAME)
                known = getEffectName(scratch);
            if (opcode == PLUG_GET_VENDOR_STRING)
                known = getVendorString(scratch);
            if (opcode == PLUG_GET_PRODUCT_STRING)
                known = getProductString(scratch);
            if (!known)
                scratch[0] = '\0';
            deliverText(ptr, scratch,
                        opcode == PLUG_GET_EFFECT_NAME ? kEffectNameChars : kVendorTextChars);
            return known ? 1 : 0;
        }
        case PLUG_GET_VENDOR_VERSION:
            return getVendorVersion();
        case PLUG_VENDOR_SPECIFIC:
            // Passed on unchecked, because the arguments mean whatever the plug-in decides; an
            // override has to test index and ptr itself.
            return vendorSpecific(index, value, ptr, opt);
        case PLUG_CAN_DO:
            if (ptr == nullptr)
                return 0;
            // Copies at most one byte less than the scratch holds, so its last zero survives and
            // canDo gets a terminated, possibly shortened, text.
            std::strncpy(scratch, static_cast<const char*>(ptr), kVstScratchTextBytes - 1);
            return canDo(scratch);
        case PLUG_GET_TAIL_SIZE:
            return getTailSize();
        case PLUG_IDLE:
            return fxIdle();
        case PLUG_GET_VST_VERSION:
            return getVstVersion();
        default:
            return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

intptr_t AudioEffectX::answerPinProperties(bool input, int32_t index, void* ptr) {
    if (ptr == nullptr)
        return 0;
    // With two inputs, indexes 0 and 1 pass and 2 is answered with 0.
    const int32_t pins = input ? effect_.numInputs : effect_.numOutputs;
    if (index < 0 || index >= pins)
        return 0;
    // Filled locally so that the host's record stays untouched when the operation declines.
    VstPinProperties local{};
    const bool known =
        input ? getInputProperties(index, &local) : getOutputProperties(index, &local);
    if (!known)
        return 0;
    // Terminates both labels at their last place, 63 and 7, even if the override filled them
    // completely.
    local.label[kPinLabelChars] = '\0';
    local.shortLabel[kPinShortLabelChars] = '\0';
    std::memcpy(ptr, &local, sizeof local);
    return 1;
}

int32_t AudioEffectX::processEvents(VstEvents*) {
    return 0;
}
bool AudioEffectX::canParameterBeAutomated(int32_t) {
    return true;
}
bool AudioEffectX::getProgramNameIndexed(int32_t, int32_t, char*) {
    return false;
}
bool AudioEffectX::copyProgram(int32_t) {
    return false;
}
bool AudioEffectX::getInputProperties(int32_t, VstPinProperties*) {
    return false;
}
bool AudioEffectX::getOutputProperties(int32_t, VstPinProperties*) {
    return false;
}
int32_t AudioEffectX::getPlugCategory() {
    // A plug-in that isn't flagged as a synth reports unknown, not effect; override this to report
    // PLUG_CATEGORY_EFFECT.
    return (effect_.flags & EFFECT_IS_SYNTH) != 0 ? PLUG_CATEGORY_SYNTH : PLUG_CATEGORY_UNKNOWN;
}
bool AudioEffectX::getEffectName(char*) {
    return false;
}
bool AudioEffectX::getVendorString(char*) {
    return false;
}
bool AudioEffectX::getProductString(char*) {
    return false;
}
intptr_t AudioEffectX::vendorSpecific(int32_t, intptr_t, void*, float) {
    return 0;
}
int32_t AudioEffectX::canDo(const char*) {
    return 0;
}

void AudioEffectX::wantEvents(int32_t filter) {
    callHost(HOST_WANT_MIDI, 0, filter);
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    if (events == nullptr)
        return false;
    // Only an answer of exactly 1 counts as taken, unlike the requests below that accept any
    // non-zero value.
    return callHost(HOST_PROCESS_EVENTS, 0, 0, events) == 1;
}

bool AudioEffectX::needIdle() {
    return callHost(HOST_NEED_IDLE) != 0;
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter) {
    // The host returns the address as an integer, so 0 becomes null and callers must test for it
    // before reading.
    return reinterpret_cast<VstTimeInfo*>(callHost(HOST_GET_TIME, 0, filter));
}

bool AudioEffectX::ioChanged() {
    return callHost(HOST_IO_CHANGED) != 0;
}

bool AudioEffectX::updateDisplay() {
    return callHost(HOST_UPDATE_DISPLAY) != 0;
}

bool AudioEffectX::sizeWindow(int32_t width, int32_t height) {
    return callHost(HOST_SIZE_WINDOW, width, height) != 0;
}

double AudioEffectX::updateSampleRate() {
    const intptr_t rate = callHost(HOST_GET_SAMPLE_RATE);
    // Stores straight into the field without calling setSampleRate, so an override of that isn't
    // told. An answer of 0 or less keeps the previous rate.
    if (rate > 0)
        sample_rate_ = static_cast<float>(rate);
    return sample_rate_;
}

int32_t AudioEffectX::updateBlockSize() {
    const intptr_t frames = callHost(HOST_GET_BLOCK_SIZE);
    // Accepts 1 to 1048576 frames; anything else leaves the stored size as it was, and the caller
    // gets that one.
    if (frames > 0 && frames <= (1 << 20))
        block_size_ = static_cast<int32_t>(frames);
    return block_size_;
}

bool AudioEffectX::getHostVendorString(char* text) {
    if (text == nullptr)
        return false;
    text[0] = '\0';
    char scratch[kVstScratchTextBytes] = {};
    // A host that writes a text but returns 0 still counts as having answered.
    const bool answered = callHost(HOST_GET_VENDOR_STRING, 0, 0, scratch) != 0 || scratch[0];
    deliverText(text, scratch, kVendorTextChars);
    return answered;
}

bool AudioEffectX::getHostProductString(char* text) {
    if (text == nullptr)
        return false;
    text[0] = '\0';
    char scratch[kVstScratchTextBytes] = {};
    const bool answered = callHost(HOST_GET_PRODUCT_STRING, 0, 0, scratch) != 0 || scratch[0];
    deliverText(text, scratch, kVendorTextChars);
    return answered;
}

int32_t AudioEffectX::getHostVendorVersion() {
    return static_cast<int32_t>(callHost(HOST_GET_VENDOR_VERSION));
}

int32_t AudioEffectX::canHostDo(const char* text) {
    if (text == nullptr)
        return 0;
    return static_cast<int32_t>(callHost(HOST_CAN_DO, 0, 0, const_cast<char*>(text)));
}

bool AudioEffectX::beginEdit(int32_t index) {
    // An index outside the parameters answers false without the host being called.
    return validParameter(index) && callHost(HOST_BEGIN_EDIT, index) != 0;
}

bool AudioEffectX::endEdit(int32_t index) {
    return validParameter(index) && callHost(HOST_END_EDIT, index) != 0;
}

}  // namespace vl
