// vlhost's editor mode: the plug-in's editor opened in an X11 top-level window as a host opens
// it, idled, given clicks and keys through the X server, and grabbed into a PNG.
#pragma once

#include "hosting/vst_wrapper.h"
#include "tools/vlhost/vlhost_options.h"

namespace vl {

// 0 when the editor opened, took its idle calls and closed (and the grab was written); else the
// exit status to end with (the reason is printed).
int run_editor_mode(const VlhostOptions& options, VST_Wrapper& plugin);

}  // namespace vl
