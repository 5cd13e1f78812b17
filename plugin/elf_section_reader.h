// Reads one named section out of a 64-bit ELF file without loading it: the way a plug-in
// library finds the project embedded in it, and the way a project inside another library is
// read without running that library's code. Every offset and size in the file is checked
// against the file before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The section a project is embedded as.
inline constexpr std::string_view kProjectSectionName = ".vl1.165";

struct ElfSectionResult {
    enum class Status {
        found,
        no_section,  // a valid ELF file without that section
        not_elf,     // not a 64-bit little-endian ELF file, or its headers are damaged
        unreadable,  // the file cannot be opened or read
    };
    Status status = Status::unreadable;
    std::vector<uint8_t> bytes;  // the section's contents when found
};

ElfSectionResult read_elf_section(const std::string& path, std::string_view section_name);
// The same over bytes already in memory.
ElfSectionResult find_elf_section(const std::vector<uint8_t>& file, std::string_view section_name);
