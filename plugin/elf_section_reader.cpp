/*
 * Finds a section by name in the bytes of an ELF file. read_elf_section loads the whole file and
 * hands it to find_elf_section, which goes from the header to the section table, from there to the
 * table of names, and then compares the sections' names one by one.
 */
#include "plugin/elf_section_reader.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// Projects are small; a file or section above this is not one of ours.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 31;

// Subtracts instead of adding, because offset + size can wrap: offset 16 with size 2^64 - 8 would
// sum to 8 and seem to fit in 100 bytes, while 100 - 16 = 84 refuses it.
bool fits(uint64_t offset, uint64_t size, uint64_t total) {
    return offset <= total && size <= total - offset;
}

// Copies the record, since its place in the file need not be aligned for T.
template <class T>
bool read_record(const std::vector<uint8_t>& file, uint64_t offset, T& out) {
    if (!fits(offset, sizeof(T), file.size()))
        return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

}  // namespace

ElfSectionResult find_elf_section(const std::vector<uint8_t>& file, std::string_view section_name) {
    using Status = ElfSectionResult::Status;
    ElfSectionResult result;
    // Stands for every early return below; only a match or a completed search changes it.
    result.status = Status::not_elf;

    Elf64_Ehdr header;
    if (!read_record(file, 0, header))
        return result;
    // Fields are used without swapping bytes, hence little-endian only.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return result;
    if (header.e_shoff == 0 || header.e_shentsize != sizeof(Elf64_Shdr))
        return result;

    // Counts and the name table index that do not fit the header live in section 0.
    Elf64_Shdr first;
    if (!read_record(file, header.e_shoff, first))
        return result;
    uint64_t count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
    uint64_t names_index = header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx : first.sh_link;
    // The division bounds count first, so the multiplication after it cannot overflow. A file of
    // 6400 bytes allows at most 100 entries of 64 bytes.
    if (count == 0 || count > file.size() / sizeof(Elf64_Shdr) ||
        !fits(header.e_shoff, count * sizeof(Elf64_Shdr), file.size()) || names_index >= count)
        return result;

    const auto section_at = [&](uint64_t index, Elf64_Shdr& out) {
        return read_record(file, header.e_shoff + index * sizeof(Elf64_Shdr), out);
    };
    Elf64_Shdr names;
    // A NOBITS section occupies no bytes in the file, so it cannot hold the names.
    if (!section_at(names_index, names) || names.sh_type == SHT_NOBITS ||
        !fits(names.sh_offset, names.sh_size, file.size()))
        return result;

    for (uint64_t i = 0; i < count; ++i) {
        Elf64_Shdr section;
        if (!section_at(i, section))
            return result;
        if (section.sh_name >= names.sh_size)
            continue;
        const char* name =
            reinterpret_cast<const char*>(file.data() + names.sh_offset + section.sh_name);
        const size_t room = static_cast<size_t>(names.sh_size - section.sh_name);
        const size_t length = strnlen(name, room);
        // length equals room when no terminating zero lies inside the table; such a name is
        // skipped.
        if (length == room || std::string_view(name, length) != section_name)
            continue;
        // The first section with the name decides; if its contents are not in the file, no later
        // one is tried.
        if (section.sh_type == SHT_NOBITS || !fits(section.sh_offset, section.sh_size, file.size()))
            return result;
        result.status = Status::found;
        result.bytes.assign(
            file.begin() + static_cast<std::ptrdiff_t>(section.sh_offset),
            file.begin() + static_cast<std::ptrdiff_t>(section.sh_offset + section.sh_size));
        return result;
    }
    result.status = Status::no_section;
    return result;
}

ElfSectionResult read_elf_section(const std::string& path, std::string_view section_name) {
    ElfSectionResult failed;
    failed.status = ElfSectionResult::Status::unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failed;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileBytes)
        return failed;
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> file(static_cast<size_t>(size));
    // A short read counts as unreadable. An empty file skips the read and comes back as not_elf.
    if (size > 0 && !in.read(reinterpret_cast<char*>(file.data()), size))
        return failed;
    return find_elf_section(file, section_name);
}
