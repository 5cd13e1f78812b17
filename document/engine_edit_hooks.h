// What document edits ask of the application when they change the structure while the engine
// may run (a new wire, a module enabled or disabled): stop the engine for the change and build
// it again afterwards. The application installs its hooks; without them edits only change the
// document. GUI thread.
#pragma once

class ProjectDocument;

class EngineEditHooks {
public:
    virtual ~EngineEditHooks() = default;

    static EngineEditHooks* installed();
    // Installs hooks (none removes them); the caller keeps them alive while installed.
    static void install(EngineEditHooks* hooks);

    virtual bool IsEngineRunning() const = 0;
    // Stops the engine so that the document can change under it.
    virtual void StopEngineForChange() = 0;
    // Builds the engine again from the document's root and starts it.
    virtual void RestartEngine() = 0;
};

// Stops a running engine for the lifetime of the guard and restarts it afterwards; does nothing
// when no engine runs or no hooks are installed. The hooks are the document's when it has
// some (each plug-in instance its own engine), else the process's.
class EngineChangeGuard {
public:
    explicit EngineChangeGuard(ProjectDocument* document = nullptr);
    ~EngineChangeGuard();
    EngineChangeGuard(const EngineChangeGuard&) = delete;
    EngineChangeGuard& operator=(const EngineChangeGuard&) = delete;

private:
    EngineEditHooks* stopped_ = nullptr;
};
