/*
 * Puts an already parsed program or bank file into a loaded plug-in by calls on its wrapper. The
 * checks that can refuse the file come before the first call that changes the plug-in, so a
 * refusal leaves it as it was. After them a chunk goes over whole, while parameter files are
 * written program by program.
 */
#include "hosting/fx_program_file.h"

#include <algorithm>

#include "hosting/vst_wrapper.h"
#include "platform/vst2/aeffect.h"

namespace vl {

bool apply_fx_file(const FxFile& file, VST_Wrapper& plugin, std::string& error) {
    if (!plugin.IsLoaded())
        return (error = "no plug-in loaded", false);
    if (file.fx_id != plugin.UniqueId())
        return (error = "the file was made for another plug-in", false);
    if (file.IsChunk()) {
        if ((plugin.Flags() & EFFECT_PROGRAMS_ARE_CHUNKS) == 0)
            return (error = "the plug-in takes no chunks", false);
        if (file.chunk.empty())
            return (error = "empty chunk", false);
        // Plug-ins answer setChunk as they like (many answer 0 and take it): not a refusal.
        plugin.SetChunk(file.chunk.data(), static_cast<intptr_t>(file.chunk.size()),
                        file.kind == FxFile::Kind::kChunkProgram);
        if (file.kind == FxFile::Kind::kChunkProgram && !file.chunk_program_name.empty())
            plugin.SetProgramName(file.chunk_program_name);
        return true;
    }
    auto apply_program = [&](const FxProgram& program) {
        // The shorter side decides: 10 values for a plug-in with 8 parameters write 0 to 7, and 5
        // values leave parameters 5 to 7 alone.
        const auto count =
            std::min<size_t>(program.params.size(), static_cast<size_t>(plugin.NumParams()));
        for (size_t i = 0; i < count; ++i)
            plugin.SetParameter(static_cast<int32_t>(i), program.params[i]);
        if (!program.name.empty())
            plugin.SetProgramName(program.name);
    };
    if (file.kind == FxFile::Kind::kParamsProgram) {
        if (!file.programs.empty())
            apply_program(file.programs.front());
        return true;
    }
    const auto programs =
        std::min<int32_t>(static_cast<int32_t>(file.programs.size()), plugin.NumPrograms());
    for (int32_t p = 0; p < programs; ++p) {
        // The calls in apply_program name no program and act on the current one, so it must be
        // selected first.
        plugin.SetProgram(p);
        apply_program(file.programs[static_cast<size_t>(p)]);
    }
    // The loop leaves the last program selected. With 3 programs written, a stored current program
    // of 7 becomes 2.
    if (programs > 0)
        plugin.SetProgram(std::clamp(file.current_program, 0, programs - 1));
    return true;
}

}  // namespace vl
