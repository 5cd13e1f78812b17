// Putting a program (fxp) or bank (fxb) file into a hosted VST 2 plug-in. The file format itself
// (shared with the project's own programs) is platform/fx_file.h.
#pragma once

#include <string>

#include "platform/fx_file.h"

namespace vl {

class VST_Wrapper;

// Puts a file's state into a loaded plug-in: the chunk, or the programs' names and parameter
// values (no more programs or parameters than the plug-in has). Refuses a file made for
// another plug-in (other unique id) and a chunk file for a plug-in without chunks.
bool apply_fx_file(const FxFile& file, VST_Wrapper& plugin, std::string& error);

}  // namespace vl
