// What the host endpoint units need of the plug-in that runs them. The units find it as the
// engine host of their audio master (the application object implements both); an engine
// without one runs the units all the same, replacing the outputs and with a ring of the
// default size.
#pragma once

class ug_vst_in;
class ug_vst_out;
class VlAudioMaster;

class HostEndpointOwner {
public:
    virtual ~HostEndpointOwner() = default;

    // Engine start and stop (the host's resume and suspend thread): the unit that carries the
    // host's input or output while it is open; none once it closed.
    virtual void set_host_input_unit(ug_vst_in* unit) = 0;
    virtual void set_host_output_unit(ug_vst_out* unit) = 0;
    // Audio thread, on the output unit's first block of a run: true when the host's outputs
    // are to be replaced, false when the unit adds into them.
    virtual bool host_replaces_outputs() const = 0;
    // Engine start: the largest host block the engine will be given, in frames.
    virtual int host_block_frames() const = 0;

    // The owner of a unit's engine, or none.
    static HostEndpointOwner* of(const VlAudioMaster* master);
};
