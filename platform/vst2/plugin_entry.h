// What every exported entry of a plug-in library does, so that each of the library's two
// exports ("VSTPluginMain", and "main" through an asm label) is one call of run_plugin_entry
// with the plug-in's factory; tools/test_effect shows the pattern. Link the library with
// tools/test_effect/exports.map so that nothing else is exported.
#pragma once

#include "platform/vst2/aeffect.h"

namespace vl {

class AudioEffect;

// Builds the plug-in object; answers null when it cannot.
using EffectFactory = AudioEffect* (*)(HostCallback host);

// Asks the host for its interface version (no plug-in for a host that answers 0), then builds
// the object. Nothing thrown inside gets out into the host. Host thread that loads the library.
AEffect* run_plugin_entry(HostCallback host, EffectFactory factory);

}  // namespace vl
