/*
 * Lists the envelope module's factory under type number 96 and registers its archive class; the
 * static table keeps the returned span valid.
 */
#include "module_docs/envelope/envelope_document_classes.h"

#include "module_docs/envelope/ctl_env_edit.h"
#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> envelope_document_classes() {
    static constexpr DocumentClassRow kRows[] = {
        {96, &Ctl_Env_Edit::Create},  // "Multistage Env"
    };
    return kRows;
}

void add_envelope_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(Ctl_Env_Edit::archive_class());
}
