#include "document/engine_edit_hooks.h"

namespace {
EngineEditHooks* g_hooks = nullptr;
}  // namespace

EngineEditHooks* EngineEditHooks::installed() {
    return g_hooks;
}

void EngineEditHooks::install(EngineEditHooks* hooks) {
    g_hooks = hooks;
}

EngineChangeGuard::EngineChangeGuard() {
    EngineEditHooks* hooks = EngineEditHooks::installed();
    if (hooks != nullptr && hooks->IsEngineRunning()) {
        hooks->StopEngineForChange();
        stopped_ = hooks;
    }
}

EngineChangeGuard::~EngineChangeGuard() {
    if (stopped_ != nullptr)
        stopped_->RestartEngine();
}
