/*
 * Holds one process-wide factory pointer, null until installed and not owned here.
 */
#include "document/control_look_factory.h"

namespace {
ControlLookFactory* g_factory = nullptr;
}  // namespace

ControlLookFactory* ControlLookFactory::installed() {
    return g_factory;
}

void ControlLookFactory::install(ControlLookFactory* factory) {
    g_factory = factory;
}
