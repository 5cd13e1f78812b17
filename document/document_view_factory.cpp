/*
 * Holds the process-wide, non-owning pointer to the view factory; installing another one replaces
 * the pointer without deleting the previous factory.
 */
#include "document/document_view_factory.h"

#include "document/control_mapper.h"

namespace {
DocumentViewFactory* g_installed_factory = nullptr;
}  // namespace

DocumentViewFactory* DocumentViewFactory::installed() {
    return g_installed_factory;
}

void DocumentViewFactory::install(DocumentViewFactory* factory) {
    g_installed_factory = factory;
}

CVisualOb* DocumentViewFactory::CreateBitmapControl(const std::string&,
                                                    std::unique_ptr<control_mapper_bmc>, bool,
                                                    uint32_t) {
    // The mapper came in by value, so it is destroyed with this call.
    return nullptr;
}
