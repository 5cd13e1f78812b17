#include "plugin/velostrum_app_base.h"

#include <algorithm>
#include <exception>

#include "document/cug.h"
#include "document/doc_ob.h"
#include "document/module_registry.h"
#include "engine/engine_thread.h"
#include "engine/vl_audio_master.h"
#include "engine/vl_exception.h"
#include "modules/control/logic/command_runner.h"
#include "platform/message_sink.h"
#include "plugin/engine_builder.h"
#include "plugin/plugin_location.h"
#include "plugin/registry_file_access.h"
#include "plugin/velostrum_doc_base.h"
#include "plugin/user_message_courier.h"

CVelostrumAppBase::CVelostrumAppBase(EngineBuilder& builder)
    : main_thread_(std::this_thread::get_id()), builder_(builder) {}

CVelostrumAppBase::~CVelostrumAppBase() {
    CloseAndDestroyEngine();
}

namespace {

// The queue through which engine units ask for their modules' refresh is one per process (the
// modules reach it through a process-wide pointer): every instance's idle step drains it, on the
// GUI thread. It lives as long as the library, so no instance leaves the others a dangling queue,
// and it goes when a host unloads the library.
GuiUpdateQueue& module_refresh_queue() {
    static GuiUpdateQueue queue;
    return queue;
}

}  // namespace

bool CVelostrumAppBase::InitInstance(const std::string& plugin_path) {
    // The folder keeps its case: on a case-sensitive file system every path made from it
    // must name the files as they are.
    app_folder_ = plugin_folder(plugin_path);
    // "OS Command" modules start their commands beside the plug-in, never in whatever folder
    // the host happens to be in.
    command_runner::set_working_folder(app_folder_);
    install_registry_wave_file_locator();
    CUG::SetRefreshQueue(&module_refresh_queue());
    return true;
}

std::string CVelostrumAppBase::resolve_file_path(std::string_view file_name,
                                                 std::string_view extension) {
    return registry_file_path(file_name, extension);
}

std::string CVelostrumAppBase::data_folder() {
    const Module_Registry* registry = Module_Registry::Instance();
    return registry != nullptr ? registry->DataFolder() : std::string();
}

void CVelostrumAppBase::ShowQueuedMessages() {
    std::vector<std::string> shown;
    {
        std::lock_guard<std::mutex> lock(message_mutex_);
        shown.swap(messages_);
    }
    for (const std::string& text : shown)
        vl::post_message(text);
    if (audio_master_ != nullptr && !audio_master_->IsRunning() &&
        audio_master_->State() == VlAudioMaster::EngineState::stopped)
        CloseAndDestroyEngine();
}

void CVelostrumAppBase::Idle() {
    if (watched_files_changed_.exchange(false, std::memory_order_acq_rel)) {
        if (CVelostrumDocBase* document = GetDocument())
            document->OnFileUpdate();
    }
    hand_off_.Drain();
    module_refresh_queue().Drain();
    if (audio_master_ != nullptr)
        audio_master_->Idle();
    std::vector<CDocOb*> walk;
    {
        std::lock_guard<std::mutex> lock(refresh_mutex_);
        walk = refresh_list_;
    }
    for (CDocOb* object : walk) {
        {
            // An earlier object's idle step may have cancelled this one.
            std::lock_guard<std::mutex> lock(refresh_mutex_);
            if (std::find(refresh_list_.begin(), refresh_list_.end(), object) ==
                refresh_list_.end())
                continue;
        }
        if (!object->OnIdle())
            CancelRefresh(object);
    }
}

void CVelostrumAppBase::show_user_message(std::string_view text) {
    vl::post_message(text);
}

void CVelostrumAppBase::user_message_posted() {
    if (courier_ != nullptr)
        courier_->Wake();
}

void CVelostrumAppBase::ReportMessage(const std::string& text) {
    // Never a blocking box inside a host call: the sink logs it and keeps it for the editor.
    vl::post_message(text);
}

bool CVelostrumAppBase::CreateAudioMaster(int host_block_size) {
    if (engine_root_ == nullptr || audio_master_ != nullptr)
        return false;
    audio_master_ = std::make_unique<VlAudioMaster>(this);
    audio_master_->SetLookupTables(&tables_);
    audio_master_->SetStopScope(UnitStopScope());
    // Messages of the build and of the running units reach the user without idle calls.
    courier_ = std::make_unique<UserMessageCourier>(
        [master = audio_master_.get()] { master->DeliverUserMessages(); });
    audio_master_->SetHostBlockSize(host_block_size);
    audio_master_->SetSampleRate(sample_rate_hz_);
    try {
        graph_ = builder_.Build(*engine_root_, *audio_master_);
        if (graph_ != nullptr)
            return true;
        // The builder has shown why (a second message would only repeat it).
    } catch (const VlException& error) {
        if (error.code() == VlException::kFeedbackPath) {
            builder_.HighlightFeedback(error);
            ReportMessage(kFeedbackPathMessage);
        }
    } catch (const std::exception& error) {
        ReportMessage(std::string("The sound engine could not be built: ") + error.what());
    }
    DestroyEngine();
    return false;
}

void CVelostrumAppBase::DestroyEngine() {
    if (audio_master_ == nullptr)
        return;
    // The units go only once no thread of ours can run them.
    EndEngineThread();
    hand_off_.Clear();
    graph_.reset();
    // After the units, whose closing may still post; its last delivery shows what they did.
    courier_.reset();
    audio_master_.reset();
    ShowQueuedMessages();
    AfterEngineDestroyed();
}

bool CVelostrumAppBase::IsEngineRunning() const {
    return audio_master_ != nullptr && audio_master_->IsRunning();
}

void CVelostrumAppBase::EndEngineThread() {
    if (engine_thread_ == nullptr)
        return;
    if (audio_master_ != nullptr)
        audio_master_->RequestStop();
    engine_thread_->Join();
    engine_thread_.reset();
}

void CVelostrumAppBase::CloseAndDestroyEngine() {
    EndEngineThread();
    if (graph_ != nullptr)
        graph_->Close();
    DestroyEngine();
}

void CVelostrumAppBase::StopEngineForChange() {
    StopEngine();
}

void CVelostrumAppBase::StopEngine() {
    if (audio_master_ == nullptr)
        return;
    if (engine_thread_ == nullptr) {
        // No thread of ours runs it: nothing to wait for.
        audio_master_->SetRunning(false);
        CloseAndDestroyEngine();
        return;
    }
    audio_master_->RequestStop();
    // Waits on the thread's end rather than sleeping in fixed steps, so an edit costs no more
    // than the block in progress; the time-out is the looks times the interval.
    if (!engine_thread_->WaitForEnd(stop_interval_ * stop_looks_)) {
        ReportMessage(kEngineNotRespondingMessage);
        return;
    }
    CloseAndDestroyEngine();
}

bool CVelostrumAppBase::StartEngine(ShellContainer* root) {
    StopEngine();
    if (audio_master_ != nullptr || root == nullptr)
        return false;
    engine_root_ = root;
    const int frames =
        thread_block_frames_ > 0 ? thread_block_frames_ : VlAudioMaster::kDefaultHostBlockSize;
    if (!CreateAudioMaster(frames))
        return false;
    graph_->Start(*audio_master_);
    engine_thread_ =
        std::make_unique<EngineThread>(*audio_master_, frames, sample_rate_hz_, thread_real_time_);
    return engine_thread_->Start();
}

void CVelostrumAppBase::RestartEngine() {
    CVelostrumDocBase* document = GetDocument();
    if (document != nullptr && document->RootContainer() != nullptr)
        StartEngine(document->RootContainer());
}

void CVelostrumAppBase::ToggleEngine() {
    if (IsEngineRunning()) {
        StopEngine();
    } else {
        RestartEngine();
    }
}

void CVelostrumAppBase::SetEngineThreadBlock(int frames, bool real_time) {
    thread_block_frames_ = frames;
    thread_real_time_ = real_time;
}

void CVelostrumAppBase::SetStopWait(int looks, std::chrono::milliseconds interval) {
    stop_looks_ = std::max(looks, 1);
    stop_interval_ = interval;
}

void CVelostrumAppBase::QueueMessage(std::string text) {
    {
        std::lock_guard<std::mutex> lock(message_mutex_);
        messages_.push_back(std::move(text));
    }
    hand_off_.Push(this);
}

size_t CVelostrumAppBase::QueuedMessageCount() const {
    std::lock_guard<std::mutex> lock(message_mutex_);
    return messages_.size();
}

void CVelostrumAppBase::RequestRefresh(CDocOb* object) {
    if (object == nullptr)
        return;
    if (std::this_thread::get_id() == main_thread_ && !object->OnIdle())
        return;
    std::lock_guard<std::mutex> lock(refresh_mutex_);
    if (std::find(refresh_list_.begin(), refresh_list_.end(), object) == refresh_list_.end())
        refresh_list_.push_back(object);
}

void CVelostrumAppBase::CancelRefresh(CDocOb* object) {
    std::lock_guard<std::mutex> lock(refresh_mutex_);
    refresh_list_.erase(std::remove(refresh_list_.begin(), refresh_list_.end(), object),
                        refresh_list_.end());
}

size_t CVelostrumAppBase::RefreshListSize() const {
    std::lock_guard<std::mutex> lock(refresh_mutex_);
    return refresh_list_.size();
}

void CVelostrumAppBase::SetDebugFlags(uint32_t mask, bool on) {
    debug_flags_ = on ? (debug_flags_ | mask) : (debug_flags_ & ~mask);
}
