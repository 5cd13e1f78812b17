/*
 * Runs a VST 2 effect as a module of the document. A load goes through LoadPlugin, LoadDll and
 * TakeLoadedPlugin, which fills parameters_; CreateUnit then lends that array and wrapper_ to the
 * engine unit, so a plug-in is swapped only with the engine stopped. Programs are selected on the
 * plug-in itself, so saving and copying walk through them and end on the one that was current. The
 * project record carries the plug-in's state, and stored_ holds on to it while the library can't
 * be loaded.
 */
#include "hosting/ctl_vst_plugin.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "document/dual_iterator.h"
#include "document/engine_edit_hooks.h"
#include "document/it_parameter_vst.h"
#include "document/module_info.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "document/program_file_dialog.h"
#include "hosting/ug_vst_plugin.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/text_number.h"
#include "platform/vst2/opcodes.h"

namespace {

constexpr const char* kInvalidIndexName = "invalid index";
// Parameters without a name beyond this index are left out (plug-ins that pad their count).
constexpr int kLastParameterKeptUnnamed = 32;
constexpr const char* kSendsMidi = "sendVstMidiEvent";
constexpr const char* kCopyFileName = "vl.tmp";

// The effect names whose plug-ins need the alignment fix.
constexpr const char* kAlignedExactNames[] = {"Model-E", "Native Instruments B4", "Mono One",
                                              "SampleTank"};
constexpr const char* kAlignedPrefix = "Pro-52";

// The replacing probe: eight frames, outputs filled with a value no plug-in produces.
constexpr int kProbeFrames = 8;
constexpr float kProbeFill = 124000000.0f;
// Far above normal audio, which stays near -1 to 1, and far below the fill, so it tells an
// overwritten buffer from one that still holds the fill.
constexpr float kProbeThreshold = 100.0f;
constexpr double kProbeRate = 44100.0;

constexpr int32_t kChunkFlagBit = 0x20;
constexpr int kOpCopyProgram = 30;

// Program and bank files without chunks, all words big-endian.
constexpr size_t kFxHeaderBytes = 28;
// The 28 bytes of put_fx_header and 128 more that are saved as zero.
constexpr size_t kBankHeaderBytes = 156;
// The 28 bytes of put_fx_header and the 28-byte name; the parameter values follow directly.
constexpr size_t kProgramHeaderBytes = 56;
constexpr size_t kProgramNameBytes = 28;
// Offsets into what put_fx_header writes: the id is its fifth word (4 * 4 = 16), the count its
// seventh (6 * 4 = 24).
constexpr size_t kFxIdOffset = 16;
constexpr size_t kFxCountOffset = 24;
constexpr uint64_t kMaxFxFileBytes = 64u << 20;

std::atomic<bool> g_copy_dll_before_load{false};

// Drops the first folder of an entry: "a\b\c.dll" gives "b\c.dll". Text without a backslash comes
// back whole.
std::string after_first_backslash(const std::string& path) {
    const size_t slash = path.find('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Leaves the file name alone: "a\b\c.dll" gives "c.dll".
std::string after_last_backslash(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A relative path inside a folder: no absolute path and no step out of it.
bool stays_inside(const std::string& relative) {
    if (relative.empty() || vl::is_absolute_path(relative))
        return false;
    size_t start = 0;
    // Checks each part between slashes of either kind. Only a whole ".." is refused, so "a/../b"
    // fails and "a..b" passes. The last part ends at size(), which puts start one past it and ends
    // the loop.
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Gives 0 instead of throwing when the time can't be read. The count is in the file clock's own
// ticks, so it is good for comparing with another such count and not as a date.
int64_t last_write_time(const std::string& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return 0;
    return static_cast<int64_t>(time.time_since_epoch().count());
}

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

uint32_t get_be32(const uint8_t* in) {
    // Each byte is widened to 32 unsigned bits before the shift; a first byte of 0x80 or more
    // would otherwise be shifted into the sign bit of an int.
    return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}

uint32_t four_chars(const char* text) {
    // The first character becomes the top byte, so put_be32 writes the text in reading order. The
    // uint8_t casts keep a negative char from spreading its sign over the other bytes.
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// Writes seven words, 28 bytes. The last one counts programs in a bank header and parameter values
// in a program header.
void put_fx_header(std::vector<uint8_t>& out, const char* fx_magic, int32_t fx_id,
                   int32_t fx_version, int32_t count) {
    put_be32(out, four_chars("CcnK"));
    put_be32(out, 0);  // byteSize
    put_be32(out, four_chars(fx_magic));
    put_be32(out, 1);
    put_be32(out, static_cast<uint32_t>(fx_id));
    put_be32(out, static_cast<uint32_t>(fx_version));
    put_be32(out, static_cast<uint32_t>(count));
}

}  // namespace

Ctl_VST_Plugin::Ctl_VST_Plugin(Module_Info* type) : CUG_with_patches(type) {}

Ctl_VST_Plugin::~Ctl_VST_Plugin() {
    // Idle calls stop before the plug-in goes, since OnIdle runs straight into wrapper_. Naming
    // the base's method passes by the thread test in this class's own CancelIdle.
    CUG_with_patches::CancelIdle();
    wrapper_.Unload();
    DeleteParameters();
}

std::unique_ptr<CDocOb> Ctl_VST_Plugin::Create(Module_Info* type) {
    return std::make_unique<Ctl_VST_Plugin>(type);
}

const vl::ArchiveClass& Ctl_VST_Plugin::archive_class() {
    static const vl::ArchiveClass record("Ctl_VST_Plugin", 1, vl::SchemaRule::exact,
                                         &CUG_with_patches::archive_class(),
                                         vl::archive_factory<Ctl_VST_Plugin>());
    return record;
}

void Ctl_VST_Plugin::SetCopyDllBeforeLoad(bool copy) {
    g_copy_dll_before_load.store(copy);
}

bool Ctl_VST_Plugin::CopyDllBeforeLoadOption() {
    return g_copy_dll_before_load.load();
}

// Takes what lookup_for gives when that is a Module_Registry, otherwise the shared instance. The
// callers here all test the result for null.
Module_Registry* Ctl_VST_Plugin::Registry() const {
    if (auto* registry = dynamic_cast<Module_Registry*>(lookup_for(nullptr)))
        return registry;
    return Module_Registry::Instance();
}

// ---- loading ------------------------------------------------------------------------------------

void Ctl_VST_Plugin::LoadPlugin(const std::string& entry) {
    // A unit running the old plug-in must be gone before the plug-in is. A module without a
    // unit (inserted, or being read) needs no stop: a project read must not restart an engine.
    std::optional<EngineChangeGuard> guard;
    if (Unit() != nullptr)
        guard.emplace();
    const std::string rest = after_first_backslash(entry);
    Module_Registry* registry = Registry();
    const std::string folder = registry != nullptr ? registry->FileType("dll").default_folder : "";
    std::string relative = rest;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // The default folder takes the place of the entry's first folder: with "plugs/" and
    // "a\b\c.dll" the path is "plugs/b/c.dll". No separator is added between the two, so the
    // folder text has to end in one.
    dll_path_ = folder + relative;
    CUG_with_patches::CancelIdle();
    wrapper_.Unload();
    // Set before anything can fail, so that the project still names the file when its library does
    // not load.
    file_name_ = after_last_backslash(entry);
    // An empty entry amounts to a plain unload: the old plug-in is already gone here. Its
    // parameter objects stay until TakeLoadedPlugin replaces them.
    if (entry.empty())
        return;
    if (!stays_inside(relative)) {
        vl::post_message("Can't load VST Plugin(not a plug-in folder file). (" + entry + ").");
        return;
    }
    LoadDll(dll_path_);
}

void Ctl_VST_Plugin::LoadPluginEntry(const std::string& entry) {
    LoadPlugin(entry);
    // Does nothing if the load failed; otherwise it sets the plug counts, the title and the fix
    // plugs, which LoadPlugin alone leaves as they are.
    ApplyCompatibilityFixes();
}

bool Ctl_VST_Plugin::LoadDll(const std::string& path) {
    // A time that can't be read leaves the last known one in place, so 0 is never recorded as the
    // library's time.
    if (const int64_t time = last_write_time(path); time != 0)
        dll_time_ = time;
    if (wrapper_.Load(path) != 0)
        return false;
    return TakeLoadedPlugin(path);
}

bool Ctl_VST_Plugin::LoadEntry(vl::PluginEntryProc entry, const std::string& label) {
    std::optional<EngineChangeGuard> guard;
    if (Unit() != nullptr)
        guard.emplace();
    // The same order as in LoadPlugin: no idle calls, then no old plug-in, then the new one. The
    // entry point is given directly, so no registry or folder is involved and the label supplies
    // the file name.
    CUG_with_patches::CancelIdle();
    wrapper_.Unload();
    if (wrapper_.LoadEntry(entry, label) != 0)
        return false;
    file_name_ = vl::file_name_only(label);
    return TakeLoadedPlugin(label);
}

bool Ctl_VST_Plugin::TakeLoadedPlugin(const std::string&) {
    unique_id_ = wrapper_.UniqueId();
    // State kept for a missing library belongs to the record it was read from and must not outlive
    // a successful load.
    stored_ = StoredState{};
    DeleteParameters();
    const int n = wrapper_.NumParams();
    // One slot for each plug-in parameter and two for the programs: with 10 parameters there are
    // 12 slots, the program name in 10 and the program in 11. A parameter that is left out keeps a
    // null slot, so an index into the array is still the plug-in's own parameter number, and users
    // of the array must test for null.
    parameters_.resize(static_cast<size_t>(n) + 2);
    for (int i = 0; i < n; ++i) {
        const std::string name = wrapper_.GetParamName(i);
        // An unnamed parameter 32 is kept and an unnamed 33 is left out; one named "invalid index"
        // is left out wherever it stands.
        if (name != kInvalidIndexName && (!name.empty() || i <= kLastParameterKeptUnnamed))
            parameters_[static_cast<size_t>(i)] = std::make_unique<parameter_vst>(this, i);
    }
    parameters_[static_cast<size_t>(n)] =
        std::make_unique<parameter_vst_xtra>(this, parameter_vst_xtra::kProgramName);
    parameters_[static_cast<size_t>(n) + 1] =
        std::make_unique<parameter_vst_xtra>(this, parameter_vst_xtra::kProgram);
    return true;
}

void Ctl_VST_Plugin::DeleteParameters() {
    parameters_.clear();
}

void Ctl_VST_Plugin::FindAndLoadPlugin(const std::string& file_name) {
    // A name from a project is only ever looked up, never opened as a path.
    if (!vl::is_bare_file_name(file_name))
        return;
    Module_Registry* registry = Registry();
    if (registry == nullptr)
        return;
    // The name is copied before the load because callers pass file_name_ itself by reference, and
    // LoadPlugin assigns to it.
    const std::string wanted = vl::to_lower(file_name);
    // File names are compared without regard to case and the first match wins, so of two folders
    // holding the same name the one listed first is used. Without a match nothing is loaded or
    // unloaded here.
    for (const std::string& entry : registry->FileList()) {
        if (vl::to_lower(vl::file_name_only(entry)) == wanted) {
            LoadPlugin(entry);
            return;
        }
    }
}

void Ctl_VST_Plugin::AfterLoad() {
    CUG_with_patches::AfterLoad();
    if (!wrapper_.IsLoaded())
        return;
    SetAudioPlugCount(DR_IN, wrapper_.NumInputs());
    SetAudioPlugCount(DR_OUT, wrapper_.NumOutputs());
    // The plug is hidden, not removed, when the plug-in does not say that it sends MIDI, so a
    // later load can show it again.
    if (CPlug2* midi_out = FindPlug("MIDI Out"))
        midi_out->SetHidden(!wrapper_.CanDo(kSendsMidi));
}

void Ctl_VST_Plugin::SetAudioPlugCount(int direction, int count) {
    Module_Info* type = Type();
    if (type == nullptr)
        return;
    // Finds the first pin of this direction that may be repeated. A type without one keeps its
    // plugs as they are.
    int pin = -1;
    const auto& pins = type->Pins();
    for (size_t i = 0; i < pins.size(); ++i) {
        if (pins[i].Direction() == direction && pins[i].HasFlag(IO_DYNAMIC)) {
            pin = static_cast<int>(i);
            break;
        }
    }
    if (pin < 0)
        return;
    // Gathered first, so that RemovePlug does not run while the list from Plugs() is being walked.
    std::vector<CPlug2*> existing;
    for (const auto& plug : Plugs()) {
        if (plug->PinIndex() == pin)
            existing.push_back(plug.get());
    }
    // Plugs at the front stay and those past the count go: with 4 plugs and a count of 2, numbers
    // 2 and 3 are removed; with 2 plugs and a count of 4, two are added. A negative count acts as
    // 0.
    for (size_t i = static_cast<size_t>(std::max(count, 0)); i < existing.size(); ++i)
        RemovePlug(existing[i]);
    for (int i = static_cast<int>(existing.size()); i < count; ++i)
        AddPlug(pin);
}

void Ctl_VST_Plugin::ApplyCompatibilityFixes() {
    if (!wrapper_.IsLoaded())
        return;
    AfterLoad();
    const std::string name = wrapper_.EffectName();
    SetTitle(name);
    // A true result from the probe means that the plug-in offers processReplacing but does not
    // overwrite its output with it.
    if (wrapper_.CanReplace() && ProbeProcessReplacing()) {
        if (CPlug2* plug = FindPlug("ProcessReplacing Fix"))
            plug->SetValueText("1");
    }
    // This name need only begin the effect's name, so "Pro-52 x" matches too; the names in the
    // list must match in full.
    bool aligned = name.rfind(kAlignedPrefix, 0) == 0;
    for (const char* exact : kAlignedExactNames)
        aligned = aligned || name == exact;
    if (aligned) {
        if (CPlug2* plug = FindPlug("Data Alignment Fix"))
            plug->SetValueText("1");
    }
}

bool Ctl_VST_Plugin::ProbeProcessReplacing() {
    vl::AEffect* effect = wrapper_.Effect();
    // Without outputs there is nothing to look at, and a null processReplacing can't be called.
    if (effect == nullptr || wrapper_.NumOutputs() == 0 || effect->processReplacing == nullptr)
        return false;
    // Every channel shares one buffer each way; the plug-in is not running in any engine.
    std::vector<float> in(kProbeFrames, 0.0f);
    std::vector<float> out(kProbeFrames, kProbeFill);
    // At least one input pointer, so that a plug-in without inputs still gets a valid array.
    std::vector<float*> inputs(static_cast<size_t>(std::max(wrapper_.NumInputs(), 1)), in.data());
    std::vector<float*> outputs(static_cast<size_t>(wrapper_.NumOutputs()), out.data());
    wrapper_.SetSampleRate(kProbeRate);
    wrapper_.SetBlockSize(kProbeFrames);
    wrapper_.Resume();
    wrapper_.SetSampleRate(kProbeRate);
    wrapper_.SetBlockSize(kProbeFrames);
    bool threw = false;
    // An exception is held here so that Suspend still runs; the probe then reports that no fix is
    // needed.
    try {
        effect->processReplacing(effect, inputs.data(), outputs.data(), kProbeFrames);
    } catch (...) {
        threw = true;
    }
    wrapper_.Suspend();
    // Looks at the first frame only. A plug-in that overwrites leaves ordinary audio there; one
    // that adds to the buffer, or leaves it alone, keeps it near 124000000.
    return !threw && out[0] > kProbeThreshold;
}

void Ctl_VST_Plugin::CheckDllChanged() {
    if (!wrapper_.IsLoaded())
        return;
    const int64_t time = last_write_time(dll_path_);
    // dll_time_ was recorded at the last load, so equal times mean that the file on disk is still
    // the one that is running.
    if (time == dll_time_)
        return;
    std::error_code error;
    const auto file_time = std::filesystem::last_write_time(dll_path_, error);
    if (!error) {
        // The file clock need not share its starting point with the system clock, so the file's
        // age is taken on its own clock and applied to the system's present time: a file written
        // 90 seconds ago becomes now minus 90 seconds.
        const auto system_time = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            file_time - std::filesystem::file_time_type::clock::now() +
            std::chrono::system_clock::now());
        const std::time_t seconds = std::chrono::system_clock::to_time_t(system_time);
        std::tm local{};
        if (localtime_r(&seconds, &local) != nullptr) {
            created_minute_ = local.tm_min;
            created_hour_ = local.tm_hour;
        }
    }
    // Held to the end of the method, so that the engine stays stopped while the plug-in is swapped
    // and AfterLoad changes the plugs.
    const EngineChangeGuard guard;
    CUG_with_patches::CancelIdle();
    wrapper_.Unload();
    // Goes through LoadPlugin and LoadDll again, which also records the new file time. The new
    // version may have other channel counts, hence AfterLoad.
    FindAndLoadPlugin(file_name_);
    AfterLoad();
}

void Ctl_VST_Plugin::RebuildAutomationMap() {
    if (ug_base* unit = Unit())
        unit->post_ui_notify(ug_vst_plugin::kNotifyRebuildAutomation, 0);
}

// ---- engine ----------------------------------------------------------------------------------

std::unique_ptr<ug_base> Ctl_VST_Plugin::CreateUnit(VlAudioMaster* master) {
    std::unique_ptr<ug_base> unit = CUG_with_patches::CreateUnit(master);
    // The unit only borrows the wrapper and the parameter array, which stay this module's.
    // vst_unit_ is set last, so that a callback arriving on another thread finds either no unit or
    // one that has both.
    if (auto* vst = dynamic_cast<ug_vst_plugin*>(unit.get())) {
        vst->set_wrapper(&wrapper_);
        vst->set_parameters(&parameters_);
        vst_unit_.store(vst);
    }
    return unit;
}

void Ctl_VST_Plugin::ForgetUnit() {
    // Cleared before the base lets go of the unit, so that later plug-in callbacks no longer find
    // it.
    vst_unit_.store(nullptr);
    CUG_with_patches::ForgetUnit();
}

void Ctl_VST_Plugin::Refresh() {
    for (const auto& parameter : parameters_) {
        // Null slots are the parameters that TakeLoadedPlugin left out.
        if (parameter && parameter->take_changed())
            parameter->notify_value_changed();
    }
}

std::unique_ptr<GenericIterator<generic_parameter>> Ctl_VST_Plugin::CreateParameterIterator() {
    return std::make_unique<DualIterator<generic_parameter>>(
        std::make_unique<it_parameter_vst<ParameterArray>>(parameters_),
        CUG_with_patches::CreateParameterIterator());
}

void Ctl_VST_Plugin::OnCommand(int hint, int command_id) {
    if (command_id == kPanelEditCommand) {
        OpenPanelView();
        return;
    }
    CUG_with_patches::OnCommand(hint, command_id);
}

bool Ctl_VST_Plugin::OnIdle() {
    return wrapper_.Idle();
}

void Ctl_VST_Plugin::OpenPanelView() {
    if (wrapper_.IsLoaded())
        CUG_with_patches::OpenPanelView();
}

// ---- VST_HostApp
// ---------------------------------------------------------------------------------

void Ctl_VST_Plugin::RequestIdle() {
    // The application's idle list belongs to the GUI thread; a plug-in asking from its audio
    // thread gets idle calls once its editor opens.
    if (OnGuiThread())
        CUG_with_patches::RequestIdle();
}

void Ctl_VST_Plugin::CancelIdle() {
    if (OnGuiThread())
        CUG_with_patches::CancelIdle();
}

void Ctl_VST_Plugin::ProcessEvents(vl::VstEvents* events) {
    // The pointer is read once, so that the test and the call see the same unit. Events that come
    // while there is none are dropped.
    if (ug_vst_plugin* unit = vst_unit_.load())
        unit->receive_plugin_midi(events);
}

vl::VstTimeInfo* Ctl_VST_Plugin::GetTimeInfo(int32_t filter) {
    ug_vst_plugin* unit = vst_unit_.load();
    // Null goes back to the plug-in while there is no unit to ask.
    return unit != nullptr ? unit->get_time_info(filter) : nullptr;
}

int Ctl_VST_Plugin::GetSampleRate() {
    return static_cast<int>(wrapper_.SampleRate());
}

int Ctl_VST_Plugin::FileDialog(bool open, const std::string& file_type, std::string& path) {
    // Every way out with 0 leaves path untouched; only a chosen file sets it and gives 1.
    if (!OnGuiThread())
        return 0;
    ProgramFileDialog* dialog = ProgramFileDialog::installed();
    if (dialog == nullptr)
        return 0;
    const std::string chosen = dialog->ChooseFile(file_type, open);
    if (chosen.empty())
        return 0;
    Module_Registry* registry = Registry();
    path = registry != nullptr ? registry->DefaultPath(chosen, file_type) : chosen;
    return 1;
}

void Ctl_VST_Plugin::Automate(int32_t index, float) {
    // Calls from other threads are dropped, since watchers are told directly from here. The
    // plug-in supplies the index, so it is checked against the array. The value passed along is
    // not used: the notification says only that something changed.
    if (!OnGuiThread() || index < 0 || static_cast<size_t>(index) >= parameters_.size())
        return;
    parameter_vst* parameter = parameters_[static_cast<size_t>(index)].get();
    if (parameter != nullptr && parameter->can_be_automated())
        parameter->notify_value_changed();
}

// ---- programs
// ------------------------------------------------------------------------------------

bool Ctl_VST_Plugin::ProgramsAreChunks() const {
    return (wrapper_.Flags() & kChunkFlagBit) != 0;
}

int Ctl_VST_Plugin::NumPrograms() const {
    return wrapper_.NumPrograms();
}

int Ctl_VST_Plugin::GetCurrentProgram() {
    return wrapper_.GetProgram();
}

std::string Ctl_VST_Plugin::GetCurrentProgramName() {
    return wrapper_.GetProgramName();
}

void Ctl_VST_Plugin::SelectProgram(int program) {
    wrapper_.SetProgram(program);
    SetModified();
    ProgramsChanged();
    AfterProgramLoad();
}

void Ctl_VST_Plugin::SetProgramName(std::string_view text) {
    wrapper_.SetProgramName(std::string(text));
    ProgramsChanged();
}

void Ctl_VST_Plugin::AfterProgramLoad() {
    ProgramsChanged();
    // Runs from the last slot down, so the program and its name are announced before the
    // parameters.
    for (size_t n = parameters_.size(); n > 0; --n) {
        if (parameter_vst* parameter = parameters_[n - 1].get())
            parameter->notify_value_changed();
    }
}

int32_t Ctl_VST_Plugin::FxId() const {
    return wrapper_.UniqueId();
}

int32_t Ctl_VST_Plugin::FxVersion() const {
    const vl::AEffect* effect = wrapper_.Effect();
    return effect != nullptr ? effect->version : 0;
}

int32_t Ctl_VST_Plugin::GetChunk(void** data, bool is_program) {
    const intptr_t size = wrapper_.GetChunk(data, is_program);
    // A size that is empty, negative or beyond 32 bits signed becomes 0 with a null pointer, so
    // that callers may test either one: 2147483648 bytes count as no chunk. The memory is the
    // plug-in's and is not freed here.
    if (size <= 0 || size > INT32_MAX) {
        if (data != nullptr)
            *data = nullptr;
        return 0;
    }
    return static_cast<int32_t>(size);
}

int32_t Ctl_VST_Plugin::SetChunk(const void* data, int32_t size, bool is_program) {
    return static_cast<int32_t>(wrapper_.SetChunk(data, size, is_program));
}

void Ctl_VST_Plugin::CopyProgramToRange(int first, int last) {
    if (!wrapper_.IsLoaded())
        return;
    const int source = GetCurrentProgram();
    const std::string name = wrapper_.ProgramName(source);
    const int count = NumPrograms();
    int n = 1;
    for (int i = std::max(first, 0); i <= last && i < count; ++i) {
        const std::string text = "(Copy " + vl::format_int(n) + ") " + name;
        // Counted for the source as well, so copying program 1 over 0 to 3 gives "(Copy 1)",
        // "(Copy 3)" and "(Copy 4)", and program 1 keeps its name.
        ++n;
        if (i == source)
            continue;
        bool copied = false;
        vl::AEffect* effect = wrapper_.Effect();
        // A plug-in of version 1 is not asked to copy, and an answer of 0 means that it did not;
        // both cases go through the file below.
        if (wrapper_.GetVstVersion() > 1 && effect != nullptr && effect->dispatcher != nullptr)
            copied = effect->dispatcher(effect, kOpCopyProgram, i, 0, nullptr, 0.0f) != 0;
        if (!copied) {
            // The file carries the source over: it is saved while still selected, then loaded with
            // the target selected. That holds on each turn because the loop ends by selecting the
            // source again.
            SaveProgramFile(true, kCopyFileName);
            wrapper_.SetProgram(i);
            LoadProgramFile(true, kCopyFileName);
        }
        wrapper_.SetProgram(i);
        // Renamed only after the copy, which would otherwise put the source's name back.
        wrapper_.SetProgramName(text);
        SelectProgram(source);
    }
}

// ---- program and bank files of parameter values
// ----------------------------------------------------

std::string Ctl_VST_Plugin::ProgramFilePath(bool is_program, const std::string& name,
                                            bool for_reading) {
    const char* extension = is_program ? "fxp" : "fxb";
    // A given name skips the dialog. An empty result means that there is no dialog or that nothing
    // was chosen, and both callers then stop without a message.
    std::string chosen = name;
    if (chosen.empty()) {
        ProgramFileDialog* dialog = ProgramFileDialog::installed();
        if (dialog == nullptr)
            return {};
        chosen = dialog->ChooseFile(extension, for_reading);
        if (chosen.empty())
            return {};
    }
    Module_Registry* registry = Registry();
    return registry != nullptr ? registry->DefaultPath(chosen, extension) : chosen;
}

void Ctl_VST_Plugin::SaveProgramFallback(bool is_program, const std::string& name) {
    if (!wrapper_.IsLoaded())
        return;
    const std::string path = ProgramFilePath(is_program, name, false);
    if (path.empty())
        return;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        vl::post_message(kCouldNotOpenFileMessage);
        return;
    }
    const int current = GetCurrentProgram();
    const int programs = NumPrograms();
    const int params = wrapper_.NumParams();
    std::vector<uint8_t> out;
    if (!is_program) {
        put_fx_header(out, "FxBk", FxId(), FxVersion(), programs);
        out.resize(kBankHeaderBytes, 0);
    }
    // A single program is a range of one: with program 3 current it runs from 3 to 3, and for a
    // bank of 16 from 0 to 15.
    const int first = is_program ? current : 0;
    const int last = is_program ? current : programs - 1;
    for (int p = first; p <= last; ++p) {
        wrapper_.SetProgram(p);
        // With 10 parameters each record takes 56 + 40 = 96 bytes, so a bank of 16 programs comes
        // to 156 + 16 * 96 = 1692 bytes.
        put_fx_header(out, "FxCk", FxId(), FxVersion(), params);
        char program_name[kProgramNameBytes] = {};
        const std::string text = wrapper_.GetProgramName();
        // At most 27 characters are copied into the zeroed field, so a zero always ends the name.
        std::memcpy(program_name, text.data(), std::min(text.size(), kProgramNameBytes - 1));
        out.insert(out.end(), program_name, program_name + kProgramNameBytes);
        for (int i = 0; i < params; ++i) {
            uint32_t bits = 0;
            const float value = wrapper_.GetParameter(i);
            // The float's bits are moved as a whole word, so that put_be32 gives them the same
            // byte order as the header.
            std::memcpy(&bits, &value, sizeof bits);
            put_be32(out, bits);
        }
    }
    wrapper_.SetProgram(current);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file)
        vl::post_message(kCouldNotOpenFileMessage);
}

void Ctl_VST_Plugin::LoadProgramFallback(bool is_program, const std::string& name) {
    if (!wrapper_.IsLoaded())
        return;
    const std::string path = ProgramFilePath(is_program, name, true);
    if (path.empty())
        return;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        vl::post_message(kCouldNotOpenFileMessage);
        return;
    }
    std::vector<uint8_t> bytes;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (bytes.size() > kMaxFxFileBytes) {
        vl::post_message(kFileNotCompatibleMessage);
        return;
    }
    size_t at = 0;
    const uint32_t id = static_cast<uint32_t>(FxId());
    if (!is_program) {
        // The size is tested first, so that the id is never read past the end of a short file.
        // Another plug-in's id means that the values have no meaning here.
        if (bytes.size() < kBankHeaderBytes || get_be32(&bytes[kFxIdOffset]) != id) {
            vl::post_message(kFileNotCompatibleMessage);
            return;
        }
        at = kBankHeaderBytes;
    }
    const int current = GetCurrentProgram();
    const int first = is_program ? current : 0;
    const int last = is_program ? current : NumPrograms() - 1;
    const int params = wrapper_.NumParams();
    for (int p = first; p <= last; ++p) {
        wrapper_.SetProgram(p);
        // The subtraction can't wrap: at moves only past bytes already known to be there, so it
        // never exceeds the file's size.
        if (bytes.size() - at < kProgramHeaderBytes || get_be32(&bytes[at + kFxIdOffset]) != id) {
            vl::post_message(kFileNotCompatibleMessage);
            return;  // this program stays selected
        }
        const uint32_t count = get_be32(&bytes[at + kFxCountOffset]);
        const char* name_field = reinterpret_cast<const char*>(&bytes[at + kFxHeaderBytes]);
        // The name may fill all 28 bytes without a closing zero, so the search for one stops at
        // the field's end.
        wrapper_.SetProgramName(std::string(name_field, strnlen(name_field, kProgramNameBytes)));
        at += kProgramHeaderBytes;
        // A record shorter than it claims ends the load with what it holds.
        const size_t available = (bytes.size() - at) / 4;
        // The count comes from the file and is held to what is there: a claim of 10 values with 26
        // bytes left gives 6, and the load ends after them.
        const size_t values = std::min<size_t>(count, available);
        for (size_t i = 0; i < values; ++i) {
            const uint32_t bits = get_be32(&bytes[at + 4 * i]);
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            // Values beyond the plug-in's own parameters are passed over, while at still moves
            // past them to the next record.
            if (static_cast<int>(i) < params)
                wrapper_.SetParameter(static_cast<int32_t>(i), value);
        }
        at += 4 * values;
        if (values < count)
            break;
    }
    wrapper_.SetProgram(current);
}

// ---- the project record -----------------------------------------------------------------------

void Ctl_VST_Plugin::Serialize(vl::Archive& ar) {
    if (ar.is_storing()) {
        CUG_with_patches::Serialize(ar);
        StorePluginPart(ar);
        return;
    }
    const int32_t version = ar.file_version();
    CUG_with_patches::Serialize(ar);
    if (version < kLegacyBlockBefore) {
        // Older records hold a counted list of words, 16 bytes and, in some versions, two more
        // words. None of it is kept, but it has to be read to reach the plug-in's part.
        const int32_t n = ar.read_i32();
        if (n < 0)
            throw vl::ArchiveError(vl::ArchiveErrorKind::malformed, "negative count", n);
        ar.require_elements(static_cast<uint64_t>(n), 4);
        for (int32_t i = 0; i < n; ++i)
            ar.read_i32();
        uint8_t skipped[16];
        ar.read_bytes(skipped, sizeof skipped);
        if (version > kLegacyBlockExtraAfter) {
            ar.read_i32();
            ar.read_i32();
        }
    }
    LoadPluginPart(ar);
}

void Ctl_VST_Plugin::StorePluginPart(vl::Archive& ar) {
    // The order of writing here is the order of reading in LoadPluginPart, and both branches below
    // must follow it: name, id, chunk flag, counts, current program, bank chunk, programs,
    // assignments.
    ar.write_text(file_name_);
    ar.write_i32(unique_id_);
    if (!wrapper_.IsLoaded()) {
        // The state read for a library that is missing goes back into the project unchanged.
        const StoredState& s = stored_;
        const bool keep = s.present;
        const int32_t chunk_flag = keep ? s.chunk_flag : 0;
        const int32_t params = keep ? s.num_params : 0;
        // With no kept state the record is still complete: one program, no parameters and no
        // chunk.
        const int32_t programs = keep ? s.num_programs : 1;
        ar.write_i32(chunk_flag);
        ar.write_i32(params);
        ar.write_i32(programs);
        ar.write_i32(keep ? s.current_program : 0);
        if (chunk_flag != 0) {
            ar.write_i32(static_cast<int32_t>(s.chunk.size()));
            ar.write_bytes(s.chunk.data(), s.chunk.size());
        }
        for (int32_t p = 0; p < programs; ++p) {
            ar.write_text(keep && static_cast<size_t>(p) < s.names.size()
                              ? s.names[static_cast<size_t>(p)]
                              : wrapper_.ProgramName(p));
            if (chunk_flag == 0) {
                // The values lie program after program: with 10 parameters, number 3 of program 2
                // is at 2 * 10 + 3 = 23. Without kept state params is 0, so the empty array is not
                // touched.
                for (int32_t i = 0; i < params; ++i)
                    ar.write_float(s.values[static_cast<size_t>(p) * static_cast<size_t>(params) +
                                            static_cast<size_t>(i)]);
            }
        }
        const std::vector<uint32_t> none(parameters_.size(), 0);
        const std::vector<uint32_t>& words = keep ? s.assignments : none;
        ar.write_i32(static_cast<int32_t>(words.size()));
        for (uint32_t word : words)
            ar.write_u32(word);
        return;
    }
    const int32_t chunk_flag = ProgramsAreChunks() ? 1 : 0;
    const int32_t params = wrapper_.NumParams();
    // At least one program is written even if the plug-in reports none; LoadPluginPart applies the
    // same minimum when it compares.
    const int32_t programs = std::max(wrapper_.NumPrograms(), 1);
    // Read before the walk below, which changes the selection, and put back at the end.
    const int32_t current = wrapper_.GetProgram();
    ar.write_i32(chunk_flag);
    ar.write_i32(params);
    ar.write_i32(programs);
    ar.write_i32(current);
    if (chunk_flag != 0) {
        void* data = nullptr;
        const int32_t size = GetChunk(&data, false);
        ar.write_i32(data != nullptr ? size : 0);
        if (data != nullptr && size > 0)
            ar.write_bytes(data, static_cast<size_t>(size));
    }
    for (int32_t p = 0; p < programs; ++p) {
        // GetParameter answers for the selected program, so each must be selected before its
        // values are read.
        wrapper_.SetProgram(p);
        ar.write_text(wrapper_.ProgramName(p));
        if (chunk_flag == 0) {
            for (int32_t i = 0; i < params; ++i)
                ar.write_float(wrapper_.GetParameter(i));
        }
    }
    ar.write_i32(static_cast<int32_t>(parameters_.size()));
    for (const auto& parameter : parameters_) {
        uint32_t word = 0;
        if (parameter) {
            // The controller goes in the upper half and the NRPN in the lower: 7 and 300 give
            // 0x0007012C. The mask keeps a negative NRPN from overwriting the controller.
            word = (static_cast<uint32_t>(parameter->midi_controller_id()) << 16) |
                   (static_cast<uint32_t>(parameter->midi_nrpn()) & 0xFFFFu);
        }
        // Null slots are written as 0, so that a word's position remains its parameter's index.
        ar.write_u32(word);
    }
    wrapper_.SetProgram(current);
}

void Ctl_VST_Plugin::LoadPluginPart(vl::Archive& ar) {
    const int32_t version = ar.file_version();
    file_name_ = ar.read_text();
    if (version > kUniqueIdAfter) {
        unique_id_ = ar.read_i32();
    } else {
        unique_id_ = 0;
        // Older files stored the path.
        file_name_ = vl::file_name_only(file_name_);
    }
    // Loaded before the rest is read, because the state below is applied to the plug-in as it
    // comes. A load that succeeds replaces the id just read with the plug-in's own; otherwise the
    // one from the record stays.
    FindAndLoadPlugin(file_name_);

    auto count = [&ar](const char* what) {
        const int32_t n = ar.read_i32();
        if (n < 0)
            throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                                   std::string("negative ") + what + " in a VST Plugin record", n);
        return n;
    };
    StoredState s;
    s.chunk_flag = ar.read_i32() != 0 ? 1 : 0;
    s.num_params = count("parameter count");
    s.num_programs = count("program count");
    s.current_program = ar.read_i32();
    const bool loaded = wrapper_.IsLoaded();
    // State is applied only to a plug-in of the same shape. If the record has 10 parameters and
    // the plug-in now has 12, the values are still read, to keep the place in the archive, but are
    // not set.
    const bool apply = loaded && std::max(wrapper_.NumPrograms(), 1) == s.num_programs &&
                       ProgramsAreChunks() == (s.chunk_flag != 0) &&
                       wrapper_.NumParams() == s.num_params;
    // Records up to this version hold a chunk after each program's name instead of one for the
    // bank.
    const bool per_program_chunks = s.chunk_flag != 0 && version <= kBankChunkAfter;

    auto read_chunk = [&ar, &count](std::vector<uint8_t>& bytes) {
        const int32_t size = count("chunk size");
        // Asked for before the resize, so that a damaged size fails here instead of reserving
        // memory for it.
        ar.require(static_cast<size_t>(size));
        bytes.resize(static_cast<size_t>(size));
        if (size > 0)
            ar.read_bytes(bytes.data(), bytes.size());
    };
    if (s.chunk_flag != 0 && version > kBankChunkAfter) {
        read_chunk(s.chunk);
        if (apply && !s.chunk.empty())
            wrapper_.SetChunk(s.chunk.data(), static_cast<intptr_t>(s.chunk.size()), false);
    }
    // The product is formed in 64 bits: 100000 programs of 100000 parameters make 10000000000
    // values, which would wrap in 32 and pass the check.
    if (s.chunk_flag == 0)
        ar.require_elements(
            uint64_t{static_cast<uint32_t>(s.num_programs)} * static_cast<uint32_t>(s.num_params),
            4);
    // Each program has at least its name, so it takes one byte or more.
    ar.require_elements(static_cast<uint64_t>(s.num_programs), 1);
    std::vector<uint8_t> program_chunk;
    for (int32_t p = 0; p < s.num_programs; ++p) {
        std::string name = ar.read_text();
        // A program the plug-in does not have is not renamed in its place.
        if (loaded && p < wrapper_.NumPrograms()) {
            wrapper_.SetProgram(p);
            wrapper_.SetProgramName(name);
        }
        if (per_program_chunks) {
            read_chunk(program_chunk);
            if (apply && !program_chunk.empty())
                wrapper_.SetChunk(program_chunk.data(), static_cast<intptr_t>(program_chunk.size()),
                                  false);
        }
        if (s.chunk_flag == 0) {
            for (int32_t i = 0; i < s.num_params; ++i) {
                const float value = ar.read_float();
                if (apply)
                    wrapper_.SetParameter(i, value);
                // Values and names are gathered only while the library is missing; a loaded
                // plug-in answers for itself at the next save.
                if (!loaded)
                    s.values.push_back(value);
            }
        }
        if (!loaded)
            s.names.push_back(std::move(name));
    }
    if (version > kAssignmentsAfter) {
        const int32_t n = count("assignment count");
        ar.require_elements(static_cast<uint64_t>(n), 4);
        for (int32_t i = 0; i < n; ++i)
            s.assignments.push_back(ar.read_u32());
        // In versions up to this one the words are read, to get past them, but are not given to
        // the parameters.
        if (version > kAssignmentValuesAfter) {
            // The record and the plug-in may differ in length, so only the slots that both have
            // are assigned.
            const size_t shared = std::min(s.assignments.size(), parameters_.size());
            for (size_t i = 0; i < shared; ++i) {
                if (parameter_vst* parameter = parameters_[i].get()) {
                    const uint32_t word = s.assignments[i];
                    // The cast through int16_t brings back the sign: an upper half of 0xFFFF is
                    // controller -1 again.
                    parameter->set_assignment(static_cast<int16_t>(word >> 16),
                                              static_cast<int>(word & 0xFFFFu));
                }
            }
        }
    }
    if (version < kCompatibilityFixesBefore)
        ApplyCompatibilityFixes();
    if (loaded) {
        // The loop above leaves the last program it set selected, so the recorded one is chosen
        // after all the state is in.
        wrapper_.SetProgram(s.current_program);
        stored_ = StoredState{};
    } else {
        // Chunks of single programs (old files) have no place in the current record.
        if (per_program_chunks) {
            // With the flag at 0 the next save would write parameter values, and none were
            // gathered, so the parameter count has to be 0 as well. The program names are kept.
            s.chunk_flag = 0;
            s.num_params = 0;
        }
        s.present = true;
        stored_ = std::move(s);
    }
}
