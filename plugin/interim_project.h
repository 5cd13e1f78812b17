// Reading and writing projects of the interim container (interim_container.h): the archive
// classes, the services a document loads them with, and a writer for test fixtures and tools.
// To be replaced with the document's own classes.
#pragma once

#include <cstdint>
#include <vector>

#include "document/doc_ob.h"
#include "platform/archive.h"
#include "plugin/project_header.h"
#include "plugin/project_load_services.h"

class InterimContainer;

class InterimProjectServices : public ProjectLoadServices {
public:
    InterimProjectServices();
    const vl::ArchiveClassRegistry& ArchiveClasses() const override { return classes_; }
    ShellContainer* ContainerView(CDocOb& root) override;
    std::unique_ptr<CDocOb> NewRootContainer() override;

    // What the header handed over, for tests.
    size_t embedded_files_seen = 0;
    int copy_option_calls = 0;
    void AdoptEmbeddedFiles(std::vector<std::unique_ptr<vl::CObject>> files) override {
        embedded_files_seen += files.size();
    }
    void SetCopyPluginBeforeLoad(bool) override { ++copy_option_calls; }

private:
    vl::ArchiveClassRegistry classes_;
};

// A whole project: the header of that version, then the root. The project file version of
// the records is always the current one; only the header follows the version given.
std::vector<uint8_t> write_interim_project(const ProjectSettings& settings,
                                           const InterimContainer& root,
                                           int32_t version = vl::Archive::kCurrentFileVersion);
