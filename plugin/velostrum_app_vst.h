// The application object of the plug-in: loads the project from the plug-in's own library,
// wires the top container to the host endpoint modules, runs the engine from the host's process
// calls (no engine thread) and lets the plug-in hand host parameter values to the engine.
#pragma once

#include <memory>
#include <string>

#include "plugin/host_endpoint_owner.h"
#include "plugin/velostrum_app_base.h"
#include "plugin/velostrum_doc_base.h"

class ProjectLoadServices;
class VlVst;

inline constexpr char kApplicationVendor[] = "Orbelion";

class CVelostrumAppVST : public CVelostrumAppBase, public HostEndpointOwner {
public:
    // module_path: the plug-in library; empty for the library that holds this code.
    CVelostrumAppVST(EngineBuilder& builder, ProjectLoadServices& services,
                     std::string module_path = {});
    // Deletes the document.
    ~CVelostrumAppVST() override;

    void SetPlugin(VlVst* plugin) { plugin_ = plugin; }
    VlVst* Plugin() const { return plugin_; }

    // Start-up on the host thread that loads the plug-in: the base's start-up with the library's
    // path, the vendor text, the main thread, the project loaded into a new document (whose
    // panel is then not editable). Answers whether the project was loaded.
    using CVelostrumAppBase::InitInstance;
    bool InitInstance();
    bool LoadDocument(const std::string& module_path);
    void DeleteDocument() { document_.reset(); }
    CVelostrumDocVST* GetDocument() const override { return document_.get(); }

    // Adds a "VST Output" and a "VST Input" module to the root and wires every audio and MIDI
    // plug of the top container to them. Answers false when a module could not be made.
    bool ConnectHostPlugs();
    // Host resume / suspend thread, with no block in progress.
    bool StartHostEngine(ShellContainer* root);
    void StopHostEngine();
    // Editing with the host driving the engine: the plug-in stops it the way suspend does, and
    // starts it again the way resume does, between the host's blocks; no engine thread.
    void StopEngineForChange() override;
    void RestartEngine() override;
    // The same for the engine operations of the threaded variant: the plug-in never runs an
    // engine thread beside the host's process calls.
    void StopEngine() override { StopEngineForChange(); }
    bool StartEngine(ShellContainer* root) override;

    // A module that gives up (a song at its end, a file it cannot write) goes quiet on its own:
    // the host keeps the rest of the patch sounding.
    VlAudioMaster::StopScope UnitStopScope() const override {
        return VlAudioMaster::StopScope::raising_unit;
    }
    void ApplyParameterChanges() override;
    bool get_host_time_info(int32_t flags, VlTimeInfo& info) override;

    // HostEndpointOwner
    void set_host_input_unit(ug_vst_in* unit) override;
    void set_host_output_unit(ug_vst_out* unit) override;
    bool host_replaces_outputs() const override;
    int host_block_frames() const override;

    const std::string& VendorText() const { return vendor_text_; }
    const std::string& ModulePath() const { return module_path_; }

private:
    VlVst* plugin_ = nullptr;
    std::unique_ptr<CVelostrumDocVST> document_;
    std::string vendor_text_;
    ProjectLoadServices& services_;
    std::string module_path_;
};
