// What the plug-in reads its project with: the document's archive classes (modules, plugs,
// wires, containers), the process's module registry as the records' type lookup and as the
// keeper of the project's embedded files, and container views over the document's CContainer.
// Making one registers the built unit classes and takes a reference on the module registry
// (built on the first), so both are in place before any project is read; the last one to go
// releases the registry. GUI thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/archive_class_registry.h"
#include "plugin/project_load_services.h"

class DocumentShellContainer;
class Module_Registry;

class DocumentProjectServices : public ProjectLoadServices {
public:
    // folder: the plug-in's folder (ending in a separator); module_path: its library. Either
    // may be empty (tools and tests).
    DocumentProjectServices(const std::string& folder, const std::string& module_path);
    ~DocumentProjectServices() override;
    DocumentProjectServices(const DocumentProjectServices&) = delete;
    DocumentProjectServices& operator=(const DocumentProjectServices&) = delete;

    const vl::ArchiveClassRegistry& ArchiveClasses() const override { return classes_; }
    vl::ArchiveContext* ArchiveContext() override;
    // The embedded files go to the registry (which keeps only the first project's).
    void AdoptEmbeddedFiles(std::vector<std::unique_ptr<vl::CObject>> files) override;
    // The skins are kept as records and handed to the installed skin catalogue (the panel
    // GUI's skin manager, when there is one).
    void LoadSkins(vl::Archive& ar) override;
    // The project's option for the "VST Plugin" modules it holds.
    void SetCopyPluginBeforeLoad(bool copy) override;
    ShellContainer* ContainerView(CDocOb& root) override;
    void ReleaseContainerView(CDocOb& root) override;
    // A "Container" of the registry, with its IO module.
    std::unique_ptr<CDocOb> NewRootContainer() override;

    Module_Registry& Registry() const { return registry_; }
    // A class projects may name besides the document's own (panel-control classes of the
    // libraries above the document model; tests), entered before the project is read.
    void AddArchiveClass(const vl::ArchiveClass& record) { classes_.add(record); }

private:
    Module_Registry& registry_;
    vl::ArchiveClassRegistry classes_;
    std::unordered_map<const CDocOb*, std::unique_ptr<DocumentShellContainer>> views_;
};
