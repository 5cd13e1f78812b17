/*
 * Turns a document's container into an engine graph by having the project engine built from it and
 * wrapping the result in an adapter that owns it. A root of another type, or a failed build, gives
 * null.
 */
#include "plugin/document_engine_builder.h"

#include "document/container.h"
#include "document/cug.h"
#include "document/project_engine.h"
#include "engine/ug_control.h"
#include "plugin/document_shell_container.h"

namespace {

class DocumentEngineGraph : public EngineGraph {
public:
    explicit DocumentEngineGraph(std::unique_ptr<ProjectEngine> engine)
        : engine_(std::move(engine)) {}
    // The project engine closes what it started, makes every module forget its unit and
    // deletes the units.
    ~DocumentEngineGraph() override = default;

    // The audio master passed here is ignored: the engine received its own in Build.
    void Start(VlAudioMaster&) override { engine_->Start(); }
    void Close() override { engine_->Close(); }

private:
    std::unique_ptr<ProjectEngine> engine_;
};

}  // namespace

std::unique_ptr<EngineGraph> DocumentEngineBuilder::Build(ShellContainer& root,
                                                          VlAudioMaster& master) {
    auto* view = dynamic_cast<DocumentShellContainer*>(&root);
    if (view == nullptr)
        return nullptr;
    std::unique_ptr<ProjectEngine> engine = ProjectEngine::Build(view->Container(), master);
    if (engine == nullptr)
        return nullptr;
    return std::make_unique<DocumentEngineGraph>(std::move(engine));
}

ug_control* DocumentEngineBuilder::ControlUnitOf(generic_parameter& parameter) {
    // Audio thread: casts and a pointer read only.
    auto* module = dynamic_cast<CUG*>(&parameter);
    // Null when the parameter is not a CUG, the module has no unit, or the unit is of another
    // type.
    return module != nullptr ? dynamic_cast<ug_control*>(module->Unit()) : nullptr;
}
