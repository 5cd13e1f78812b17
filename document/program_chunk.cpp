/*
 * Converts a ProgramChunk to and from its archive bytes. The reader and the writer follow the same
 * field order, so a change to one must be mirrored in the other. The reader fills a local chunk,
 * checks each count before reading what it governs, and turns archive errors into a result code
 * with a reason text. The writer takes its counts from the key and program name vectors, so values
 * must hold keys x programs entries for the result to be readable.
 */
#include "document/program_chunk.h"

#include <utility>

#include "platform/archive.h"
#include "platform/archive_class_registry.h"
#include "platform/text_number.h"

namespace {

// The smallest text: its one-byte length prefix.
constexpr size_t kMinTextBytes = 1;
constexpr size_t kIdBytes = 4;

// A chunk names no classes: it is read with an empty class table.
const vl::ArchiveClassRegistry& no_classes() {
    // Built on the first call and kept until exit, so the returned reference stays valid for as
    // long as an archive may use it.
    static const vl::ArchiveClassRegistry registry;
    return registry;
}

// A count read as a signed 32-bit number: refused when negative or when its elements, at their
// smallest, cannot fit in what is left.
uint32_t read_checked_count(vl::Archive& ar, size_t min_bytes_each, const char* what) {
    const int32_t count = ar.read_i32();
    // The sign is tested before the widening cast below, which would turn -1 into
    // 18446744073709551615.
    if (count < 0) {
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                               std::string("negative ") + what + " " + vl::format_int(count));
    }
    ar.require_elements(static_cast<uint64_t>(count), min_bytes_each);
    return static_cast<uint32_t>(count);
}

}  // namespace

ProgramChunkError parse_program_chunk(std::span<const uint8_t> bytes, ProgramChunk& out,
                                      std::string& reason) {
    ProgramChunk chunk;
    try {
        vl::Archive ar = vl::Archive::reading(bytes, no_classes());
        const int32_t magic = ar.read_i32();
        if (magic != kProgramChunkById && magic != kProgramChunkByName) {
            reason = "not a program chunk (it begins with " + vl::format_int(magic) + ")";
            return ProgramChunkError::unknown_magic;
        }
        chunk.by_name = magic == kProgramChunkByName;
        // The form sets the smallest key size: with 10 bytes left, a count of 3 is refused for ids
        // (12 bytes) but passes for names (3 bytes).
        const uint32_t keys =
            read_checked_count(ar, chunk.by_name ? kMinTextBytes : kIdBytes, "parameter count");
        if (chunk.by_name) {
            chunk.names.reserve(keys);
            for (uint32_t i = 0; i < keys; ++i)
                chunk.names.push_back(ar.read_text());
        } else {
            chunk.ids.reserve(keys);
            for (uint32_t i = 0; i < keys; ++i)
                chunk.ids.push_back(ar.read_i32());
        }
        const uint32_t programs = read_checked_count(ar, kMinTextBytes, "program count");
        chunk.program_names.reserve(programs);
        for (uint32_t p = 0; p < programs; ++p)
            chunk.program_names.push_back(ar.read_text());
        // Multiplied in 64 bits: 70000 x 70000 is 4900000000, which would wrap to 605032704 in 32
        // bits. The product needs its own check, since two counts that each fit do not make their
        // product fit.
        const uint64_t value_count = static_cast<uint64_t>(keys) * programs;
        ar.require_elements(value_count, kMinTextBytes);
        chunk.values.reserve(static_cast<size_t>(value_count));
        // Read flat in file order, which is the order Value() indexes: with 3 programs, key 1 and
        // program 2 is entry 1 x 3 + 2 = 5.
        for (uint64_t v = 0; v < value_count; ++v)
            chunk.values.push_back(ar.read_text());
        if (!ar.at_end()) {
            reason = vl::format_int(static_cast<int64_t>(ar.remaining())) +
                     " bytes after the end of the program data";
            return ProgramChunkError::malformed;
        }
    } catch (const vl::ArchiveError& error) {
        reason = error.what();
        return ProgramChunkError::malformed;
    }
    // Reached only on success; every earlier return leaves out untouched.
    out = std::move(chunk);
    return ProgramChunkError::none;
}

std::vector<uint8_t> write_program_chunk(const ProgramChunk& chunk) {
    vl::Archive ar = vl::Archive::writing();
    ar.write_i32(chunk.by_name ? kProgramChunkByName : kProgramChunkById);
    // KeyCount() follows by_name, so the key vector of the other form is neither counted nor
    // written.
    ar.write_i32(static_cast<int32_t>(chunk.KeyCount()));
    if (chunk.by_name) {
        for (const std::string& name : chunk.names)
            ar.write_text(name);
    } else {
        for (int32_t id : chunk.ids)
            ar.write_i32(id);
    }
    ar.write_i32(static_cast<int32_t>(chunk.ProgramCount()));
    for (const std::string& name : chunk.program_names)
        ar.write_text(name);
    // No count precedes the values; the reader derives it from the two counts above.
    for (const std::string& value : chunk.values)
        ar.write_text(value);
    return ar.take_bytes();
}
