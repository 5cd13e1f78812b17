/*
 * Translates the host's VST 2 calls into work on the project document and the engine built from
 * it. The constructor loads the document first, since the program, parameter and channel counts
 * announced to the host come from its top container. A parameter value travels two ways: through a
 * slot to the engine at the next block, and through its binding to the document on the main
 * thread. resume builds the engine from the document and suspend takes it down. The atomics
 * running_ and in_block_ keep that switching apart from a block in progress.
 */
#include "plugin/vl_vst.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#include "document/generic_parameter.h"
#include "engine/midi_ring.h"
#include "engine/ug_control.h"
#include "engine/vl_audio_master.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/vst2/aeffeditor.h"
#include "platform/vst2/vst_text.h"
#include "plugin/engine_builder.h"
#include "plugin/project_load_services.h"
#include "plugin/shell_container.h"

namespace {

// Copies a text into a derived operation's zeroed scratch; the base cuts it to the convention.
void to_scratch(char* scratch, const std::string& text) {
    // One byte less than the buffer holds, so the last zero of the scratch remains as the
    // terminator.
    vl::copy_vst_text(scratch, text, static_cast<int>(vl::kVstScratchTextBytes) - 1);
}

}  // namespace

// app_ is built from setup_, so setup_ must stay declared before it in the class. A failed load
// does not throw: it sets load_failed_ and returns early, leaving top_ or the slots unset, and the
// destructor has to cope with that.
VlVst::VlVst(vl::HostCallback host, VlVstSetup setup)
    : AudioEffectX(host, kInitialPrograms, 0),
      setup_(std::move(setup)),
      app_(*setup_.builder, *setup_.services, setup_.module_path) {
    app_.SetPlugin(this);
    // Room for outgoing MIDI events is made here, before any block runs.
    to_host_.Reserve(midi_output::kDefaultCapacity);
    // The host then saves and restores state through getChunk and setChunk instead of single
    // parameter values.
    programsAreChunks(true);

    if (!app_.InitInstance()) {
        load_failed_ = true;
        return;
    }
    CVelostrumDocVST& doc = *app_.GetDocument();
    top_ = doc.FindTopContainer();
    if (top_ == nullptr) {
        vl::post_message(vl::strip_extension(vl::file_name_only(app_.ModulePath())) +
                         ": The project holds no container.");
        load_failed_ = true;
        return;
    }
    // The effect base also starts at program 0, so the two agree from the beginning.
    top_->SetCurrentProgram(0);

    // A program count from the project is a count: keep it to what a container holds.
    const int32_t programs =
        top_->HasPatchSelect() ? std::clamp(doc.Settings().program_count, 1, kMaxPrograms) : 1;
    // Replaces the initial count given to the base. With a patch select, a project count of 0
    // becomes 1 and one above kMaxPrograms becomes kMaxPrograms; without one it is 1, whatever the
    // project says.
    setNumPrograms(programs);

    app_.ConnectHostPlugs();

    const std::vector<generic_parameter*> parameters = top_->CollectParameters();
    bindings_.reserve(parameters.size());
    // The position in this list is the parameter index the host uses for automation, so a change
    // in the collected order would move saved automation to other parameters.
    for (size_t i = 0; i < parameters.size(); ++i) {
        auto binding = std::make_unique<param_info>();
        binding->bind(this, parameters[i], static_cast<int32_t>(i));
        bindings_.push_back(std::move(binding));
    }
    setNumParams(static_cast<int32_t>(bindings_.size()));
    // One slot for each binding, so this has to wait for the final count. Until here the pointer
    // is null, which setParameter and suspend test for.
    parameter_slots_ = std::make_unique<HostParameterSlots>(bindings_.size());

    setNumInputs(top_->CountAudioPlugs(DR_IN));
    setNumOutputs(top_->CountAudioPlugs(DR_OUT));
    if (doc.Settings().can_mono)
        canMono(true);
    canProcessReplacing(true);
    hasVu(false);
    hasClip(false);
    if ((doc.Settings().plugin_flags & kPluginFlagSynth) != 0)
        isSynth(true);
    needIdle();
    setUniqueID(doc.GetUniqueId());
    // The editor is made last because it is given this object and may ask for anything set up
    // above.
    if (setup_.make_editor)
        setEditor(setup_.make_editor(*this));
}

VlVst::~VlVst() {
    // The panel listens to the document: it goes first.
    setEditor(nullptr);
    // Waits for a running block and stops the engine. It also writes deferred values from the
    // bindings into the document's parameters, so both must still exist at this point.
    suspend();
    app_.DeleteDocument();
    while (!bindings_.empty())
        bindings_.pop_back();
}

// ---- Parameters ---------------------------------------------------------------------------

param_info* VlVst::Binding(int32_t index) const {
    // The gate for indexes from the host: negative or too large gives null, and the callers then
    // do nothing or answer a neutral value.
    if (index < 0 || static_cast<size_t>(index) >= bindings_.size())
        return nullptr;
    return bindings_[static_cast<size_t>(index)].get();
}

generic_parameter* VlVst::ParameterAt(int32_t index) const {
    const param_info* binding = Binding(index);
    return binding != nullptr ? binding->parameter() : nullptr;
}

// Takes a value on any thread. The slot is written before parameters_pending_ is raised, so the
// block that sees the flag also finds the value. The document is touched on the main thread alone;
// elsewhere the binding is just marked for TakeBackHostValues. A value the binding does not take
// goes neither way.
void VlVst::setParameter(int32_t index, float value) {
    param_info* binding = Binding(index);
    if (binding == nullptr || !binding->take_host_value(value))
        return;
    // The engine takes it at the start of the next block, whatever thread this is.
    if (parameter_slots_ != nullptr && parameter_slots_->Write(index, value))
        parameters_pending_.store(true);
    // The document takes it on the GUI thread: at once when this is that thread, else at the
    // next GUI-side call (idle, chunk, display, program, suspend or resume).
    if (std::this_thread::get_id() == app_.MainThread())
        binding->apply_to_parameter();
    else
        binding->defer_to_idle();
}

// Belongs on the GUI side, since it writes to the document. Bindings with nothing waiting are
// passed over, so a parameter changed in the panel is not overwritten by an older host value.
void VlVst::TakeBackHostValues() {
    for (auto& binding : bindings_)
        if (binding->take_deferred())
            binding->apply_to_parameter();
}

void VlVst::AttachParameterSlots() {
    // Entry i belongs to slot i and to host index i. It stays null for a binding without a
    // parameter. The control units come from the engine build, so this runs after each successful
    // StartHostEngine.
    std::vector<ug_control*> units(bindings_.size(), nullptr);
    for (size_t i = 0; i < bindings_.size(); ++i)
        if (generic_parameter* parameter = bindings_[i]->parameter())
            units[i] = setup_.builder->ControlUnitOf(*parameter);
    parameter_slots_->Attach(units);
}

// Answers from the binding's cache without going to the document, unlike the display text, which
// is made from the parameter itself.
float VlVst::getParameter(int32_t index) {
    const param_info* binding = Binding(index);
    return binding != nullptr ? binding->cached() : 0.0f;
}

bool VlVst::canParameterBeAutomated(int32_t index) {
    generic_parameter* parameter = ParameterAt(index);
    return parameter != nullptr && parameter->can_be_automated();
}

void VlVst::getParameterName(int32_t index, char* text) {
    if (generic_parameter* parameter = ParameterAt(index))
        to_scratch(text, parameter->get_name());
}

void VlVst::getParameterDisplay(int32_t index, char* text) {
    // Without this the text could show the value from before a change that came in on another
    // thread.
    TakeBackHostValues();
    if (generic_parameter* parameter = ParameterAt(index))
        to_scratch(text, parameter->get_display_text());
}

void VlVst::getParameterLabel(int32_t index, char* text) {
    if (generic_parameter* parameter = ParameterAt(index))
        to_scratch(text, parameter->unit_label());
}

void VlVst::FlushParameters() {
    // There is no null test: the slots must exist, as they do once the constructor has succeeded.
    parameter_slots_->Deliver();
}

// ---- Blocks ---------------------------------------------------------------------------------

int32_t VlVst::processEvents(vl::VstEvents* events) {
    // Just the pointer is kept, so the host's list must last until the block that follows. A
    // second call before that block replaces the first.
    pending_events_ = events;
    return 1;
}

void VlVst::processReplacing(float** inputs, float** outputs, int32_t frames) {
    RunBlock(inputs, outputs, frames, true);
}

void VlVst::process(float** inputs, float** outputs, int32_t frames) {
    // Cleared before the block runs, and it stays cleared until the next resume sets it again.
    replacing_.store(false);
    RunBlock(inputs, outputs, frames, false);
}

void VlVst::RunBlock(float** inputs, float** outputs, int32_t frames, bool replacing_call) {
    // Must come before running_ is read. StopRunning does the opposite, clearing running_ and then
    // reading in_block_. With sequentially consistent atomics, either this block sees running_
    // cleared or StopRunning sees the block and waits.
    in_block_.store(true);
    // The engine is read only after running was seen set: suspend clears running before it
    // waits for the block to end, and only then deletes the engine.
    VlAudioMaster* master = running_.load() ? app_.AudioMaster() : nullptr;
    // Stays 0 when no engine runs, so a replacing call then silences the whole block.
    int32_t frames_run = 0;
    if (master != nullptr) {
        // Reads and clears the flag in one step: a value that arrives during this block raises it
        // again for the next one.
        if (parameters_pending_.exchange(false))
            master->SetHostParametersPending();
        HostBlock block;
        block.inputs = inputs;
        block.input_channels = numInputs();
        block.outputs = outputs;
        block.output_channels = numOutputs();
        block.frames = frames;
        block.events = pending_events_;
        const bool send = block_processor_.run(*master, input_unit_, output_unit_, block, to_host_);
        if (send)
            sendVstEventsToHost(to_host_.Events());
        // With no output unit nothing has written to the outputs, so no frame counts as run. If
        // 448 of 512 frames were run, a replacing call zeroes the last 64 in each channel.
        frames_run = output_unit_ != nullptr ? block_processor_.frames_run() : 0;
    }
    // Dropped even when no engine ran, since the host may reuse its event list after this call.
    pending_events_ = nullptr;
    // Frames the engine did not write: a replacing call must not hand the host back what its
    // buffers held; an adding call adds nothing.
    if (replacing_call && frames_run < frames)
        silence_outputs(outputs, frames_run, frames);
    // Comes last: from here on a waiting suspend may delete the engine.
    in_block_.store(false);
}

void VlVst::silence_outputs(float** outputs, int32_t from, int32_t to) const {
    if (outputs == nullptr || from < 0 || to <= from)
        return;
    for (int32_t c = 0; c < numOutputs(); ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c] + from, 0, sizeof(float) * static_cast<size_t>(to - from));
}

// ---- Switching ------------------------------------------------------------------------------

void VlVst::StopRunning() {
    // The flag is cleared before the wait, so a block that starts meanwhile does not use the
    // engine. Calling this from inside a block would wait for itself forever.
    running_.store(false);
    while (in_block_.load())
        std::this_thread::yield();
}

void VlVst::resume() {
    StopRunning();
    // The engine is built from the document: it must hold what the host set.
    TakeBackHostValues();
    // The rate is passed on before the engine is built, because the build takes place for that
    // rate.
    app_.SetSampleRate(getSampleRate());
    pending_events_ = nullptr;
    if (top_ == nullptr)
        return;
    if (top_->HasMidiPlug(DR_IN))
        wantEvents(1);
    CVelostrumDocVST* doc = app_.GetDocument();
    // A failed build leaves the slots unattached. After a good one they are attached before
    // running_ is set at the end, so the first block can already deliver values.
    const bool built = doc != nullptr && app_.StartHostEngine(doc->RootContainer());
    if (built)
        AttachParameterSlots();
    needIdle();
    replacing_.store(true);
    // Only a built engine runs: after a failed build the blocks output silence.
    running_.store(built);
}

void VlVst::suspend() {
    // The order matters: the block ends first, then the slots let go of the engine's control
    // units, then waiting values go to the document for the next build, and the engine is stopped
    // last.
    StopRunning();
    if (parameter_slots_ != nullptr)
        parameter_slots_->Detach();
    TakeBackHostValues();
    app_.StopHostEngine();
}

void VlVst::StopEngine() {
    suspend();
}

void VlVst::setSampleRate(float rate_hz) {
    // An unchanged rate costs nothing; a new one while running means taking the engine down and
    // building it again. When not running, the next resume passes the rate on.
    if (rate_hz == getSampleRate())
        return;
    AudioEffectX::setSampleRate(rate_hz);
    if (running_.load()) {
        suspend();
        resume();
    }
}

// ---- Programs and chunks --------------------------------------------------------------------

void VlVst::setProgram(int32_t program) {
    if (!validProgram(program) || top_ == nullptr)
        return;
    // A value the host set before the change belongs to the program it was set in.
    TakeBackHostValues();
    AudioEffectX::setProgram(program);
    top_->SetCurrentProgram(program);
}

void VlVst::setProgramName(const char* name) {
    if (top_ != nullptr && name != nullptr)
        top_->SetProgramName(name);
}

void VlVst::getProgramName(char* name) {
    if (top_ != nullptr)
        to_scratch(name, top_->GetProgramName());
}

bool VlVst::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (top_ == nullptr || index < 0 || index >= top_->ProgramSlotCount())
        return false;
    to_scratch(text, top_->ProgramName(index));
    return true;
}

bool VlVst::copyProgram(int32_t destination) {
    if (top_ == nullptr || destination < 0 || destination >= top_->ProgramSlotCount())
        return false;
    // The same number is first and last of the range, so one slot is written.
    top_->CopyProgramRange(destination, destination);
    return true;
}

int32_t VlVst::getChunk(void** data, bool is_preset) {
    // The chunk is made from the document, so values still waiting in the bindings have to be in
    // it first.
    TakeBackHostValues();
    return top_ != nullptr ? top_->GetChunk(data, is_preset) : 0;
}

int32_t VlVst::setChunk(void* data, int32_t size, bool is_preset) {
    // Earlier host values must not land on top of the chunk's later.
    TakeBackHostValues();
    return top_ != nullptr ? top_->SetChunk(data, size, is_preset) : 0;
}

// ---- Names, pins, idle ------------------------------------------------------------------------

bool VlVst::getOutputProperties(int32_t index, vl::VstPinProperties* properties) {
    if (top_ == nullptr)
        return false;
    // Cleared before the plug is looked up, so a false answer leaves no old contents behind.
    std::memset(properties, 0, sizeof *properties);
    // The index counts audio outputs alone, so it is turned into a position among all plugs of the
    // container.
    const int plug = top_->FindPlugByKind(DR_OUT, DT_AUDIO, index);
    if (plug < 0)
        return false;
    const int32_t outputs = numOutputs();
    // Outputs are announced as pairs when their number is even and the project asks for it: 2 or 4
    // can be stereo, 1 or 3 cannot.
    const bool stereo =
        outputs > 1 && outputs % 2 == 0 &&
        (app_.GetDocument()->Settings().plugin_flags & kPluginFlagStereoOutputs) != 0;
    properties->flags = stereo ? (vl::PIN_IS_ACTIVE | vl::PIN_IS_STEREO) : vl::PIN_IS_ACTIVE;
    const std::string name = top_->Plug(plug).name;
    vl::copy_vst_text(properties->label, name, vl::kPinLabelChars);
    vl::copy_vst_text(properties->shortLabel, name, vl::kPinShortLabelChars);
    return true;
}

bool VlVst::getEffectName(char* name) {
    if (top_ == nullptr)
        return false;
    to_scratch(name, top_->GetTitle());
    return true;
}

bool VlVst::getVendorString(char* text) {
    if (app_.GetDocument() == nullptr)
        return false;
    to_scratch(text, app_.GetDocument()->Settings().vendor_text);
    return true;
}

bool VlVst::getProductString(char* text) {
    if (app_.GetDocument() == nullptr)
        return false;
    to_scratch(text, app_.GetDocument()->Settings().product_text);
    return true;
}

// By the VST convention 1 means yes, -1 no and 0 don't know. Texts other than these two get 0, as
// does a plug-in without a top container.
int32_t VlVst::canDo(const char* text) {
    if (top_ == nullptr || text == nullptr)
        return 0;
    if (std::strcmp(text, "receiveVstMidiEvent") == 0)
        return top_->HasMidiPlug(DR_IN) ? 1 : -1;
    if (std::strcmp(text, "sendVstMidiEvent") == 0)
        return top_->HasMidiPlug(DR_OUT) ? 1 : -1;
    return 0;
}

int32_t VlVst::fxIdle() {
    // With an open editor this call skips the idle step. The answer 1 asks the host to go on
    // calling.
    const vl::AEffEditor* editor = getEditor();
    if (editor == nullptr || !editor->isOpen())
        IdleStep();
    return 1;
}

void VlVst::IdleStep() {
    // Host values go in before the application's idle work, and the program is compared last, so a
    // program change made in this round reaches the host at once.
    TakeBackHostValues();
    app_.Idle();
    FollowPanelProgram();
}

void VlVst::FollowPanelProgram() {
    if (top_ == nullptr)
        return;
    // The panel's program row (or a program change the patch received) chose another program:
    // the host's idea of the current program follows, and the host is told to read it again.
    const int program = top_->CurrentProgram();
    if (program == getProgram() || !validProgram(program))
        return;
    // The base's version is called because the container already has this program; the class's own
    // setProgram would select it there again.
    AudioEffectX::setProgram(program);
    updateDisplay();
}

intptr_t VlVst::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
    vl::AEffEditor* editor = getEditor();
    return editor != nullptr ? editor->vendorSpecific(index, value, ptr, opt) : 0;
}

vl::AudioEffect* make_vl_vst(vl::HostCallback host, VlVstSetup setup) {
    auto* plugin = new VlVst(host, std::move(setup));
    // A constructor has no return value, so the failure is read from the object afterwards. Null
    // tells the caller that there is no plug-in.
    if (plugin->LoadFailed()) {
        delete plugin;
        return nullptr;
    }
    return plugin;
}
