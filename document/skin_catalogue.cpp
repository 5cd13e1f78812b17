/*
 * Holds a process-wide catalogue pointer it does not own; Names asks that catalogue or falls back
 * to one default name.
 */
#include "document/skin_catalogue.h"

namespace {
SkinCatalogue* g_catalogue = nullptr;
}  // namespace

SkinCatalogue* SkinCatalogue::installed() {
    return g_catalogue;
}

void SkinCatalogue::install(SkinCatalogue* catalogue) {
    g_catalogue = catalogue;
}

std::vector<std::string> SkinCatalogue::Names() {
    if (g_catalogue != nullptr)
        return g_catalogue->SkinNames();
    return {kDefaultSkinName};
}
