#include "plugin/project_load_services.h"

#include "document/doc_ob.h"
#include "platform/archive.h"

void ProjectLoadServices::AdoptEmbeddedFiles(std::vector<std::unique_ptr<vl::CObject>>) {}

void ProjectLoadServices::LoadSkins(vl::Archive& ar) {
    const vl::ArchiveClassRegistry* classes = ar.classes();
    const vl::ArchiveClass* skin = classes != nullptr ? classes->find("SkinInfo") : nullptr;
    const vl::ArchiveClass& expected = skin != nullptr ? *skin : vl::CObject::archive_class();
    const uint32_t count = ar.read_count(2);
    for (uint32_t i = 0; i < count; ++i)
        ar.drop(ar.read_object(expected));
}

std::unique_ptr<CDocOb> ProjectLoadServices::NewRootContainer() {
    return nullptr;
}
