// The engine of the project's document (project_engine.h) behind the application's builder
// interface: the root container view's CContainer builds its units on the audio master, a failed
// build has shown why and leaves nothing, and host parameters reach the units of the panel
// controls they stand for.
#pragma once

#include <memory>

#include "plugin/engine_builder.h"

class DocumentEngineBuilder : public EngineBuilder {
public:
    // None when the root is no document container or the build failed (a feedback path has
    // had its wires highlighted and its message shown; a module whose unit is not built has
    // been named).
    std::unique_ptr<EngineGraph> Build(ShellContainer& root, VlAudioMaster& master) override;
    // The build highlights feedback paths itself, before it deletes the units.
    void HighlightFeedback(const VlException&) override {}
    // The unit of a panel-control module; none for parameters that are no module or have none.
    ug_control* ControlUnitOf(generic_parameter& parameter) override;
};
