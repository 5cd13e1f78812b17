// How the application turns the document into a running engine, without knowing the document's
// container classes: the builder creates and wires every unit of the root module and hands back
// the built graph, which the audio master starts and which deletes every unit when it goes.
#pragma once

#include <memory>

class ShellContainer;
class VlAudioMaster;
class VlException;
class generic_parameter;
class ug_control;

class EngineGraph {
public:
    // Makes the document forget its units, then deletes them (the whole engine).
    virtual ~EngineGraph() = default;
    // Opens the units (VlAudioMaster::Start on the root container's unit).
    virtual void Start(VlAudioMaster& master) = 0;
    // Closes the root container's unit, which closes every unit inside it.
    virtual void Close() = 0;
};

class EngineBuilder {
public:
    virtual ~EngineBuilder() = default;
    // Host resume thread: the units of every module of the root, created, wired and sorted on
    // that audio master (block size and sample rate already set). None when the build failed
    // and the builder has shown why; a builder that leaves the message to the application
    // throws VlException instead when the processing order cannot be made (a feedback path).
    virtual std::unique_ptr<EngineGraph> Build(ShellContainer& root, VlAudioMaster& master) = 0;
    // After a VlException of kind 1: highlights the wires between the modules of its two units.
    virtual void HighlightFeedback(const VlException&) {}
    // Audio thread, while a graph exists: the panel-control unit of a host parameter, or none
    // when the parameter is not a panel control with one.
    virtual ug_control* ControlUnitOf(generic_parameter&) { return nullptr; }
};
