// make_demo_project: writes the demo project (demo_project.h) as a project file, ready for
// embed_project to put into a copy of the plug-in library.
//
//   make_demo_project OUTPUT
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "document/module_registry.h"
#include "platform/message_sink.h"
#include "plugin/document_project_services.h"
#include "tools/make_demo_project/demo_project.h"

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: make_demo_project OUTPUT\n"
        "  Writes the demo project (a 16-voice synth with an echo, made through the document\n"
        "  API) to the project file OUTPUT, ready for embed_project.\n"
        "exit status: 0 written, 1 failed, 2 bad command line\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        const std::string problem = argc < 2   ? "needs the project file to write"
                                    : argc > 2 ? "takes one argument, the project file to write"
                                               : "unknown option " + std::string(argv[1]);
        std::fprintf(stderr, "make_demo_project: %s (make_demo_project --help)\n", problem.c_str());
        return 2;
    }
    const std::string output = argv[1];
    vl::MessageSink::instance().set_prefix("make_demo_project");
    try {
        // The services register the unit classes and build the module registry, as the
        // plug-in does at start-up: the modules take their plugs from their units' pins.
        const DocumentProjectServices services("", "");
        const std::vector<uint8_t> bytes = demo::demo_project_bytes(services.Registry());
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_demo_project: can't write %s\n", output.c_str());
            return 1;
        }
        std::printf("make_demo_project: wrote %s (%zu bytes)\n", output.c_str(), bytes.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_demo_project: %s\n", error.what());
        return 1;
    }
    return 0;
}
