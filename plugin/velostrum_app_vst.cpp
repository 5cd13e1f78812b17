/*
 * Connects the application frame to a host plug-in: it loads the module's project, wires the top
 * container to the host endpoints and runs the engine. When a plug-in is attached, start and stop
 * requests go through it; otherwise they go straight to StartHostEngine and StopHostEngine. Host
 * time, pending parameters and the endpoint units also pass through the plug-in pointer, and each
 * of these calls has a fallback for when it is null.
 */
#include "plugin/velostrum_app_vst.h"

#include <thread>

#include "engine/vl_audio_master.h"
#include "plugin/engine_builder.h"
#include "plugin/plugin_location.h"
#include "plugin/shell_container.h"
#include "plugin/vl_vst.h"

CVelostrumAppVST::CVelostrumAppVST(EngineBuilder& builder, ProjectLoadServices& services,
                                   std::string module_path)
    : CVelostrumAppBase(builder), services_(services), module_path_(std::move(module_path)) {}

CVelostrumAppVST::~CVelostrumAppVST() {
    // The engine is built from the document's containers, so it must go first; the base destructor
    // runs only after the document is gone.
    StopHostEngine();
    document_.reset();
}

bool CVelostrumAppVST::InitInstance() {
    if (module_path_.empty())
        module_path_ = own_module_path();
    if (!CVelostrumAppBase::InitInstance(module_path_))
        return false;
    vendor_text_ = kApplicationVendor;
    SetMainThread(std::this_thread::get_id());
    if (module_path_.empty())
        return false;
    const bool loaded = LoadDocument(module_path_);
    // A failed load still leaves a document behind, and that one is locked against editing too.
    if (document_ != nullptr)
        document_->SetEditable(false);
    return loaded;
}

bool CVelostrumAppVST::LoadDocument(const std::string& module_path) {
    // Releasing first means the old document is destroyed before the new one is constructed.
    document_.reset();
    document_ = std::make_unique<CVelostrumDocVST>(services_, this);
    return document_->LoadPluginProject(module_path);
}

bool CVelostrumAppVST::ConnectHostPlugs() {
    if (document_ == nullptr)
        return false;
    ShellContainer* root = document_->RootContainer();
    ShellContainer* top = document_->FindTopContainer();
    if (root == nullptr || top == nullptr)
        return false;
    ShellModule* output = root->AddModule("VST Output");
    ShellModule* input = root->AddModule("VST Input");
    if (output == nullptr || input == nullptr)
        return false;
    // Audio plugs take host channels in plug order: the first audio input gets plug 1 of the input
    // module, the next one plug 2. MIDI plugs of one direction all share the same partner plug.
    const int count = top->PlugCount();
    for (int i = 0; i < count; ++i) {
        const ShellPlug plug = top->Plug(i);
        // Spares and the container's own settings ("Polyphony" and the like) face no host.
        if (plug.spare_auto_duplicate || (plug.direction != DR_IN && plug.direction != DR_OUT))
            continue;
        const bool is_input = plug.direction == DR_IN;
        ShellModule& partner = is_input ? *input : *output;
        int partner_plug = -1;
        if (plug.data_type == DT_AUDIO) {
            // The endpoint's spare "Audio" plug; wiring it makes the module add the next spare.
            partner_plug = partner.PlugCount() - 1;
        } else if (plug.data_type == DT_MIDI) {
            partner_plug = partner.FindPlug(is_input ? "MIDI Out" : "MIDI In");
        }
        // Plugs that are neither audio nor MIDI keep -1 and stay unwired.
        if (partner_plug < 0)
            continue;
        if (is_input)
            root->Connect(partner, partner_plug, *top, i);
        else
            root->Connect(*top, i, partner, partner_plug);
    }
    return true;
}

bool CVelostrumAppVST::StartHostEngine(ShellContainer* root) {
    // CreateAudioMaster refuses while an engine exists, so a restart has to remove the old one
    // first.
    if (AudioMaster() != nullptr)
        StopHostEngine();
    SetEngineRoot(root);
    if (!CreateAudioMaster(host_block_frames()))
        return false;
    // A successful build guarantees a graph. It is started before the audio master is set running.
    Graph()->Start(*AudioMaster());
    AudioMaster()->SetRunning(true);
    return true;
}

void CVelostrumAppVST::StopHostEngine() {
    if (AudioMaster() == nullptr)
        return;
    // DestroyEngine frees the graph without closing it, so the close has to come first.
    if (Graph() != nullptr)
        Graph()->Close();
    DestroyEngine();
}

void CVelostrumAppVST::StopEngineForChange() {
    if (plugin_ != nullptr)
        plugin_->StopEngine();
    else
        StopHostEngine();
}

void CVelostrumAppVST::RestartEngine() {
    if (document_ != nullptr)
        StartEngine(document_->RootContainer());
}

bool CVelostrumAppVST::StartEngine(ShellContainer* root) {
    if (plugin_ == nullptr)
        return StartHostEngine(root);
    // Resume builds from the document's root and lets the host's blocks run it.
    plugin_->resume();
    // The result is read from the engine's state, so true means that an audio master exists and is
    // running.
    return IsEngineRunning();
}

void CVelostrumAppVST::ApplyParameterChanges() {
    if (plugin_ != nullptr)
        plugin_->FlushParameters();
}

bool CVelostrumAppVST::get_host_time_info(int32_t flags, VlTimeInfo& info) {
    const vl::VstTimeInfo* host = plugin_ != nullptr ? plugin_->getTimeInfo(flags) : nullptr;
    // Without a plug-in or a host answer, the caller's structure is left untouched.
    if (host == nullptr)
        return false;
    info.samplePos = host->samplePos;
    info.sampleRate = host->sampleRate;
    info.nanoSeconds = host->nanoSeconds;
    info.ppqPos = host->ppqPos;
    info.tempo = host->tempo;
    info.barStartPos = host->barStartPos;
    info.cycleStartPos = host->cycleStartPos;
    info.cycleEndPos = host->cycleEndPos;
    info.timeSigNumerator = host->timeSigNumerator;
    info.timeSigDenominator = host->timeSigDenominator;
    info.smpteOffset = host->smpteOffset;
    info.smpteFrameRate = host->smpteFrameRate;
    info.samplesToNextClock = host->samplesToNextClock;
    // All fields are copied whatever the host filled in; in the VST interface these bits tell
    // which of them are valid.
    info.flags = host->flags;
    return true;
}

void CVelostrumAppVST::set_host_input_unit(ug_vst_in* unit) {
    if (plugin_ != nullptr)
        plugin_->SetHostInputUnit(unit);
}

void CVelostrumAppVST::set_host_output_unit(ug_vst_out* unit) {
    if (plugin_ != nullptr)
        plugin_->SetHostOutputUnit(unit);
}

bool CVelostrumAppVST::host_replaces_outputs() const {
    // With no plug-in the answer is true, so the output unit copies.
    return plugin_ == nullptr || plugin_->IsReplacing();
}

int CVelostrumAppVST::host_block_frames() const {
    return plugin_ != nullptr ? plugin_->getBlockSize() : 0;
}
