// The program chunk: the container's programs as one opaque byte block, exchanged with the host
// and carried by program (fxp) and bank (fxb) files. An archive (little-endian 32-bit numbers,
// texts with their length prefix) of: the magic 852154, the parameter count N, the N control
// ids, the program count P (1 for a program, 128 for the bank), the P program names, and N x P
// value texts, parameter by parameter and for each parameter program by program. Chunks of the
// older form (magic 852218) name the parameters by name instead of control id.
//
// Reading is strict and complete: every count is checked against the bytes left, the chunk must
// end where its last value ends, and nothing is handed on until the whole chunk has been read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int32_t kProgramChunkById = 852154;
inline constexpr int32_t kProgramChunkByName = 852218;
inline constexpr const char* kParametersNotLoadedMessage = "Some parameters could not be loaded";

struct ProgramChunk {
    bool by_name = false;                    // 852218: keys are names
    std::vector<int32_t> ids;                // 852154: one control id per parameter
    std::vector<std::string> names;          // 852218: one name per parameter
    std::vector<std::string> program_names;  // P names
    std::vector<std::string> values;         // N x P, values[key x P + program]

    size_t KeyCount() const { return by_name ? names.size() : ids.size(); }
    size_t ProgramCount() const { return program_names.size(); }
    const std::string& Value(size_t key, size_t program) const {
        return values[key * ProgramCount() + program];
    }
};

// Why a chunk was not read.
enum class ProgramChunkError {
    none,
    unknown_magic,  // neither form: not a chunk of ours
    malformed,      // counts that do not fit, a chunk cut short, bytes after its end
};

// Reads the whole chunk into out. On failure answers the reason (with a text for the message)
// and leaves out as it was.
ProgramChunkError parse_program_chunk(std::span<const uint8_t> bytes, ProgramChunk& out,
                                      std::string& reason);
// The bytes of a chunk (always the by-id form unless by_name is set).
std::vector<uint8_t> write_program_chunk(const ProgramChunk& chunk);
