// A small plug-in on our own plug-in base classes, loaded by the hosting tests as a host would
// load any plug-in: two inputs passed through bit for bit, MIDI echoed back to the host at the
// frame offsets it arrived with, texts longer than their conventions, programs as chunks, and a
// vendor-specific query that tells a test what the plug-in saw of its host.
#include <cstdio>
#include <cstring>

#include "platform/vst2/audio_effect_x.h"
#include "platform/vst2/plugin_entry.h"
#include "platform/vst2/vst_text.h"

namespace {

using namespace vl;

constexpr int32_t kInputs = 2;
constexpr int32_t kOutputs = 2;
constexpr int32_t kParams = 4;
constexpr int32_t kPrograms = 3;
constexpr int32_t kMaxEvents = 512;

// What the vendor-specific query with index kQueryIndex answers for each value.
constexpr int32_t kQueryIndex = four_char_code('V', 'l', 'T', 'e');
// These are passed as the value argument of vendorSpecific(). A test reads the plug-in's counters
// and the host's answers through them, so the numbers must match on both sides.
enum Query : intptr_t {
    QUERY_HOST_BLOCK_SIZE = 0,  // what the host answered when asked for its block size
    QUERY_BAD_SWITCHES = 1,     // switched off while off, or on while on
    QUERY_RESUMES = 2,
    QUERY_EVENTS_RECEIVED = 3,
    QUERY_SAMPLE_RATE = 4,
    QUERY_BLOCK_SIZE = 5,
    QUERY_HOST_SAMPLE_RATE = 6,
};

// Indexed by parameter number; getParameterName() copies the text whole, so entry 1 needs 41 bytes
// with its terminator.
const char* const kParamNames[kParams] = {
    "Gain",
    "Parameter name of exactly forty letters.",  // 40 characters
    "Mode",
    "Host Block",
};
// Starting names only: the constructor copies them into program_names_, where setProgramName() can
// change them. The second has 38 characters and fits the 64-byte slots uncut.
const char* const kProgramNames[kPrograms] = {
    "Init",
    "A program name longer than twenty-four",
    "Third",
};
constexpr char kLongLabel[] = "a label longer than thirty-one characters";
constexpr char kLongVendor[] =
    "Velostrum test vendor with a name that runs well past sixty-four letters";

// The saved state as raw memory: 4 bytes of magic, four floats and an int32, 24 bytes without
// padding. Changing a field changes the size, and setChunk() then refuses chunks saved with the
// old layout.
struct Chunk {
    char magic[4];
    float values[kParams];
    int32_t program;
};

class TestEffect : public AudioEffectX {
public:
    explicit TestEffect(HostCallback host) : AudioEffectX(host, kPrograms, kParams) {
        setNumInputs(kInputs);
        setNumOutputs(kOutputs);
        setUniqueID(kQueryIndex);
        canProcessReplacing();
        programsAreChunks();
        for (float& v : values_)
            v = 0.5f;
        // The names are copied because they are editable per instance, while kProgramNames is
        // constant.
        for (int32_t p = 0; p < kPrograms; ++p)
            copy_vst_text(program_names_[p], kProgramNames[p], kNameBytes - 1);
    }

    void setParameter(int32_t index, float value) override { values_[index] = value; }
    float getParameter(int32_t index) override { return values_[index]; }
    void getParameterName(int32_t index, char* text) override {
        std::strcpy(text, kParamNames[index]);
    }
    void getParameterLabel(int32_t index, char* text) override {
        // Only parameter 2 has a label, and it is 41 characters long; the others give an empty
        // text.
        std::strcpy(text, index == 2 ? kLongLabel : "");
    }
    void getParameterDisplay(int32_t index, char* text) override {
        // Parameter 3 displays the block size that resume() got from the host, 0 before the first
        // resume(). Its stored value still reads back through getParameter().
        if (index == 3)
            std::snprintf(text, kVstScratchTextBytes, "%d", host_block_size_);
        else
            std::snprintf(text, kVstScratchTextBytes, "%.3f", static_cast<double>(values_[index]));
    }

    // Switching programs changes only which name is current. The parameter values are shared by
    // all programs and stay as they are.
    void setProgram(int32_t program) override { cur_program_ = program; }
    void getProgramName(char* name) override { std::strcpy(name, program_names_[cur_program_]); }
    void setProgramName(const char* name) override {
        copy_vst_text(program_names_[cur_program_], name, kNameBytes - 1);
    }
    bool getProgramNameIndexed(int32_t, int32_t index, char* text) override {
        std::strcpy(text, program_names_[index]);
        return true;
    }

    // The bool is ignored, so bank and program requests get the same 24 bytes. The pointer leads
    // to the member chunk_: it stays owned by the plug-in, and the next getChunk() overwrites its
    // contents.
    int32_t getChunk(void** data, bool) override {
        std::memcpy(chunk_.magic, "VLTE", 4);
        std::memcpy(chunk_.values, values_, sizeof values_);
        chunk_.program = cur_program_;
        *data = &chunk_;
        return sizeof chunk_;
    }
    // Every check comes before the first write to a member, so a refused chunk leaves values and
    // program as they were. The program names are not part of the chunk.
    int32_t setChunk(void* data, int32_t size, bool) override {
        if (size != static_cast<int32_t>(sizeof(Chunk)))
            return 0;
        Chunk in;
        // Copied into a local first, so the host's pointer needs no particular alignment.
        std::memcpy(&in, data, sizeof in);
        if (std::memcmp(in.magic, "VLTE", 4) != 0)
            return 0;
        // cur_program_ indexes program_names_, so with three programs 0 to 2 pass and 3 is
        // refused.
        if (in.program < 0 || in.program >= kPrograms)
            return 0;
        std::memcpy(values_, in.values, sizeof values_);
        cur_program_ = in.program;
        return 1;
    }

    void resume() override {
        // A second resume() without a suspend() between them is counted, but the rest still runs:
        // the host is asked again and resumes_ goes up.
        if (on_)
            ++bad_switches_;
        on_ = true;
        ++resumes_;
        host_block_size_ = static_cast<int32_t>(callHost(HOST_GET_BLOCK_SIZE));
        host_sample_rate_ = static_cast<int32_t>(callHost(HOST_GET_SAMPLE_RATE));
        wantEvents();
    }
    void suspend() override {
        // on_ starts false, so a suspend() before the first resume() counts as a bad switch too.
        if (!on_)
            ++bad_switches_;
        on_ = false;
    }

    // Queues incoming MIDI until the next process call sends it back through echoEvents(). Events
    // from several calls before one block add up in the same queue.
    int32_t processEvents(VstEvents* events) override {
        const VstEvent* const* slots = vst_event_slots(events);
        for (int32_t i = 0; i < events->numEvents; ++i) {
            const VstEvent* event = slots[i];
            // Empty slots and events of other types are neither counted nor echoed.
            if (event == nullptr || event->type != VST_EVENT_MIDI)
                continue;
            // Counted before the room check: 600 MIDI events arriving on an empty queue count as
            // 600, though only the first 512 are kept.
            ++events_received_;
            // The event is copied whole, so the echo does not depend on the host's memory staying
            // valid, and the frame offset travels with it.
            if (pending_ < kMaxEvents)
                std::memcpy(&pending_events_[pending_++], event, sizeof(VstMidiEvent));
        }
        return 1;
    }

    void processReplacing(float** inputs, float** outputs, int32_t frames) override {
        for (int32_t c = 0; c < kOutputs; ++c)
            std::memcpy(outputs[c], inputs[c], sizeof(float) * static_cast<size_t>(frames));
        echoEvents();
    }
    // The accumulating variant adds the input to what the outputs already hold, where
    // processReplacing() overwrites them.
    void process(float** inputs, float** outputs, int32_t frames) override {
        for (int32_t c = 0; c < kOutputs; ++c)
            for (int32_t i = 0; i < frames; ++i)
                outputs[c][i] += inputs[c][i];
        echoEvents();
    }

    bool getOutputProperties(int32_t index, VstPinProperties* properties) override {
        std::snprintf(properties->label, sizeof properties->label, "Test Out %d", index + 1);
        std::memcpy(properties->shortLabel, "Out", 3);
        // One digit follows "Out": index 0 gives "Out1" and index 1 gives "Out2".
        properties->shortLabel[3] = static_cast<char>('1' + index);
        properties->flags = PIN_IS_ACTIVE | PIN_IS_STEREO;
        return true;
    }
    bool getEffectName(char* name) override {
        std::strcpy(name, "Velostrum Test Effect");
        return true;
    }
    bool getVendorString(char* text) override {
        std::strcpy(text, kLongVendor);
        return true;
    }
    bool getProductString(char* text) override {
        std::strcpy(text, "Test Effect");
        return true;
    }
    int32_t canDo(const char* text) override {
        for (const char* yes :
             {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent"})
            if (std::strcmp(text, yes) == 0)
                return 1;
        // In VST 2 a -1 is a definite no, while 0 would mean "don't know".
        return -1;
    }
    // Answers only when index is kQueryIndex. A foreign index and an unknown value both give 0,
    // which cannot be told apart from a counter that stands at 0.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void*, float) override {
        if (index != kQueryIndex)
            return 0;
        switch (value) {
            case QUERY_HOST_BLOCK_SIZE:
                return host_block_size_;
            case QUERY_BAD_SWITCHES:
                return bad_switches_;
            case QUERY_RESUMES:
                return resumes_;
            case QUERY_EVENTS_RECEIVED:
                return events_received_;
            case QUERY_SAMPLE_RATE:
                // This is the rate the base class holds, with any fraction dropped;
                // QUERY_HOST_SAMPLE_RATE gives what the host answered when resume() asked it.
                return static_cast<intptr_t>(getSampleRate());
            case QUERY_BLOCK_SIZE:
                return getBlockSize();
            case QUERY_HOST_SAMPLE_RATE:
                return host_sample_rate_;
            default:
                return 0;
        }
    }

private:
    static constexpr size_t kNameBytes = 64;

    // MIDI in goes straight back out, with the offsets it came with, from inside the block.
    void echoEvents() {
        // With nothing queued the host is not called at all.
        if (pending_ == 0)
            return;
        // The slots point straight into pending_events_, so the queue must stay untouched until
        // the send has returned; only then is pending_ reset.
        for (int32_t i = 0; i < pending_; ++i)
            out_slots_[i] = reinterpret_cast<VstEvent*>(&pending_events_[i]);
        out_list_.numEvents = pending_;
        sendVstEventsToHost(&out_list_);
        pending_ = 0;
    }

    float values_[kParams];
    char program_names_[kPrograms][kNameBytes] = {};
    Chunk chunk_{};
    bool on_ = false;
    int32_t bad_switches_ = 0;
    int32_t resumes_ = 0;
    int32_t host_block_size_ = 0;
    int32_t host_sample_rate_ = 0;
    int32_t events_received_ = 0;
    VstMidiEvent pending_events_[kMaxEvents] = {};
    int32_t pending_ = 0;
    // An events record followed directly by its slots, as the interface lays it out.
    struct {
        VstEvents out_list_head;
        // Room for kMaxEvents further pointers right behind the head, so a full queue fits
        // whatever number of slots VstEvents itself declares.
        VstEvent* more_slots[kMaxEvents];
    } out_block_{};
    // These two refer into out_block_ of the same object, so they must be declared after it, and a
    // copied TestEffect would need them set anew.
    VstEvents& out_list_ = out_block_.out_list_head;
    VstEvent** out_slots_ = vst_event_slots(&out_block_.out_list_head);
};

AudioEffect* make_test_effect(HostCallback host) {
    return new TestEffect(host);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) vl::AEffect* VSTPluginMain(
    vl::HostCallback host) {
    return vl::run_plugin_entry(host, make_test_effect);
}

// C++ reserves the name main, so the function has another name and the asm label gives its symbol
// the name "main", which older VST 2 hosts look up. The label needs this separate declaration
// because GCC does not accept one on a definition.
extern "C" __attribute__((visibility("default"))) vl::AEffect* vl_test_effect_main(
    vl::HostCallback host) __asm__("main");

extern "C" vl::AEffect* vl_test_effect_main(vl::HostCallback host) {
    return vl::run_plugin_entry(host, make_test_effect);
}
