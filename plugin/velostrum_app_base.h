// The application frame around the project document: the plug-in's folder, the audio master and
// the operations that build, start, stop and delete the engine, the named lookup tables units
// share, the objects that want idle calls, messages waiting to be shown on the GUI thread and the
// hand-off queue through which the audio side asks for GUI refreshes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/engine_host.h"
#include "engine/gui_update_queue.h"
#include "engine/lookup_table.h"
#include "engine/refreshable.h"
#include "engine/vl_audio_master.h"

class CDocOb;
class EngineBuilder;
class EngineGraph;
class ShellContainer;
class UserMessageCourier;

class CVelostrumAppBase : public Refreshable, public VlEngineHost {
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
    // --- Engine ---
    // Builds the engine from the engine root: false when there is no root, an engine exists or
    // the build failed (a feedback path is shown once, its wires highlighted; nothing remains).
    bool CreateAudioMaster(int host_block_size);
    // Deletes the units and the audio master; nothing without one.
    void DestroyEngine();
    bool IsEngineRunning() const;
    // What a stop request raised by a unit ends in the engines this application builds.
    virtual VlAudioMaster::StopScope UnitStopScope() const {
        return VlAudioMaster::StopScope::engine;
    }
    // Before a structural change of the document: stops a running engine and deletes it.
    virtual void StopEngineForChange();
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

protected:
    // Messages raised while the engine is built: logged at once, and queued for the editor.
    void ReportMessage(const std::string& text);

private:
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

    std::string app_folder_;
    LookupTableRegistry tables_;
    uint32_t debug_flags_ = kInitialDebugFlags;
};
