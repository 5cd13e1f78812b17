// The application frame around the project document: the plug-in's folder, the audio master and
// the operations that build, start, stop and delete the engine, the named lookup tables units
// share, the objects that want idle calls, messages waiting to be shown on the GUI thread and the
// hand-off queue through which the audio side asks for GUI refreshes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "document/engine_edit_hooks.h"
#include "engine/engine_host.h"
#include "engine/gui_update_queue.h"
#include "engine/lookup_table.h"
#include "engine/refreshable.h"
#include "plugin/command_mgr.h"
#include "plugin/file_watcher.h"
#include "engine/vl_audio_master.h"

class CDocOb;
class CVelostrumDocBase;
class EngineBuilder;
class EngineThread;
class EngineGraph;
class ShellContainer;
class UserMessageCourier;

// Shown when the engine thread does not end after a stop request; the engine stays in place.
inline constexpr char kEngineNotRespondingMessage[] =
    "The Sound Engine is not responding, please save any work and Exit";

class CVelostrumAppBase : public Refreshable, public VlEngineHost, public EngineEditHooks {
public:
    // Debug options start with bit 2 (value 4) set.
    static constexpr uint32_t kInitialDebugFlags = 4;

    explicit CVelostrumAppBase(EngineBuilder& builder);
    // Deletes the engine when one is left, then the tables.
    ~CVelostrumAppBase() override;
    CVelostrumAppBase(const CVelostrumAppBase&) = delete;
    CVelostrumAppBase& operator=(const CVelostrumAppBase&) = delete;

    // --- virtual operations, in slot order ---
    // GUI thread, from the hand-off queue: shows the queued messages, then deletes an engine
    // that stopped on its own.
    virtual void ShowQueuedMessages();
    virtual void AfterEngineDestroyed() {}
    // GUI thread: the idle step (hand-off queue, then the refresh list).
    virtual void Idle();
    // The engine's sample rate, read when the engine is built.
    virtual void SetSampleRate(float rate_hz) { sample_rate_hz_ = rate_hz; }
    // The application folder of the plug-in at that path (case kept); true when it has one.
    virtual bool InitInstance(const std::string& plugin_path);
    // The document the engine operations restart from; none in the base.
    virtual CVelostrumDocBase* GetDocument() const { return nullptr; }
    // Audio thread, at the start of a block with host parameters pending.
    virtual void ApplyParameterChanges() {}

    // Refreshable: the application queues itself when units post messages.
    void Refresh() override { ShowQueuedMessages(); }

    // --- VlEngineHost ---
    void apply_host_parameters() override { ApplyParameterChanges(); }
    void show_user_message(std::string_view text) override;
    void user_message_posted() override;
    // A project's file names through the module registry's path rule.
    std::string resolve_file_path(std::string_view file_name, std::string_view extension) override;
    std::string data_folder() override;
    // --- Engine ---
    // Builds the engine from the engine root: false when there is no root, an engine exists or
    // the build failed (a feedback path is shown once, its wires highlighted; nothing remains).
    bool CreateAudioMaster(int host_block_size);
    // Deletes the units and the audio master; nothing without one.
    void DestroyEngine();
    bool IsEngineRunning() const override;
    // What a stop request raised by a unit ends in the engines this application builds.
    virtual VlAudioMaster::StopScope UnitStopScope() const {
        return VlAudioMaster::StopScope::engine;
    }
    // Before a structural change of the document (EngineEditHooks): StopEngine.
    void StopEngineForChange() override;
    // After one (EngineEditHooks): the engine built again from the document's root and started
    // on the engine thread (nothing without a document).
    void RestartEngine() override;

    // ---- The engine thread (an engine that no host drives) --------------------------------
    // GUI thread. Stops a running engine, builds one from the root and starts its thread;
    // answers whether it runs.
    virtual bool StartEngine(ShellContainer* root);
    // GUI thread. Nothing unless an engine runs. Asks it to stop and waits for the engine
    // thread's end, at most kStopLooks x the stop interval: then deletes the engine; after the
    // time-out shows kEngineNotRespondingMessage and leaves the engine in place. An engine
    // without a thread (host-driven) is stopped and deleted at once.
    virtual void StopEngine();
    void ToggleEngine();
    // The samples per block of the engine thread (the host block size it simulates) and
    // whether it keeps to real time.
    void SetEngineThreadBlock(int frames, bool real_time);
    // How long a stop waits: looks x interval (100 x 100 ms by default).
    void SetStopWait(int looks, std::chrono::milliseconds interval);
    EngineThread* Thread() const { return engine_thread_.get(); }
    VlAudioMaster* AudioMaster() const { return audio_master_.get(); }
    EngineGraph* Graph() const { return graph_.get(); }
    void SetEngineRoot(ShellContainer* root) { engine_root_ = root; }
    ShellContainer* EngineRoot() const { return engine_root_; }
    float SampleRate() const { return sample_rate_hz_; }
    EngineBuilder& Builder() const { return builder_; }

    // --- GUI side ---
    // Queues a text to show on the GUI thread (any thread but the audio thread's steady state).
    void QueueMessage(std::string text);
    size_t QueuedMessageCount() const;
    // Enters an object in the refresh list: on the main thread it runs the object's idle step
    // first and keeps it only when that answers true. Any thread.
    void RequestRefresh(CDocOb* object);
    void CancelRefresh(CDocOb* object);
    size_t RefreshListSize() const;
    GuiUpdateQueue& HandOffQueue() { return hand_off_; }

    const std::string& AppFolder() const { return app_folder_; }
    std::thread::id MainThread() const { return main_thread_; }
    void SetMainThread(std::thread::id id) { main_thread_ = id; }
    int GetGridSize() const { return snap_to_grid_ ? 8 : 1; }
    void SetSnapToGrid(bool on) { snap_to_grid_ = on; }
    void SetDebugFlags(uint32_t mask, bool on);
    bool HasDebugFlags(uint32_t mask) const { return (debug_flags_ & mask) != 0; }
    LookupTableRegistry& LookupTables() { return tables_; }
    CommandMgr& UndoManager() { return undo_; }
    // Never started in the plug-in: nothing adds a folder. Its reports reach the document's
    // OnFileUpdate at the next idle step, on the GUI thread.
    FileWatcher& Watcher() { return file_watcher_; }

protected:
    // Messages raised while the engine is built: logged at once, and queued for the editor.
    void ReportMessage(const std::string& text);

private:
    // Asks the engine thread to stop and waits for it; nothing without one.
    void EndEngineThread();
    // The engine thread ended, the units closed, the engine deleted.
    void CloseAndDestroyEngine();

    GuiUpdateQueue hand_off_;
    std::thread::id main_thread_;
    bool snap_to_grid_ = true;

    // Entered from hosted plug-ins' callbacks on any thread; walked on the GUI thread.
    mutable std::mutex refresh_mutex_;
    std::vector<CDocOb*> refresh_list_;
    // Appended from the audio master's message hand-off; emptied on the GUI thread.
    mutable std::mutex message_mutex_;
    std::vector<std::string> messages_;

    EngineBuilder& builder_;
    std::unique_ptr<VlAudioMaster> audio_master_;
    // Lives inside the audio master's life: made right after it, gone before it.
    std::unique_ptr<UserMessageCourier> courier_;
    std::unique_ptr<EngineGraph> graph_;
    ShellContainer* engine_root_ = nullptr;
    float sample_rate_hz_ = 44100.0f;
    std::unique_ptr<EngineThread> engine_thread_;
    int thread_block_frames_ = 0;  // 0: the audio master's default host block
    bool thread_real_time_ = true;
    int stop_looks_ = 100;
    std::chrono::milliseconds stop_interval_{100};

    CommandMgr undo_{*this};
    // Set by the watcher's thread, taken by the idle step; declared before the watcher, which
    // must stop before the flag goes.
    std::atomic<bool> watched_files_changed_{false};
    FileWatcher file_watcher_{
        [this](int) { watched_files_changed_.store(true, std::memory_order_release); }};
    std::string app_folder_;
    LookupTableRegistry tables_;
    uint32_t debug_flags_ = kInitialDebugFlags;
};
