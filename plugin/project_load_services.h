// What reading a project needs besides the document: the archive classes, the module registry's
// side of the header (embedded files, skins, the hosting option) and the view of the root module
// as a container. The application supplies it; the defaults read and drop what nobody takes.
#pragma once

#include <memory>
#include <vector>

#include "document/skin_info.h"

namespace vl {
class Archive;
class ArchiveClassRegistry;
class ArchiveContext;
class CObject;
}  // namespace vl

class CDocOb;
class ShellContainer;

class ProjectLoadServices {
public:
    virtual ~ProjectLoadServices() = default;

    // The classes a project archive may name (the root's class is "CContainer").
    virtual const vl::ArchiveClassRegistry& ArchiveClasses() const = 0;
    // Handed to the records while they read (the module registry's type lookup); none by default.
    virtual vl::ArchiveContext* ArchiveContext() { return nullptr; }

    // The project's embedded files, for the module registry. Dropped by default.
    virtual void AdoptEmbeddedFiles(std::vector<std::unique_ptr<vl::CObject>> files);
    // Reads the skins block the header says follows. The default keeps the skins as records
    // (StoredSkins), so that they can be written back unchanged.
    virtual void LoadSkins(vl::Archive& ar);
    const StoredSkinList& StoredSkins() const { return stored_skins_; }
    // The hosting side's option to load a hosted library from a copy.
    virtual void SetCopyPluginBeforeLoad(bool) {}

    // The root module read from a project as the shell sees it; none when it is no container.
    // The view stays valid until ReleaseContainerView for that object; asked again for the same
    // object it answers the same view.
    virtual ShellContainer* ContainerView(CDocOb& root) = 0;
    virtual void ReleaseContainerView(CDocOb&) {}
    // An empty root container for a new document; none when the type is not available.
    virtual std::unique_ptr<CDocOb> NewRootContainer();

private:
    StoredSkinList stored_skins_;
};
