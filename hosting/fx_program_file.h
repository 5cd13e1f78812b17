// Program (fxp) and bank (fxb) files of VST 2 plug-ins, for loading a saved state into a hosted
// plug-in: parameter programs and banks, and chunk programs and banks. Words are big-endian;
// every count and size is checked against the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl {

class VST_Wrapper;

struct FxProgram {
    std::string name;
    std::vector<float> params;
};

struct FxFile {
    enum class Kind {
        kParamsProgram,  // 'FxCk'
        kChunkProgram,   // 'FPCh'
        kParamsBank,     // 'FxBk'
        kChunkBank,      // 'FBCh'
    };
    Kind kind = Kind::kParamsProgram;
    int32_t version = 1;
    int32_t fx_id = 0;
    int32_t fx_version = 0;
    int32_t num_programs = 0;         // banks; 1 for a program file
    int32_t current_program = 0;      // banks of version 2 and later
    std::vector<FxProgram> programs;  // parameter files: one per program
    std::string chunk_program_name;   // chunk program files
    std::vector<uint8_t> chunk;       // chunk files

    bool IsChunk() const { return kind == Kind::kChunkProgram || kind == Kind::kChunkBank; }
    bool IsBank() const { return kind == Kind::kParamsBank || kind == Kind::kChunkBank; }
};

// On failure answers false with a reason and leaves out as it was.
bool parse_fx_file(const uint8_t* data, size_t size, FxFile& out, std::string& error);
bool read_fx_file(const std::string& path, FxFile& out, std::string& error);
std::vector<uint8_t> encode_fx_file(const FxFile& file);

// Puts a file's state into a loaded plug-in: the chunk, or the programs' names and parameter
// values (no more programs or parameters than the plug-in has). Refuses a file made for
// another plug-in (other unique id) and a chunk file for a plug-in without chunks.
bool apply_fx_file(const FxFile& file, VST_Wrapper& plugin, std::string& error);

}  // namespace vl
