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
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make_demo_project OUTPUT\n");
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
