/*
 * Connects the interim container to project loading and writing. The constructor fills the
 * registry that ArchiveClasses hands out, and write_interim_project builds a whole project in
 * memory, header first, then the root.
 */
#include "plugin/interim_project.h"

#include "document/document_archive_classes.h"
#include "plugin/interim_container.h"
#include "plugin/interim_parameter.h"

InterimProjectServices::InterimProjectServices() {
    add_document_archive_classes(classes_);
    classes_.add(InterimContainer::archive_class());
    classes_.add(InterimParameter::archive_class());
}

ShellContainer* InterimProjectServices::ContainerView(CDocOb& root) {
    // Null when the root is of another class, which callers get as "no container".
    return dynamic_cast<InterimContainer*>(&root);
}

std::unique_ptr<CDocOb> InterimProjectServices::NewRootContainer() {
    return std::make_unique<InterimContainer>();
}

std::vector<uint8_t> write_interim_project(const ProjectSettings& settings,
                                           const InterimContainer& root, int32_t version) {
    vl::Archive ar = vl::Archive::writing();
    ProjectHeader::Write(ar, settings, version);
    ar.write_object(&root);
    constexpr int32_t kTrailingTextAfter = 10, kTrailingTextBefore = 16;
    // Versions 11 to 15 carry an empty text after the root; for 16 to 48 the header writes one
    // instead.
    if (version > kTrailingTextAfter && version < kTrailingTextBefore)
        ar.write_text("");
    return ar.take_bytes();
}
