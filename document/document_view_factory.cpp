#include "document/document_view_factory.h"

namespace {
DocumentViewFactory* g_installed_factory = nullptr;
}  // namespace

DocumentViewFactory* DocumentViewFactory::installed() {
    return g_installed_factory;
}

void DocumentViewFactory::install(DocumentViewFactory* factory) {
    g_installed_factory = factory;
}
