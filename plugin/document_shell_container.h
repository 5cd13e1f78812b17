// The document's modules and containers as the plug-in shell sees them (shell_container.h): a
// module view reads a CUG's plugs, a container view also answers the top container's programs,
// parameters and chunks from its CContainer and adds and wires modules through the registry and
// the document's connection rules. A container view owns the views it hands out; they stay valid
// while it lives and the modules they show are not deleted (the plug-in never edits its
// project). GUI thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/shell_container.h"

class CContainer;
class CUG;

class DocumentShellModule : public ShellModule {
public:
    explicit DocumentShellModule(CUG& module) : module_(module) {}

    int PlugCount() const override;
    // Direction as the plug answers it now (an unpaired boundary plug is DR_CONTAINER_IO); the
    // spare flag for the unwired spare of an auto-duplicating pin.
    ShellPlug Plug(int index) const override;

    CUG& Module() const { return module_; }

private:
    CUG& module_;
};

class DocumentShellContainer : public ShellContainer {
public:
    explicit DocumentShellContainer(CContainer& container);
    ~DocumentShellContainer() override;

    CContainer& Container() const { return container_; }
    // The module behind a view this container (or another one) handed out; none for views of
    // other kinds.
    static CUG* ModuleOf(ShellModule& view);

    // ---- ShellModule ----
    int PlugCount() const override;
    ShellPlug Plug(int index) const override;

    // ---- ShellContainer ----
    CDocOb& DocumentObject() override;
    void SetDocument(ProjectDocument* document) override;
    ShellContainer* FirstContainerChild() override;
    // A module made by the process's module registry, added as the container's child.
    ShellModule* AddModule(std::string_view type_name) override;
    // Through the document's connection rules (a refusal shows its message).
    bool Connect(ShellModule& from, int from_plug, ShellModule& to, int to_plug) override;
    std::string GetTitle() override;
    bool HasPatchSelect() override;
    void SetCurrentProgram(int program) override;
    int CurrentProgram() override;
    std::string GetProgramName() override;
    void SetProgramName(std::string_view name) override;
    int ProgramSlotCount() const override;
    std::string ProgramName(int program) override;
    void CopyProgramRange(int first, int last) override;
    std::vector<generic_parameter*> CollectParameters() override;
    int32_t GetChunk(void** data, bool is_preset) override;
    int32_t SetChunk(const void* data, int32_t size, bool is_preset) override;

private:
    CContainer& container_;
    DocumentShellModule as_module_;
    std::unordered_map<const CContainer*, std::unique_ptr<DocumentShellContainer>> containers_;
    std::vector<std::unique_ptr<DocumentShellModule>> modules_;
};
