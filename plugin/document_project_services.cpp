/*
 * Ties one project reader to the module registry shared by the process. Construction registers the
 * unit classes, takes a counted reference on the registry and then fills this object's own archive
 * class table. During a load, skins and embedded files are passed on to their keepers, and the
 * root container is reached through a cached view. The mutex covers acquiring, first scanning and
 * releasing the registry; the class table and the views belong to one object and have no lock.
 */
#include "plugin/document_project_services.h"

#include <mutex>

#include "document/container.h"
#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/imbedded_file.h"
#include "document/module_registry.h"
#include "document/skin_catalogue.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/displays/displays_document_classes.h"
#include "module_docs/module_document_classes.h"
#include "module_docs/evolver/evolver_document_classes.h"
#include "module_docs/envelope/envelope_document_classes.h"
#include "module_docs/sequencer/sequencer_document_classes.h"
#include "module_docs/soundfont/soundfont_document_classes.h"
#include "module_docs/waveshaper/waveshaper_document_classes.h"
#include "hosting/ctl_vst_plugin.h"
#include "hosting/hosting_unit_classes.h"
#include "hosting/module_info_plugin.h"
#include "plugin/document_shell_container.h"
#include "plugin/unit_registration.h"

namespace {

// The registry's reference count has no lock of its own, and hosts may open plug-ins on
// several threads.
std::mutex& registry_mutex() {
    // C++ makes the initialisation of a local static thread-safe, so two threads opening the first
    // plug-ins still get the same mutex.
    static std::mutex mutex;
    return mutex;
}

Module_Registry& acquire_registry(const std::string& folder, const std::string& module_path) {
    // The unit classes first: the registry describes every type's pins when it is built.
    register_built_unit_classes();
    const std::lock_guard<std::mutex> lock(registry_mutex());
    Module_Registry::Options options;
    options.folder = folder;
    options.module_path = module_path;
    // Must be asked before Acquire, after which an instance exists either way. Asking and
    // acquiring under one lock lets just one caller see true: of two plug-ins opened together, the
    // first sets the factory and scans, the second only takes its reference.
    const bool first = Module_Registry::Instance() == nullptr;
    Module_Registry& registry = Module_Registry::Acquire(std::move(options));
    if (first) {
        // Module libraries of our own format: those in the module folders now, those a
        // project carries when it is loaded.
        registry.SetPluginTypeFactory(&Module_Info_Plugin::Make);
        registry.ScanModuleFolders();
    }
    return registry;
}

}  // namespace

DocumentProjectServices::DocumentProjectServices(const std::string& folder,
                                                 const std::string& module_path)
    : registry_(acquire_registry(folder, module_path)) {
    add_document_archive_classes(classes_);
    add_container_archive_classes(classes_);
    add_editor_archive_classes(classes_);
    add_controls_archive_classes(classes_);
    add_sequencer_archive_classes(classes_);
    add_soundfont_archive_classes(classes_);
    add_envelope_archive_classes(classes_);
    add_waveshaper_archive_classes(classes_);
    add_displays_archive_classes(classes_);
    add_evolver_archive_classes(classes_);
    add_hosting_archive_classes(classes_);
}

void DocumentProjectServices::LoadSkins(vl::Archive& ar) {
    // The base class reads the records first; StoredSkins() below hands on what that read kept.
    ProjectLoadServices::LoadSkins(ar);
    if (SkinCatalogue* catalogue = SkinCatalogue::installed(); catalogue != nullptr)
        catalogue->AdoptStoredSkins(StoredSkins());
}

void DocumentProjectServices::SetCopyPluginBeforeLoad(bool copy) {
    Ctl_VST_Plugin::SetCopyDllBeforeLoad(copy);
}

DocumentProjectServices::~DocumentProjectServices() {
    // Members are destroyed only after this body has run, so without the explicit clear the views
    // would outlive this object's reference on the registry.
    views_.clear();
    const std::lock_guard<std::mutex> lock(registry_mutex());
    Module_Registry::Release();
}

vl::ArchiveContext* DocumentProjectServices::ArchiveContext() {
    return &registry_;
}

void DocumentProjectServices::AdoptEmbeddedFiles(std::vector<std::unique_ptr<vl::CObject>> files) {
    std::vector<std::unique_ptr<imbedded_file>> embedded;
    // Ownership moves one object at a time: release() runs only once the cast has succeeded. Null
    // entries and objects of other classes fail the cast and are destroyed with the parameter. Of
    // three objects with two embedded files, two reach the registry.
    for (std::unique_ptr<vl::CObject>& object : files) {
        if (auto* file = dynamic_cast<imbedded_file*>(object.get())) {
            object.release();
            embedded.emplace_back(file);
        }
    }
    registry_.AdoptEmbeddedFiles(std::move(embedded));
}

ShellContainer* DocumentProjectServices::ContainerView(CDocOb& root) {
    auto* container = dynamic_cast<CContainer*>(&root);
    if (container == nullptr)
        return nullptr;
    // The lookup makes an empty entry for a new root, and the reference lets the assignment below
    // fill it in place. Later calls for the same root return the same view. The key is an address,
    // so the view has to be released before its root is deleted, or a new root at that address
    // would get the old view.
    std::unique_ptr<DocumentShellContainer>& view = views_[&root];
    if (view == nullptr)
        view = std::make_unique<DocumentShellContainer>(*container);
    return view.get();
}

void DocumentProjectServices::ReleaseContainerView(CDocOb& root) {
    views_.erase(&root);
}

std::unique_ptr<CDocOb> DocumentProjectServices::NewRootContainer() {
    return registry_.CreateEditorObject("Container");
}
