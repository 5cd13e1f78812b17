// Program (fxp) and bank (fxb) files of the VST 2 format: parameter programs and banks, and chunk
// programs and banks. Header words are big-endian; every count and size is checked against the
// file. The hosted plug-ins and the project's own programs both read and write them here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vst2/aeffect.h"

namespace vl {

// The magic words, written big-endian so that their characters stand in reading order.
inline constexpr int32_t kFxChunkMagic = four_char_code('C', 'c', 'n', 'K');
inline constexpr int32_t kFxParamsProgramMagic = four_char_code('F', 'x', 'C', 'k');
inline constexpr int32_t kFxChunkProgramMagic = four_char_code('F', 'P', 'C', 'h');
inline constexpr int32_t kFxParamsBankMagic = four_char_code('F', 'x', 'B', 'k');
inline constexpr int32_t kFxChunkBankMagic = four_char_code('F', 'B', 'C', 'h');

// Where the chunk size word stands in chunk files.
inline constexpr size_t kFxProgramChunkSizeOffset = 56;
inline constexpr size_t kFxBankChunkSizeOffset = 156;
// Bytes of the program name field.
inline constexpr size_t kFxNameBytes = 28;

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

// How a file is laid out where writers differ.
struct FxEncodeOptions {
    // The byte-size word counts what follows it; false leaves it 0.
    bool byte_size = true;
    // Characters of a program name written into its 28-byte field (the rest stays zero).
    size_t name_chars = kFxNameBytes - 1;
};

// On failure answers false with a reason and leaves out as it was.
bool parse_fx_file(const uint8_t* data, size_t size, FxFile& out, std::string& error);
bool read_fx_file(const std::string& path, FxFile& out, std::string& error);
std::vector<uint8_t> encode_fx_file(const FxFile& file, const FxEncodeOptions& options = {});

}  // namespace vl
