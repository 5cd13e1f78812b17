// The engine of the interim container (interim_container.h): a "VST Input" unit and a "VST
// Output" unit made from the host modules the shell added, host channel k passed to host
// channel k and MIDI in to MIDI out as the top container's plugs allow. To be replaced by the
// document containers' own engine building.
#pragma once

#include <memory>

#include "plugin/engine_builder.h"

class InterimEngineBuilder : public EngineBuilder {
public:
    std::unique_ptr<EngineGraph> Build(ShellContainer& root, VlAudioMaster& master) override;
    int builds() const { return builds_; }

private:
    int builds_ = 0;
};
