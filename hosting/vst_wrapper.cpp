/*
 * Loads one plug-in library at a time, runs its entry function to get an effect record, and
 * forwards calls through that record, checking indices, counts and text lengths on the way. Load
 * leads to LoadEntry, which has the wrapper on the shared list before the entry runs; Unload
 * closes the effect before it takes the wrapper off the list and frees the library. Calls from the
 * plug-in arrive at HostCallback, which asks the owner or falls back to fixed answers. effect_
 * doubles as the loaded flag: while it is null, Dispatch answers 0 without calling anything.
 */
#include "hosting/vst_wrapper.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hosting/vst_host_app.h"
#include "hosting/vst_wrapper_list.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_number.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst2/vst_records.h"
#include "platform/vst2/vst_text.h"

namespace vl {

namespace {

// Counts a broken record may claim are cut to these before anything is sized from them.
constexpr int32_t kMaxPins = 1024;
constexpr int32_t kMaxPrograms = 1 << 16;
constexpr int32_t kMaxParams = 1 << 16;

// Answer texts as the host's fields hold them: names read into 40-byte fields, program names
// into 52, the effect name into 100, and the plug-in may write 20 name characters.
constexpr size_t kParamNameChars = 20;
// One less than the 40-byte field, which leaves room for the terminating zero; the program and
// effect name limits below follow the same rule.
constexpr size_t kParamFieldChars = 39;
constexpr size_t kProgramFieldChars = 51;
constexpr size_t kEffectNameFieldChars = 99;
constexpr size_t kCanDoChars = 49;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a library stays mapped after it is freed, so that leak reports about
// a plug-in's own allocations can still name the plug-in.
constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
// RTLD_NOW makes a library with unresolved functions fail in dlopen, where the error can be
// reported, instead of at the first call. RTLD_LOCAL keeps its symbols from resolving those of
// libraries loaded later.
constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL;
#endif

// Zero bytes added behind a chunk in SetChunk; they are not part of the size the plug-in is told.
constexpr size_t kChunkPaddingBytes = 16;

// The rectangle GetEditorRect answers when the plug-in gives none: 20 by 20 at the origin.
constexpr int kNoRectRight = 20;
constexpr int kNoRectBottom = 20;

// HOST_CAN_DO answers 1 for an exact, case-sensitive match with one of these and 0 for other text.
const char* const kHostCapabilities[] = {
    "sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
    "receiveVstEvents", "receiveVstMidiEvent",
};

constexpr char kVendorText[] = "Orbelion";
constexpr char kProductText[] = "Velostrum";

// A plug-in that does MIDI output although it does not say so.
constexpr int32_t kAlwaysSendsMidiId = four_char_code('R', 'N', 'B', 'W');

std::string cut(std::string text, size_t max_chars) {
    if (text.size() > max_chars)
        text.resize(max_chars);
    return text;
}

// A negative count becomes 0 and an oversized one the maximum: with a limit of 1024 pins, -5 gives
// 0 and 5000 gives 1024. Callers can then size vectors and bound loops from the result.
int32_t clamp_count(int32_t count, int32_t max) {
    return std::clamp<int32_t>(count, 0, max);
}

// Copies through a 64 KiB buffer until read reports the end of the file. On failure a partly
// written target may remain; CopyLibraryForLoad unlinks it.
bool copy_file(const std::string& from, const std::string& to) {
    const int in = vl::open_regular_file(from);
    if (in < 0)
        return false;
    // O_EXCL refuses a name that already exists, so an existing file is never overwritten. Mode
    // 0755 is still subject to the process's umask.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            ok = false;
            break;
        }
        // write may accept fewer bytes than asked, so the rest is offered again from where it
        // stopped. A result of 0 counts as failure too, as the loop would otherwise never advance.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result decides success as
    // well.
    if (::close(out) != 0)
        ok = false;
    return ok;
}

}  // namespace

// Answers the questions that need no wrapper or owner. HostCallback passes on the opcodes it
// doesn't handle itself, and an opcode unknown here gets 0.
intptr_t vst_host_general_answer(int32_t opcode, void* ptr) {
    switch (opcode) {
        case HOST_VERSION:
            return kVstVersion;
        case HOST_GET_VENDOR_STRING:
            copy_vst_text(static_cast<char*>(ptr), kVendorText, kVendorTextChars);
            return 0;
        case HOST_GET_PRODUCT_STRING:
            copy_vst_text(static_cast<char*>(ptr), kProductText, kVendorTextChars);
            return 0;
        case HOST_GET_VENDOR_VERSION:
            return 1;
        case HOST_GET_LANGUAGE:
            return 1;  // English
        case HOST_CAN_DO: {
            const std::string text = read_vst_text(static_cast<const char*>(ptr), 64);
            for (const char* capability : kHostCapabilities)
                if (text == capability)
                    return 1;
            return 0;
        }
        default:
            return 0;
    }
}

VST_Wrapper::VST_Wrapper(VST_HostApp* owner) : owner_(owner) {}

VST_Wrapper::~VST_Wrapper() {
    Unload();
}

// The gateway for opcode calls to the plug-in. Its null checks let other methods call it without
// testing effect_ first; they then see 0, the same value a plug-in may give for an opcode it
// doesn't handle.
intptr_t VST_Wrapper::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
    if (effect_ == nullptr || effect_->dispatcher == nullptr)
        return 0;
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

// Passes a zeroed scratch buffer as ptr and ignores the numeric answer. A plug-in that writes
// nothing therefore yields an empty string. The buffer is larger than the text asked for because
// plug-ins may write past the nominal length; the result is cut to max_chars afterwards.
std::string VST_Wrapper::DispatchText(int32_t opcode, int32_t index, intptr_t value,
                                      size_t max_chars) {
    char scratch[kVstScratchTextBytes] = {};
    if (effect_ != nullptr)
        Dispatch(opcode, index, value, scratch);
    // Guarantees a terminator inside the buffer if the plug-in filled it to the end, since
    // building the string reads up to the first zero.
    scratch[kVstScratchTextBytes - 1] = '\0';
    return cut(scratch, max_chars);
}

// The common exit for failed loads: it returns the wrapper to its empty state, reports the message
// and answers 1, which Load and LoadEntry return as their error result. The wrapper leaves the
// list before the library is closed. A null module means there is nothing to close.
int VST_Wrapper::Fail(const std::string& message, void* module) {
    VST_Wrapper_List::instance().Remove(this);
    if (module != nullptr)
        dlclose(module);
    module_ = nullptr;
    effect_ = nullptr;
    RemoveLibraryCopy();
    post_message(message);
    return 1;
}

std::string VST_Wrapper::CopyLibraryForLoad(const std::string& path) {
    // Each load gets a name of its own: writing over a library another instance has mapped
    // would change its code under it. The copy appears complete or not at all.
    static std::atomic<unsigned> counter{0};
    // The copy sits in the library's own directory, so the rename below stays within one file
    // system. In process 1234 the first copy ends in ".1234-0.tmp" and the next in ".1234-1.tmp";
    // the counter is atomic, so wrappers loading on different threads get different names.
    const std::string stem = join_path(directory_part(path), strip_extension(file_name_only(path)));
    const std::string unique = format_int(::getpid()) + "-" + format_int(counter.fetch_add(1));
    const std::string final_path = stem + "." + unique + ".tmp";
    const std::string partial = final_path + ".part";
    if (!copy_file(path, partial) || ::rename(partial.c_str(), final_path.c_str()) != 0) {
        ::unlink(partial.c_str());
        // An empty answer makes Load use the original file, so a directory that can't be written
        // doesn't prevent loading.
        return {};
    }
    return final_path;
}

// Forgetting the name after the unlink makes a second call do nothing. Both Fail and Unload end up
// here.
void VST_Wrapper::RemoveLibraryCopy() {
    if (library_copy_.empty())
        return;
    ::unlink(library_copy_.c_str());
    library_copy_.clear();
}

// Answers 0 on success and 1 on failure. After a failure the wrapper is empty, with any earlier
// plug-in already unloaded, and can be used for another load.
int VST_Wrapper::Load(const std::string& path) {
    Unload();  // a wrapper holds one plug-in at a time
    std::string library = path;
    if (owner_ != nullptr && owner_->CopyDllBeforeLoad()) {
        library_copy_ = CopyLibraryForLoad(path);
        if (!library_copy_.empty())
            library = library_copy_;
    }
    path_.clear();
    // dlopen would wait for ever on a FIFO and read a device: only a regular file is loaded.
    std::string refusal;
    if (!vl::is_regular_file_or_absent(library, &refusal))
        return Fail("Can't load VST Plugin(" + refusal + "). (" + library + ").", nullptr);
    // A bare name would send dlopen searching the library path for some other file.
    const std::string open_path = library.find('/') == std::string::npos ? "./" + library : library;
    // Clears an error left by an earlier call, so the text read after a failed dlopen belongs to
    // this one.
    dlerror();
    void* module = dlopen(open_path.c_str(), kLoadFlags);
    if (module == nullptr) {
        const char* error = dlerror();
        return Fail("Can't load VST Plugin(" + std::string(error ? error : "unknown error") +
                        "). (" + library + ").",
                    nullptr);
    }
    // Stored before the entry runs, because LoadEntry's failure paths pass module_ to Fail to have
    // the library closed.
    module_ = module;
    // Loading the library doesn't yet give an effect, so the list entry gets its effect later, in
    // LoadEntry.
    VST_Wrapper_List::instance().Append(this);
    // "VSTPluginMain" is the preferred entry name; older plug-ins export "main" instead, which is
    // tried second.
    auto entry = reinterpret_cast<PluginEntryProc>(dlsym(module, "VSTPluginMain"));
    if (entry == nullptr)
        entry = reinterpret_cast<PluginEntryProc>(dlsym(module, "main"));
    if (entry == nullptr)
        return Fail("Can't open VST Plugin. (Plugin Entrypoint call failed). (" + path + ").",
                    module);
    return LoadEntry(entry, path);
}

// Also works for an entry that came from no library: module_ is then null, and both Fail and
// Unload skip dlclose. The label stands in for the path in messages and in the fallback effect
// name.
int VST_Wrapper::LoadEntry(PluginEntryProc entry, const std::string& label) {
    if (effect_ != nullptr)
        Unload();
    VST_Wrapper_List& list = VST_Wrapper_List::instance();
    // Load has appended the wrapper already. A direct call, or the Unload just above, leaves it
    // off the list, so it is added here.
    if (!list.Contains(this))
        list.Append(this);
    if (entry == nullptr)
        return Fail("Can't open VST Plugin. (Plugin Entrypoint call failed). (" + label + ").",
                    module_);
    // Callbacks from inside the entry carry no known effect yet: they belong to this wrapper.
    VST_Wrapper_List::SetLoadingOnThisThread(this);
    AEffect* effect = nullptr;
    // An exception from the entry is turned into a null effect and takes the ordinary failure
    // path. This also ensures that the loading mark below is cleared.
    try {
        effect = entry(vst_host_callback);
    } catch (...) {
        effect = nullptr;
    }
    VST_Wrapper_List::SetLoadingOnThisThread(nullptr);
    // The record's other fields mean nothing unless the magic matches, and without a dispatcher
    // not even the open call could be made.
    if (effect == nullptr || effect->magic != kEffectMagic || effect->dispatcher == nullptr)
        return Fail("Can't open VST Plugin. (not a vst plugin). (" + label + ").", module_);
    // Set before the plug-in is opened, since Dispatch needs it; the list learns the effect at the
    // same point, so callbacks made during opening can be matched to this wrapper.
    effect_ = effect;
    list.SetEffect(this, effect);
    path_ = label;
    resumed_ = false;
    need_idle_ = 0;
    editor_open_ = 0;
    OpenAndReadProgramNames();
    return 0;
}

// Opens the plug-in and caches its program names. Names are fetched by index where possible;
// otherwise each program is selected in turn and asked for its name, which is why the current
// program is noted first and selected again at the end.
void VST_Wrapper::OpenAndReadProgramNames() {
    Dispatch(PLUG_OPEN);
    const int32_t programs = NumPrograms();
    const intptr_t current = Dispatch(PLUG_GET_PROGRAM);
    const intptr_t version = Dispatch(PLUG_GET_VST_VERSION);
    // Read after open: some plug-ins fill their counts there.
    num_params_ = clamp_count(effect_->numParams, kMaxParams);
    program_names_.assign(static_cast<size_t>(programs), std::string());
    for (int32_t i = 0; i < programs; ++i) {
        std::string name;
        bool have = false;
        // Only version 2 and later know the indexed query. An answer other than 1 means no name
        // was given, and that program falls back to being selected, so the two ways can mix within
        // one plug-in.
        if (version > 1) {
            char scratch[kVstScratchTextBytes] = {};
            if (Dispatch(PLUG_GET_PROGRAM_NAME_INDEXED, i, -1, scratch) == 1) {
                scratch[kVstScratchTextBytes - 1] = '\0';
                name = cut(scratch, kProgramFieldChars);
                have = true;
            }
        }
        if (!have) {
            Dispatch(PLUG_SET_PROGRAM, 0, i);
            name = DispatchText(PLUG_GET_PROGRAM_NAME, 0, 0, kProgramFieldChars);
        }
        program_names_[static_cast<size_t>(i)] = std::move(name);
    }
    // With no programs the upper bound would be -1, below the lower bound, which std::clamp
    // doesn't allow. With 5 programs, a reported current program of 7 selects 4 and one of -1
    // selects 0.
    if (programs > 0)
        Dispatch(PLUG_SET_PROGRAM, 0, std::clamp<intptr_t>(current, 0, programs - 1));
    // The exceptions of two known plug-ins, which misreport their parameter counts.
    const std::string name = EffectName();
    if (name == "GakStoar Delta")
        num_params_ = 1000;
    // A count of 0 makes the range checks reject every index, so the parameter methods return
    // empty or zero values without calling the plug-in.
    if (name == "SampleTank")
        num_params_ = 0;
}

// Does nothing when no effect is loaded, so the destructor, Load and LoadEntry can call it freely.
// Failed loads don't depend on it, as Fail has cleaned up by then.
void VST_Wrapper::Unload() {
    if (effect_ == nullptr)
        return;
    // Idle calls are cancelled before anything is taken down, so the owner is told to stop while
    // the effect still exists.
    if (owner_ != nullptr)
        owner_->CancelIdle();
    // Close in the order plug-ins expect: editor, then switched off, then closed; the library
    // is freed only once nothing of the plug-in can run any more.
    if (editor_open_)
        CloseEditor();
    if (resumed_)
        Suspend();
    // Must come before effect_ is cleared, or Dispatch would drop the call and the plug-in would
    // never be closed.
    Dispatch(PLUG_CLOSE);
    effect_ = nullptr;
    VST_Wrapper_List::instance().Remove(this);
    // The effect record and its functions belong to the library, so effect_ has to be null and the
    // wrapper off the list before this.
    if (module_ != nullptr)
        dlclose(module_);
    module_ = nullptr;
    RemoveLibraryCopy();
    need_idle_ = 0;
    resumed_ = false;
}

// Pin and program counts are read from the record at each call, so changes by the plug-in show up.
// The parameter count is different: num_params_ is fixed when the plug-in is loaded.
int32_t VST_Wrapper::NumInputs() const {
    return effect_ ? clamp_count(effect_->numInputs, kMaxPins) : 0;
}
int32_t VST_Wrapper::NumOutputs() const {
    return effect_ ? clamp_count(effect_->numOutputs, kMaxPins) : 0;
}
int32_t VST_Wrapper::NumPrograms() const {
    return effect_ ? clamp_count(effect_->numPrograms, kMaxPrograms) : 0;
}
int32_t VST_Wrapper::Flags() const {
    return effect_ ? effect_->flags : 0;
}
bool VST_Wrapper::CanReplace() const {
    return (Flags() & EFFECT_CAN_REPLACE) != 0;
}
int32_t VST_Wrapper::UniqueId() const {
    return effect_ ? effect_->uniqueID : 0;
}
int32_t VST_Wrapper::GetVstVersion() {
    return static_cast<int32_t>(Dispatch(PLUG_GET_VST_VERSION));
}

// The rate is stored even with no plug-in loaded, as HostCallback may answer with it later. The
// plug-in receives it in the float argument, whereas SetBlockSize uses the integer one.
void VST_Wrapper::SetSampleRate(double rate_hz) {
    if (!std::isfinite(rate_hz) || rate_hz <= 0)
        return;
    sample_rate_hz_ = rate_hz;
    Dispatch(PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, static_cast<float>(rate_hz));
}

void VST_Wrapper::SetBlockSize(int32_t frames) {
    if (frames <= 0)
        return;
    block_frames_ = frames;
    Dispatch(PLUG_SET_BLOCK_SIZE, 0, frames);
}

// resumed_ makes the switch idempotent: a second Resume, or a Suspend without a Resume, sends
// nothing. Unload relies on the flag to know whether to switch the plug-in off.
void VST_Wrapper::Resume() {
    if (effect_ == nullptr || resumed_)
        return;
    Dispatch(PLUG_MAINS_CHANGED, 0, 1);
    resumed_ = true;
}

intptr_t VST_Wrapper::Suspend() {
    if (effect_ == nullptr || !resumed_)
        return 0;
    resumed_ = false;
    return Dispatch(PLUG_MAINS_CHANGED, 0, 0);
}

void VST_Wrapper::ProcessEvents(VstEvents* events) {
    if (events == nullptr || events->numEvents <= 0)
        return;
    Dispatch(PLUG_PROCESS_EVENTS, 0, 0, events);
}

// Runs one block through processReplacing where the plug-in declares and supplies it, and
// otherwise through the older process call. A null pointer array is refused only if the plug-in
// has pins on that side, so an instrument without inputs may be given null inputs.
void VST_Wrapper::Process(float** inputs, float** outputs, int32_t frames) {
    if (effect_ == nullptr || frames <= 0)
        return;
    const int32_t outs = NumOutputs();
    if ((NumInputs() > 0 && inputs == nullptr) || (outs > 0 && outputs == nullptr))
        return;
    if (CanReplace() && effect_->processReplacing != nullptr) {
        effect_->processReplacing(effect_, inputs, outputs, frames);
        return;
    }
    // The older process call adds to its outputs, so they must start at zero or the previous
    // contents would be heard. If the plug-in has no process function either, the block stays
    // silent.
    for (int32_t c = 0; c < outs; ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c], 0, sizeof(float) * frames);
    if (effect_->process != nullptr)
        effect_->process(effect_, inputs, outputs, frames);
}

void VST_Wrapper::SetParameter(int32_t index, float value) {
    if (effect_ == nullptr || effect_->setParameter == nullptr)
        return;
    // NaN has to be rejected here because std::clamp would let it through. Finite values are
    // limited instead, so 1.5 is sent as 1.0.
    if (index < 0 || index >= num_params_ || !std::isfinite(value))
        return;
    effect_->setParameter(effect_, index, std::clamp(value, 0.f, 1.f));
}

float VST_Wrapper::GetParameter(int32_t index) {
    if (effect_ == nullptr || effect_->getParameter == nullptr)
        return 0.f;
    if (index < 0 || index >= num_params_)
        return 0.f;
    // A NaN or infinity from the plug-in is replaced by 0. Finite values are passed on as they
    // are, even outside 0 to 1.
    const float value = effect_->getParameter(effect_, index);
    return std::isfinite(value) ? value : 0.f;
}

std::string VST_Wrapper::GetParamName(int32_t index) {
    if (index < 0 || index >= num_params_)
        return {};
    std::string name = DispatchText(PLUG_GET_PARAM_NAME, index, 0, kParamNameChars);
    // The name ends at its first non-ASCII byte, so "Gain" followed by byte 0xB0 and more text
    // gives "Gain". The cast is needed because a signed char can never reach 128.
    const auto high = std::find_if(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 128; });
    name.erase(high, name.end());
    return name;
}

std::string VST_Wrapper::GetParamDisplay(int32_t index) {
    if (index < 0 || index >= num_params_)
        return {};
    return DispatchText(PLUG_GET_PARAM_DISPLAY, index, 0, kParamFieldChars);
}

std::string VST_Wrapper::GetParamLabel(int32_t index) {
    if (index < 0 || index >= num_params_)
        return {};
    return DispatchText(PLUG_GET_PARAM_LABEL, index, 0, kParamFieldChars);
}

// The index is checked first, so an unknown parameter is reported as not automatable without
// asking the plug-in.
bool VST_Wrapper::CanBeAutomated(int32_t index) {
    if (index < 0 || index >= num_params_)
        return false;
    return Dispatch(PLUG_CAN_BE_AUTOMATED, index) != 0;
}

intptr_t VST_Wrapper::SetProgram(int32_t program) {
    if (program < 0 || program >= NumPrograms())
        return 0;
    return Dispatch(PLUG_SET_PROGRAM, 0, program);
}

// The answer comes straight from the plug-in and isn't range checked; SetProgramName checks it
// before using it as an index.
int32_t VST_Wrapper::GetProgram() {
    return static_cast<int32_t>(Dispatch(PLUG_GET_PROGRAM));
}

std::string VST_Wrapper::GetProgramName() {
    return DispatchText(PLUG_GET_PROGRAM_NAME, 0, 0, kProgramFieldChars);
}

// Renames the plug-in's current program and updates the cached name as well, so that ProgramName
// agrees without reading all names again. If the plug-in reports a program outside the cache, only
// the plug-in is told.
intptr_t VST_Wrapper::SetProgramName(const std::string& text) {
    if (effect_ == nullptr)
        return 0;
    // Plug-ins keep program names in fields of the interface's size.
    const std::string name = cut(text, kProgramNameChars);
    const int32_t current = GetProgram();
    if (!program_names_.empty() && current >= 0 &&
        current < static_cast<int32_t>(program_names_.size()))
        program_names_[static_cast<size_t>(current)] = name;
    char buffer[kVstScratchTextBytes] = {};
    copy_vst_text(buffer, name, kProgramNameChars);
    return Dispatch(PLUG_SET_PROGRAM_NAME, 0, 0, buffer);
}

// Answers from the names cached at load, without a call to the plug-in. GetProgramName asks the
// plug-in instead and only for the current program.
std::string VST_Wrapper::ProgramName(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(program_names_.size()))
        return {};
    return program_names_[static_cast<size_t>(index)];
}

// The plug-in puts the address of its own data in *data_out, so the caller must copy what it needs
// and not free it. On failure the size is 0 and the pointer null, even if the plug-in set just one
// of them.
intptr_t VST_Wrapper::GetChunk(void** data_out, bool is_preset) {
    if (data_out == nullptr)
        return 0;
    *data_out = nullptr;
    const intptr_t size = Dispatch(PLUG_GET_CHUNK, is_preset ? 1 : 0, 0, data_out);
    if (size <= 0 || *data_out == nullptr) {
        *data_out = nullptr;
        return 0;
    }
    return size;
}

intptr_t VST_Wrapper::SetChunk(const void* data, intptr_t size, bool is_preset) {
    if (effect_ == nullptr || data == nullptr || size <= 0)
        return 0;
    // Some plug-ins read their chunk as text up to a terminating zero that the size does not
    // count; they get a copy with zeros after it, which they may also keep until the next one.
    chunk_copy_.assign(static_cast<size_t>(size) + kChunkPaddingBytes, 0);
    std::memcpy(chunk_copy_.data(), data, static_cast<size_t>(size));
    // The plug-in is given the true size: a chunk of 100 bytes sits in a 116-byte buffer but is
    // announced as 100.
    return Dispatch(PLUG_SET_CHUNK, is_preset ? 1 : 0, size, chunk_copy_.data());
}

bool VST_Wrapper::CanDo(const std::string& text) {
    if (effect_ == nullptr)
        return false;
    if (text == "sendVstMidiEvent" && effect_->uniqueID == kAlwaysSendsMidiId)
        return true;
    char buffer[kVstScratchTextBytes] = {};
    copy_vst_text(buffer, text, static_cast<int>(kCanDoChars));
    // Only 1 means yes. Plug-ins may also answer 0 for "don't know" or -1 for "no", and both count
    // as false here.
    return Dispatch(PLUG_CAN_DO, 0, 0, buffer) == 1;
}

// Plug-ins below version 2, and those that answer with an empty name, are named after their file
// without its extension. LoadEntry sets path_ before the names are read, so this already works
// while loading.
std::string VST_Wrapper::EffectName() {
    std::string name;
    if (effect_ != nullptr && GetVstVersion() > 1)
        name = DispatchText(PLUG_GET_EFFECT_NAME, 0, 0, kEffectNameFieldChars);
    if (name.empty())
        name = strip_extension(file_name_only(path_));
    return name;
}

std::string VST_Wrapper::VendorString() {
    return DispatchText(PLUG_GET_VENDOR_STRING, 0, 0, kVendorTextChars);
}

std::string VST_Wrapper::ProductString() {
    return DispatchText(PLUG_GET_PRODUCT_STRING, 0, 0, kVendorTextChars);
}

intptr_t VST_Wrapper::VendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
    return Dispatch(PLUG_VENDOR_SPECIFIC, index, value, ptr, opt);
}

intptr_t VST_Wrapper::OpenEditor(void* window) {
    if (effect_ == nullptr)
        return 0;
    const intptr_t answer = Dispatch(PLUG_EDIT_OPEN, 0, 0, window);
    // Idle calls are requested whatever the plug-in answered, and editor_open_ is set likewise, so
    // CloseEditor and Unload will send the matching close.
    RequestIdle();
    editor_open_ = 1;
    return answer;
}

void VST_Wrapper::CloseEditor() {
    if (effect_ == nullptr)
        return;
    // Cleared before the close call, so Idle sends no more editor idles while the editor is being
    // taken down.
    editor_open_ = 0;
    // A plug-in that asked for idle time of its own keeps getting it after its editor has closed.
    if (need_idle_.load() == 0 && owner_ != nullptr)
        owner_->CancelIdle();
    Dispatch(PLUG_EDIT_CLOSE);
}

VstEditorRect VST_Wrapper::GetEditorRect() {
    ERect* rect = nullptr;
    // The plug-in sets the pointer to a rectangle it owns. The pointer stays null if no effect is
    // loaded or the opcode isn't handled. The sides are copied by name, since ERect begins with
    // top rather than left.
    Dispatch(PLUG_EDIT_GET_RECT, 0, 0, &rect);
    if (rect == nullptr)
        return VstEditorRect{0, 0, kNoRectRight, kNoRectBottom};
    return VstEditorRect{rect->left, rect->top, rect->right, rect->bottom};
}

void VST_Wrapper::EditTop() {
    Dispatch(PLUG_EDIT_TOP);
}
void VST_Wrapper::EditSleep() {
    Dispatch(PLUG_EDIT_SLEEP);
}

bool VST_Wrapper::Idle() {
    if (effect_ == nullptr)
        return true;
    if (editor_open_)
        Dispatch(PLUG_EDIT_IDLE);
    // The plug-in's own idle request lasts as long as it answers 1; any other answer ends it until
    // the next HOST_NEED_IDLE.
    if (need_idle_.load() != 0 && Dispatch(PLUG_IDLE) != 1)
        need_idle_ = 0;
    return true;
}

void VST_Wrapper::RequestIdle() {
    if (owner_ != nullptr)
        owner_->RequestIdle();
}

VstTimeInfo* VST_Wrapper::GetTimeInfo(int32_t filter) {
    return owner_ != nullptr ? owner_->GetTimeInfo(filter) : nullptr;
}

// Handles calls from the plug-in that concern this wrapper. A missing owner is allowed throughout:
// notifications are dropped, and rate and block size come from the values last set here.
intptr_t VST_Wrapper::HostCallback(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt) {
    switch (opcode) {
        case HOST_AUTOMATE:
            // The index is checked against num_params_ rather than the record's count, so the
            // owner sees only parameters that SetParameter would accept too.
            if (owner_ != nullptr && index >= 0 && index < num_params_ && std::isfinite(opt))
                owner_->Automate(index, std::clamp(opt, 0.f, 1.f));
            return 0;
        case HOST_IDLE:
            RequestIdle();
            return 0;
        case HOST_WANT_MIDI:
            return 1;
        case HOST_GET_TIME:
            // The pointer travels in the integer result; null becomes 0, which tells the plug-in
            // that no time information is available.
            return reinterpret_cast<intptr_t>(GetTimeInfo(static_cast<int32_t>(value)));
        case HOST_PROCESS_EVENTS:
            if (owner_ != nullptr && ptr != nullptr)
                owner_->ProcessEvents(static_cast<VstEvents*>(ptr));
            return 0;
        case HOST_GET_PARAMETER_QUANTIZATION:
            return 1;
        case HOST_NEED_IDLE:
            need_idle_ = 1;
            RequestIdle();
            return 0;
        case HOST_GET_SAMPLE_RATE: {
            const int rate = owner_ != nullptr ? owner_->GetSampleRate() : 0;
            // The owner's rate wins if positive. Otherwise the stored rate is rounded to a whole
            // number, so 44100.4 gives 44100.
            return rate > 0 ? rate : static_cast<intptr_t>(std::lround(sample_rate_hz_));
        }
        case HOST_GET_BLOCK_SIZE: {
            // The size the plug-in is really run with: one that sizes buffers from it stays safe.
            const int frames = owner_ != nullptr ? owner_->GetBlockSize() : 0;
            return frames > 0 ? frames : block_frames_;
        }
        default:
            return vst_host_general_answer(opcode, ptr);
    }
}

}  // namespace vl
