/*
 * The default merge returns none, defined here where CContainer is complete.
 */
#include "document/project_document.h"

#include "document/container.h"

std::unique_ptr<CContainer> ProjectDocument::ReadProjectToMerge(const std::string&) {
    return nullptr;
}
