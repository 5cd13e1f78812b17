// embed_project: puts a project into a built plug-in library, the way the plug-in finds it at
// start-up: the project file's bytes scrambled, then added to a copy of the library as its
// project section (objcopy, from binutils). A section already there is replaced.
//
//   embed_project PROJECT LIBRARY [OUTPUT]     (OUTPUT defaults to LIBRARY, replaced whole)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_sink.h"
#include "plugin/elf_section_reader.h"
#include "plugin/project_scrambler.h"
#include "tools/vlproject/project_report.h"

// Handed to the child in run, so that objcopy sees the same environment as this tool.
extern char** environ;

namespace {

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file gives an empty vector and true; whether that is a project is left to
    // check_project_bytes.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Runs a program with its arguments, no shell; answers its exit status (-1 when it did not run).
int run(const std::vector<std::string>& arguments) {
    // The pointers borrow the strings' own storage, so arguments must stay unchanged until the
    // child is started. The closing null is how the child finds the end of the list.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // Looks the program up in PATH, and reports failure through its return value, not through
    // errno.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    // A child ended by a signal has no exit status and gives -1 as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "embed_project: %s\n", text.c_str());
    return 1;
}

constexpr const char* kUsage =
    "usage: embed_project PROJECT LIBRARY [OUTPUT]\n"
    "  Puts the project file PROJECT into a copy of the plug-in library LIBRARY, where the\n"
    "  plug-in reads it at start-up, and writes the result to OUTPUT (default: LIBRARY,\n"
    "  replaced whole). The project is checked first: one the plug-in would not load is refused.\n"
    "exit status: 0 embedded, 1 refused or failed, 2 bad command line\n";

}  // namespace

int main(int argc, char** argv) {
    // Options are handled before the arguments are counted, so --help works without any paths. A
    // file whose name starts with a dash has to be given as ./-name.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::printf("%s", kUsage);
            return 0;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "embed_project: unknown option %s (embed_project --help)\n",
                         argv[i]);
            return 2;
        }
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(
            stderr, "embed_project: %s (embed_project --help)\n",
            argc < 3 ? "needs a project file and a plug-in library" : "too many arguments");
        return 2;
    }
    vl::MessageSink::instance().set_prefix("embed_project");
    vl::MessageSink::instance().set_echo(false);
    const std::string project = argv[1];
    const std::string library = argv[2];
    const std::string output = argc == 4 ? argv[3] : library;

    std::vector<uint8_t> bytes;
    if (!read_file(project, bytes))
        return fail("cannot read the project file " + project);
    std::string why;
    // The check needs the plain bytes, so it comes before the scrambling, and a refusal here
    // leaves no temporary file behind.
    if (!vl::check_project_bytes(bytes, why))
        return fail(project + " is not a project the plug-in can load: " + why);
    // A library without the section passes both tests below. Whether it was found matters again
    // when the objcopy command is put together.
    const ElfSectionResult existing = read_elf_section(library, kProjectSectionName);
    if (existing.status == ElfSectionResult::Status::unreadable)
        return fail("cannot read the library " + library);
    if (existing.status == ElfSectionResult::Status::not_elf)
        return fail(library + " is not a 64-bit ELF library");

    // Both files stand beside the output, so the final rename stays within one directory. Two runs
    // with the same output would share these names and must not overlap.
    const std::string scrambled = output + ".project.tmp";
    const std::string staged = output + ".tmp";
    // Works in place: from here on bytes holds the scrambled form, which is what gets written and
    // later compared with the section read back.
    toggle_project_scrambling(bytes);
    if (!write_file(scrambled, bytes))
        return fail("cannot write " + scrambled);

    const std::string section(kProjectSectionName);
    std::vector<std::string> command{"objcopy"};
    if (existing.status == ElfSectionResult::Status::found)
        command.push_back("--remove-section=" + section);
    // The flags leave out "alloc", so the section takes room in the file but is not mapped into
    // memory when the library is loaded. The result goes to the staged file, and the library
    // itself stays as it was until the rename, even when it is also the output.
    command.insert(command.end(),
                   {"--add-section", section + "=" + scrambled, "--set-section-flags",
                    section + "=readonly,contents", library, staged});
    const int status = run(command);
    std::error_code ignored;
    std::filesystem::remove(scrambled, ignored);
    if (status != 0) {
        std::filesystem::remove(staged, ignored);
        return fail("objcopy failed (" + std::to_string(status) + ")");
    }

    // The new library must give back exactly what was embedded before it replaces anything.
    ElfSectionResult check = read_elf_section(staged, kProjectSectionName);
    // bytes is still scrambled here and so is the section, so the two are compared without undoing
    // anything.
    if (check.status != ElfSectionResult::Status::found || check.bytes != bytes) {
        std::filesystem::remove(staged, ignored);
        return fail("the section did not read back as written");
    }
    // The staged file takes the library's permissions before it gets the final name. An error in
    // setting them does not stop the run.
    std::filesystem::permissions(staged, std::filesystem::status(library).permissions(), ignored);
    std::filesystem::rename(staged, output, ignored);
    // The rename clears the code when it succeeds, so this tests the rename alone and not the
    // permissions call before it.
    if (ignored)
        return fail("cannot replace " + output);
    std::printf("embedded %zu bytes into %s\n", bytes.size(), output.c_str());
    return 0;
}
