/*
 * Classifies a library file from its leading bytes and words the reason when it cannot run here.
 * Only the header is read; no code from the file is loaded. The ELF test comes first and needs 20
 * bytes, while the DOS test needs all 64, because the PE offset sits in the last four of them.
 */
#include "hosting/library_machine.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace vl {

namespace {

constexpr uint8_t kElfMagic[] = {0x7F, 'E', 'L', 'F'};
constexpr size_t kElfClassOffset = 4;
constexpr size_t kElfMachineOffset = 18;
constexpr uint8_t kElfClass32 = 1;
constexpr uint8_t kElfClass64 = 2;
constexpr uint16_t kElfMachineX86_64 = 62;
// The machine field starts at byte 18 and is two bytes long, so 20 bytes are enough to judge an
// ELF file.
constexpr size_t kElfHeaderBytes = 20;
constexpr size_t kDosHeaderBytes = 64;
constexpr size_t kPeOffsetField = 0x3C;

uint16_t little_endian_16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t little_endian_32(const uint8_t* bytes) {
    // The casts come before the shifts because a plain byte is promoted to signed int, where a top
    // byte of 0x80 or more would reach the sign bit.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// A DOS header whose PE offset leads to "PE\0\0" inside the file.
bool is_windows_library(std::ifstream& file, const std::array<uint8_t, kDosHeaderBytes>& head) {
    const uint32_t pe_offset = little_endian_32(head.data() + kPeOffsetField);
    file.clear();
    file.seekg(pe_offset);
    std::array<char, 4> signature{};
    file.read(signature.data(), signature.size());
    // An offset near or past the end of the file yields fewer than four bytes, so the count is
    // tested too. The signature holds zero bytes, at which a string comparison would stop.
    return file.gcount() == static_cast<std::streamsize>(signature.size()) &&
           std::memcmp(signature.data(), "PE\0\0", signature.size()) == 0;
}

}  // namespace

LibraryMachine library_machine_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return LibraryMachine::unreadable;
    std::array<uint8_t, kDosHeaderBytes> head{};
    file.read(reinterpret_cast<char*>(head.data()), head.size());
    const size_t got = static_cast<size_t>(file.gcount());
    if (got >= kElfHeaderBytes && std::memcmp(head.data(), kElfMagic, sizeof kElfMagic) == 0) {
        const uint8_t elf_class = head[kElfClassOffset];
        // The class is settled before the machine field is looked at, so a 32-bit file is reported
        // as such whatever its processor.
        if (elf_class == kElfClass32)
            return LibraryMachine::elf_32_bit;
        if (elf_class != kElfClass64)
            return LibraryMachine::not_a_library;
        return little_endian_16(head.data() + kElfMachineOffset) == kElfMachineX86_64
                   ? LibraryMachine::native
                   : LibraryMachine::elf_other;
    }
    if (got == kDosHeaderBytes && head[0] == 'M' && head[1] == 'Z' &&
        is_windows_library(file, head))
        return LibraryMachine::windows;
    return LibraryMachine::not_a_library;
}

std::string library_machine_problem(LibraryMachine machine) {
    switch (machine) {
        case LibraryMachine::native:
            return {};
        case LibraryMachine::elf_32_bit:
            return "a 32-bit library: this program runs only 64-bit x86_64 Linux libraries";
        case LibraryMachine::elf_other:
            return "a library for another processor: this program runs only x86_64 Linux "
                   "libraries";
        case LibraryMachine::windows:
            return "a Windows library: this program runs only 64-bit x86_64 Linux libraries";
        case LibraryMachine::not_a_library:
            return "not a library";
        case LibraryMachine::unreadable:
            return "the file cannot be opened";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "not a library";
}

}  // namespace vl
