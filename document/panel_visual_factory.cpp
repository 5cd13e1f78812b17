/*
 * Keeps one process-wide factory pointer, which is not owned and starts as null.
 */
#include "document/panel_visual_factory.h"

namespace {
PanelVisualFactory* g_installed_factory = nullptr;
}  // namespace

PanelVisualFactory* PanelVisualFactory::installed() {
    return g_installed_factory;
}

void PanelVisualFactory::install(PanelVisualFactory* factory) {
    g_installed_factory = factory;
}
