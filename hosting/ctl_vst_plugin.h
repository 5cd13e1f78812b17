// Ctl_VST_Plugin: the document object of the "VST Plugin" module, a module of a patch that hosts
// another VST 2 plug-in. It owns the plug-in's wrapper and answers the plug-in's requests to its
// host; it owns one parameter per usable parameter of the plug-in plus "Program Name" and
// "Program"; it shapes its audio plugs from the plug-in's channel counts; it passes programs,
// program names and chunks through to the plug-in, stores its state in the project and makes
// the engine unit that runs the plug-in.
//
// Libraries are found by file name only: a name taken from a project must be a bare file name,
// and it is loaded only from an entry of the registry's list of plug-in files (the plug-in
// folder). A module whose library is missing keeps its plugs, wires and stored plug-in state,
// and writes that state back when the project is saved.
//
// Archive record ("Ctl_VST_Plugin", schema 1, base "CUG_with_patches"): the module record, then
// (files before version 50: a legacy block, dropped) the file name, (after 54) the unique id,
// the chunk flag, parameter count, program count and current program, (after 38, with chunks)
// the bank chunk, per program its name and (without chunks) its parameter values, (before 39,
// with chunks) its own chunk, then (after 41) the controller assignment of every parameter.
//
// The panel side (the plug-in's editor window, the generic parameter page, the program list on
// the module face, menus) belongs to the panel GUI and is not part of this class.
//
// GUI thread, except the VST_HostApp answers a plug-in gives from its processing (audio thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "document/cug_with_patches.h"
#include "hosting/parameter_vst.h"
#include "hosting/vst_host_app.h"
#include "hosting/vst_wrapper.h"

class Module_Registry;
class ug_vst_plugin;

class Ctl_VST_Plugin : public CUG_with_patches, public vl::VST_HostApp {
public:
    using ParameterArray = std::vector<std::unique_ptr<parameter_vst>>;

    // The block size the module reports to a plug-in that asks before it was told one.
    static constexpr int kReportedBlockSize = 96;
    // "Panel Edit...": the plug-in's editor, or its parameter page, in the panel view.
    static constexpr int kPanelEditCommand = 34922;
    // Version thresholds of the record.
    static constexpr int32_t kLegacyBlockBefore = 50;
    static constexpr int32_t kLegacyBlockExtraAfter = 45;
    static constexpr int32_t kUniqueIdAfter = 54;
    static constexpr int32_t kBankChunkAfter = 38;
    static constexpr int32_t kAssignmentsAfter = 41;
    static constexpr int32_t kCompatibilityFixesBefore = 43;
    static constexpr int32_t kAssignmentValuesAfter = 63;

    explicit Ctl_VST_Plugin(Module_Info* type = nullptr);
    // Cancels idle calls, unloads the plug-in, then deletes the parameters.
    ~Ctl_VST_Plugin() override;
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;
    void Broadcast(int32_t) override {}
    // With a plug-in: audio plugs from its channel counts, "MIDI Out" hidden unless it sends MIDI.
    void AfterLoad() override;
    // "Panel Edit..." opens the panel view; the rest as every module with programs.
    void OnCommand(int hint, int command_id) override;
    bool OnIdle() override;
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    void ForgetUnit() override;
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override;
    // Every parameter that automation changed tells its listeners.
    void Refresh() override;

    // ---- CUG_with_patches ------------------------------------------------------------------
    // Notification 28, then every parameter, last to first, reports a change.
    void AfterProgramLoad() override;
    bool ProgramsAreChunks() const override;
    void OpenPanelView() override;
    void CopyProgramRange(int first, int last) override { CopyProgramToRange(first, last); }
    void SaveProgramFallback(bool is_program, const std::string& name) override;
    void LoadProgramFallback(bool is_program, const std::string& name) override;
    int32_t FxId() const override;
    int32_t FxVersion() const override;
    void SetProgramName(std::string_view text) override;
    // The current program's name as the plug-in gives it.
    std::string GetProgramName() override { return GetCurrentProgramName(); }
    int NumPrograms() const override;
    int32_t GetChunk(void** data, bool is_program) override;
    int32_t SetChunk(const void* data, int32_t size, bool is_program) override;

    // ---- programs --------------------------------------------------------------------------
    int GetCurrentProgram();
    std::string GetCurrentProgramName();
    // The cached name of a program; empty outside the cache.
    std::string ProgramNameAt(int index) const { return wrapper_.ProgramName(index); }
    void SelectProgram(int program);
    void CopyProgramToRange(int first, int last);

    // ---- VST_HostApp -------------------------------------------------------------------------
    void RequestIdle() override;
    void CancelIdle() override;
    void ProcessEvents(vl::VstEvents* events) override;
    vl::VstTimeInfo* GetTimeInfo(int32_t filter) override;
    int GetSampleRate() override;
    // What the plug-in was last told (effSetBlockSize): one that sizes its buffers from the
    // answer must never be run with more frames than that.
    int GetBlockSize() override {
        return wrapper_.BlockSize() > 0 ? wrapper_.BlockSize() : kReportedBlockSize;
    }
    int FileDialog(bool open, const std::string& file_type, std::string& path) override;
    void Automate(int32_t index, float value) override;
    bool CopyDllBeforeLoad() override { return CopyDllBeforeLoadOption(); }

    // The project option to load plug-in libraries from a temporary copy (process-wide).
    static void SetCopyDllBeforeLoad(bool copy);
    static bool CopyDllBeforeLoadOption();

    // ---- loading -----------------------------------------------------------------------------
    // An entry of the registry's file list ("folder\name"): loaded from the plug-in folder.
    void LoadPlugin(const std::string& entry);
    // Insertion from the menus: LoadPlugin, then the compatibility settings.
    void LoadPluginEntry(const std::string& entry) override;
    // Loads the library at a path and makes the parameters; false when it failed.
    bool LoadDll(const std::string& path);
    // A plug-in linked into the program (its entry function); label stands for the path.
    bool LoadEntry(vl::PluginEntryProc entry, const std::string& label);
    // The first entry of the file list whose file name equals the name (case ignored).
    void FindAndLoadPlugin(const std::string& file_name);
    void ApplyCompatibilityFixes();
    // True when the plug-in adds into its outputs although it says it replaces them.
    bool ProbeProcessReplacing();
    void SetAudioPlugCount(int direction, int count);
    // Reloads the library when its file changed since it was loaded.
    void CheckDllChanged();
    // Has a running unit rebuild its automation map.
    void RebuildAutomationMap();
    void DeleteParameters();

    // ---- state -------------------------------------------------------------------------------
    vl::VST_Wrapper& Wrapper() { return wrapper_; }
    const vl::VST_Wrapper& Wrapper() const { return wrapper_; }
    bool IsPluginLoaded() const { return wrapper_.IsLoaded(); }
    const ParameterArray& PluginParameters() const { return parameters_; }
    const std::string& FileName() const { return file_name_; }
    int32_t UniqueId() const { return unique_id_; }
    const std::string& DllPath() const { return dll_path_; }
    int CreatedHour() const { return created_hour_; }
    int CreatedMinute() const { return created_minute_; }
    // True while the module holds plug-in state read from a project whose library is missing.
    bool HoldsStoredState() const { return stored_.present; }

private:
    // The record's plug-in part as read, kept while no plug-in is loaded.
    struct StoredState {
        bool present = false;
        int32_t chunk_flag = 0;
        int32_t num_params = 0;
        int32_t num_programs = 1;
        int32_t current_program = 0;
        std::vector<uint8_t> chunk;
        std::vector<std::string> names;
        std::vector<float> values;  // num_params per program
        std::vector<uint32_t> assignments;
    };

    bool TakeLoadedPlugin(const std::string& path);
    void StorePluginPart(vl::Archive& ar);
    void LoadPluginPart(vl::Archive& ar);
    Module_Registry* Registry() const;
    bool OnGuiThread() const { return std::this_thread::get_id() == gui_thread_; }
    std::string ProgramFilePath(bool is_program, const std::string& name, bool for_reading);

    int created_minute_ = -1;
    int created_hour_ = -1;
    int64_t dll_time_ = 0;
    vl::VST_Wrapper wrapper_{this};
    std::string file_name_;
    int32_t unique_id_ = 0;
    std::string dll_path_;
    ParameterArray parameters_;
    std::atomic<ug_vst_plugin*> vst_unit_{nullptr};
    std::thread::id gui_thread_ = std::this_thread::get_id();
    StoredState stored_;
};
