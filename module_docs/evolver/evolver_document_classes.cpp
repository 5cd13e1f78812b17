/*
 * Lists the evolver module's factory under type number 78 and registers its archive class; the
 * static table outlives the returned span.
 */
#include "module_docs/evolver/evolver_document_classes.h"

#include "module_docs/evolver/ctl_genprog.h"
#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> evolver_document_classes() {
    static constexpr DocumentClassRow kRows[] = {
        {78, &Ctl_GenProg::Create},  // "GenProg"
    };
    return kRows;
}

void add_evolver_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(Ctl_GenProg::archive_class());
}
