// Base of the units that take audio from a sound-card input ("Sound In", "Audio In"). A plug-in
// has no sound card of its own, so nothing ever calls the device hook; the base exists so that
// those units keep their place in the class tree.
#pragma once

#include "engine/ug_base.h"

class ug_soundcard_in_base : public ug_base {
public:
    // Audio thread, from a sound-card driver when captured samples are ready. No driver exists
    // in the plug-in.
    virtual void on_device_input() = 0;
};
