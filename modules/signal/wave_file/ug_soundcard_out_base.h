// Base of the units that send audio to a sound-card output ("Sound Out", "Audio Out"). Without
// a sound card the hooks do nothing; the WAV writer gives them their meaning for files.
#pragma once

#include "engine/ug_base.h"

class ug_soundcard_out_base : public ug_base {
public:
    // Seconds of sound this output has played or written.
    virtual double get_time_seconds() const { return 0.0; }
    // Ends the output (and asks the engine to stop, where the output decides the run's length).
    virtual void stop_output() {}
    // Audio thread, from a sound-card driver that wants samples. No driver exists in the plug-in.
    virtual void on_device_output() {}
};
