// The container the plug-in runs until the document's own container classes exist: an archived
// "CContainer" with a title, audio and MIDI plugs on its edge, program names, host parameters
// and child containers, whose patch passes input k to output k and MIDI in to MIDI out. Its
// record is its own, not the project format's container record; projects made for it come from
// write_interim_project. To be replaced by the document's CContainer and its adapter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_ob.h"
#include "engine/ug_module_link.h"
#include "plugin/shell_container.h"

class InterimParameter;
class ProjectDocument;

// A "VST Input" or "VST Output" module the shell adds to the root: its MIDI plug, one audio plug
// per wire and a spare audio plug that makes a new spare when it is wired.
class InterimHostModule : public ShellModule, public ug_module_link {
public:
    explicit InterimHostModule(std::string type_name);

    const std::string& TypeName() const { return type_name_; }
    bool IsInput() const { return is_input_; }
    // The spare plug takes the wire; a new spare follows it.
    void MarkWired(int plug);
    int WiredAudioPlugs() const { return static_cast<int>(plugs_.size()) - 2; }

    // ShellModule
    int PlugCount() const override { return static_cast<int>(plugs_.size()); }
    ShellPlug Plug(int index) const override { return plugs_[static_cast<size_t>(index)]; }

    // ug_module_link
    std::string_view unit_title() const override { return type_name_; }
    ug_base* unit() const override { return unit_; }
    int document_plug_count() const override { return PlugCount(); }
    ug_document_plug document_plug(int index) const override;
    void request_gui_refresh() override {}
    void SetUnit(ug_base* unit) { unit_ = unit; }

private:
    std::string type_name_;
    bool is_input_;
    std::vector<ShellPlug> plugs_;
    ug_base* unit_ = nullptr;
};

class InterimContainer : public CDocOb, public ShellContainer {
public:
    static constexpr int kProgramSlots = 128;
    static constexpr int kMaxAudioPlugs = 64;

    InterimContainer();
    ~InterimContainer() override;

    // "CContainer", schema 1 (this stand-in's own record).
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // --- Building one (tests, tools) ---
    void SetAudioPlugs(int inputs, int outputs);
    void SetMidiPlugs(bool input, bool output);
    void SetPatchSelect(bool on) { patch_select_ = on; }
    InterimContainer& AddChildContainer(std::unique_ptr<InterimContainer> child);
    InterimParameter& AddParameter(std::unique_ptr<InterimParameter> parameter);
    void SetProgramNameAt(int program, std::string name);
    const std::vector<std::unique_ptr<InterimParameter>>& Parameters() const { return parameters_; }
    int CurrentProgram() const { return current_program_; }

    // What the shell wired, in order.
    struct Wire {
        ShellModule* from;
        int from_plug;
        ShellModule* to;
        int to_plug;
    };
    const std::vector<Wire>& Wires() const { return wires_; }
    // The host module of that type the shell added; none before.
    InterimHostModule* HostModule(std::string_view type_name) const;

    // --- CDocOb ---
    ProjectDocument* GetDocument() override;
    std::string GetTitle() override { return title_; }
    void SetTitle(std::string_view title) override { title_ = title; }
    void AfterLoad() override { ++after_load_calls_; }
    void UpgradeFromVersion(int32_t version) override { upgraded_from_ = version; }
    int AfterLoadCalls() const { return after_load_calls_; }
    int32_t UpgradedFrom() const { return upgraded_from_; }

    // --- ShellModule ---
    int PlugCount() const override { return static_cast<int>(plugs_.size()); }
    ShellPlug Plug(int index) const override { return plugs_[static_cast<size_t>(index)]; }

    // --- ShellContainer ---
    CDocOb& DocumentObject() override { return *this; }
    void SetDocument(ProjectDocument* document) override { document_ = document; }
    ShellContainer* FirstContainerChild() override;
    ShellModule* AddModule(std::string_view type_name) override;
    bool Connect(ShellModule& from, int from_plug, ShellModule& to, int to_plug) override;
    bool HasPatchSelect() override { return patch_select_; }
    void SetCurrentProgram(int program) override;
    std::string GetProgramName() override { return ProgramName(current_program_); }
    void SetProgramName(std::string_view name) override;
    int ProgramSlotCount() const override { return kProgramSlots; }
    std::string ProgramName(int program) override;
    void CopyProgramRange(int first, int last) override;
    std::vector<generic_parameter*> CollectParameters() override;
    int32_t GetChunk(void** data, bool is_preset) override;
    int32_t SetChunk(const void* data, int32_t size, bool is_preset) override;

private:
    void RebuildPlugs();

    std::string title_;
    int audio_inputs_ = 0;
    int audio_outputs_ = 0;
    bool midi_input_ = false;
    bool midi_output_ = false;
    bool patch_select_ = false;
    std::vector<std::unique_ptr<InterimContainer>> children_;
    std::vector<std::string> program_names_;
    std::vector<std::unique_ptr<InterimParameter>> parameters_;
    int current_program_ = 0;

    std::vector<ShellPlug> plugs_;
    std::vector<std::unique_ptr<InterimHostModule>> host_modules_;
    std::vector<Wire> wires_;
    std::vector<uint8_t> chunk_;
    ProjectDocument* document_ = nullptr;
    int after_load_calls_ = 0;
    int32_t upgraded_from_ = 0;
};
