// What a library file's header says of the machine its code is for, read before the file is
// handed to the dynamic loader: a library built for another machine (a 32-bit ELF, a Windows
// DLL) is refused with a reason a user understands, rather than with the loader's words.
#pragma once

#include <string>

namespace vl {

enum class LibraryMachine {
    native,         // a 64-bit x86_64 ELF shared object: the loader may try it
    elf_32_bit,     // a 32-bit ELF
    elf_other,      // a 64-bit ELF for another processor
    windows,        // a Windows (PE) library, 32- or 64-bit
    not_a_library,  // too short, or no header this program knows
    unreadable,     // the file cannot be opened
};

LibraryMachine library_machine_of(const std::string& path);
// Why a library of that kind cannot run here; empty for native.
std::string library_machine_problem(LibraryMachine machine);

}  // namespace vl
