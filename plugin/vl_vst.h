// The plug-in as the host sees it: start-up from the embedded project, the engine built on
// resume and deleted on suspend, host blocks with their MIDI both ways, the project's exposed
// parameters as host parameters, the top container's programs and chunks, names and pins.
// Each operation says which host thread calls it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosting/vst_event_list.h"
#include "platform/vst2/audio_effect_x.h"
#include "plugin/host_block_processor.h"
#include "plugin/host_parameter_slots.h"
#include "plugin/param_info.h"
#include "plugin/velostrum_app_vst.h"

class EngineBuilder;
class ProjectLoadServices;
class ShellContainer;
class ug_vst_in;
class ug_vst_out;

// What a plug-in is made of besides the host: how it reads projects, how it builds engines and
// which library it is (empty: the one that holds this code).
struct VlVstSetup {
    std::unique_ptr<ProjectLoadServices> services;
    std::unique_ptr<EngineBuilder> builder;
    std::string module_path;
    // The editor the plug-in offers, made once the project is loaded; none for no editor.
    std::function<vl::AEffEditor*(VlVst&)> make_editor;
};

class VlVst : public vl::AudioEffectX {
public:
    static constexpr int32_t kInitialPrograms = 16;
    static constexpr int32_t kMaxPrograms = 128;

    // Host thread that loads the plug-in: the whole start-up. On failure LoadFailed() is true
    // and the object must be deleted (the entry does that).
    VlVst(vl::HostCallback host, VlVstSetup setup);
    // Host thread that closes the plug-in, after it stopped calling process.
    ~VlVst() override;

    bool LoadFailed() const { return load_failed_; }

    // --- Host parameters (host GUI or automation thread) ---
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    bool canParameterBeAutomated(int32_t index) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterLabel(int32_t index, char* text) override;

    // --- Audio thread ---
    void process(float** inputs, float** outputs, int32_t frames) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    // Before the block it belongs to; the list is kept, not copied.
    int32_t processEvents(vl::VstEvents* events) override;
    // From the audio master at the start of a block with host parameters pending.
    void FlushParameters();

    // --- Programs and chunks (host GUI thread) ---
    void setProgram(int32_t program) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool copyProgram(int32_t destination) override;
    int32_t getChunk(void** data, bool is_preset) override;
    int32_t setChunk(void* data, int32_t size, bool is_preset) override;

    // --- Switching (host thread, not while processing) ---
    void setSampleRate(float rate_hz) override;
    void suspend() override;
    void resume() override;

    // --- Names, pins and idle (host GUI thread) ---
    bool getOutputProperties(int32_t index, vl::VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return 1; }
    int32_t canDo(const char* text) override;
    // The idle step, unless the editor is open (its idle calls run the step then).
    int32_t fxIdle() override;
    // Host values deferred to the GUI thread reach the document, then the application's idle.
    void IdleStep();
    // The container's current program, when it changed on the plug-in's side, becomes the one
    // getProgram answers, and the host hears of it.
    void FollowPanelProgram();
    // The editor's test driver and whatever else an editor answers.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    // --- For the application and the endpoint units ---
    void SetHostInputUnit(ug_vst_in* unit) { input_unit_ = unit; }
    void SetHostOutputUnit(ug_vst_out* unit) { output_unit_ = unit; }
    bool IsReplacing() const { return replacing_.load(); }
    bool IsRunning() const { return running_.load(); }
    // Stops and deletes the engine the way suspend does (for editing operations).
    void StopEngine();

    CVelostrumAppVST& App() { return app_; }
    // What the project was read with (its stored skins among it).
    ProjectLoadServices* Services() const { return setup_.services.get(); }
    ShellContainer* TopContainer() const { return top_; }
    const std::vector<std::unique_ptr<param_info>>& Bindings() const { return bindings_; }
    const HostBlockProcessor& BlockProcessor() const { return block_processor_; }

private:
    void RunBlock(float** inputs, float** outputs, int32_t frames, bool replacing_call);
    // GUI side: host values that came on another thread reach the document (with the host
    // guard, so they are not reported back). Run before anything reads or rebuilds from it.
    void TakeBackHostValues();
    // Resume thread, after the engine was built: the slots learn the units they feed.
    void AttachParameterSlots();
    void silence_outputs(float** outputs, int32_t from, int32_t to) const;
    // Clears the running flag and waits until no block is in progress.
    void StopRunning();
    param_info* Binding(int32_t index) const;
    generic_parameter* ParameterAt(int32_t index) const;

    ug_vst_in* input_unit_ = nullptr;
    ug_vst_out* output_unit_ = nullptr;
    VlVstSetup setup_;
    CVelostrumAppVST app_;
    ShellContainer* top_ = nullptr;
    vl::VstEvents* pending_events_ = nullptr;
    // The block path raises in_block_ before it reads running_; resume and suspend clear
    // running_ before they wait for in_block_ to fall. Sequentially consistent on both sides.
    std::atomic<bool> running_{false};
    std::atomic<bool> in_block_{false};
    std::atomic<bool> replacing_{true};
    // Raised by host parameter changes; passed to the audio master on the audio thread, so the
    // host's thread never touches an engine that suspend may be deleting.
    std::atomic<bool> parameters_pending_{false};
    std::vector<std::unique_ptr<param_info>> bindings_;
    std::unique_ptr<HostParameterSlots> parameter_slots_;
    vl::VstEventList to_host_;
    HostBlockProcessor block_processor_;
    bool load_failed_ = false;
};

// The entry's factory: a plug-in, or none when its start-up failed.
vl::AudioEffect* make_vl_vst(vl::HostCallback host, VlVstSetup setup);
