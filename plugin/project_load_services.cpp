/*
 * Fallbacks for optional services: embedded files are destroyed with the argument, while skins are
 * read and kept.
 */
#include "plugin/project_load_services.h"

#include "document/doc_ob.h"
#include "platform/archive.h"

void ProjectLoadServices::AdoptEmbeddedFiles(std::vector<std::unique_ptr<vl::CObject>>) {}

void ProjectLoadServices::LoadSkins(vl::Archive& ar) {
    stored_skins_.ReadBlock(ar);
}

std::unique_ptr<CDocOb> ProjectLoadServices::NewRootContainer() {
    return nullptr;
}
