/*
 * Keeps the process-wide hooks pointer and wraps a structural edit in an engine stop and restart.
 */
#include "document/engine_edit_hooks.h"

#include "document/project_document.h"

namespace {
EngineEditHooks* g_hooks = nullptr;
}  // namespace

EngineEditHooks* EngineEditHooks::installed() {
    return g_hooks;
}

void EngineEditHooks::install(EngineEditHooks* hooks) {
    g_hooks = hooks;
}

EngineChangeGuard::EngineChangeGuard(ProjectDocument* document) {
    EngineEditHooks* hooks = document != nullptr ? document->EngineHooks() : nullptr;
    // The installed hooks also serve a null document.
    if (hooks == nullptr)
        hooks = EngineEditHooks::installed();
    if (hooks != nullptr && hooks->IsEngineRunning()) {
        hooks->StopEngineForChange();
        // Remembered so that the destructor restarts through the same hooks, even if others are
        // installed meanwhile.
        stopped_ = hooks;
    }
}

EngineChangeGuard::~EngineChangeGuard() {
    if (stopped_ != nullptr)
        stopped_->RestartEngine();
}
