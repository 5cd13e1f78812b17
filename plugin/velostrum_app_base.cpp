#include "plugin/velostrum_app_base.h"

#include <algorithm>
#include <exception>

#include "document/cug.h"
#include "document/doc_ob.h"
#include "engine/vl_audio_master.h"
#include "engine/vl_exception.h"
#include "modules/control/logic/command_runner.h"
#include "platform/message_sink.h"
#include "plugin/engine_builder.h"
#include "plugin/plugin_location.h"
#include "plugin/registry_file_access.h"

CVelostrumAppBase::CVelostrumAppBase(EngineBuilder& builder)
    : main_thread_(std::this_thread::get_id()), builder_(builder) {}

CVelostrumAppBase::~CVelostrumAppBase() {
    if (graph_ != nullptr)
        graph_->Close();
    DestroyEngine();
}

namespace {

// The queue through which engine units ask for their modules' refresh is one per process (the
// modules reach it through a process-wide pointer): every instance's idle step drains it, on the
// GUI thread. No instance takes it with it, so none leaves the others a dangling queue; it goes
// with the library, after the host closed every instance.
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

void CVelostrumAppBase::ShowQueuedMessages() {
    std::vector<std::string> shown;
    {
        std::lock_guard<std::mutex> lock(message_mutex_);
        shown.swap(messages_);
    }
    for (const std::string& text : shown)
        vl::post_message(text);
    if (audio_master_ != nullptr && !audio_master_->IsRunning() &&
        audio_master_->State() == VlAudioMaster::EngineState::stopped) {
        if (graph_ != nullptr)
            graph_->Close();
        DestroyEngine();
    }
}

void CVelostrumAppBase::Idle() {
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

void CVelostrumAppBase::ReportMessage(const std::string& text) {
    // Never a blocking box inside a host call: the sink logs it and keeps it for the editor.
    vl::post_message(text);
}

bool CVelostrumAppBase::CreateAudioMaster(int host_block_size) {
    if (engine_root_ == nullptr || audio_master_ != nullptr)
        return false;
    audio_master_ = std::make_unique<VlAudioMaster>(this);
    audio_master_->SetLookupTables(&tables_);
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
    hand_off_.Clear();
    graph_.reset();
    audio_master_.reset();
    ShowQueuedMessages();
    AfterEngineDestroyed();
}

bool CVelostrumAppBase::IsEngineRunning() const {
    return audio_master_ != nullptr && audio_master_->IsRunning();
}

void CVelostrumAppBase::StopEngineForChange() {
    if (audio_master_ == nullptr)
        return;
    audio_master_->SetRunning(false);
    if (graph_ != nullptr)
        graph_->Close();
    DestroyEngine();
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
