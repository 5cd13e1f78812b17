// vlproject: prints a plug-in's project as the plug-in sees it — settings, embedded files,
// containers and modules with their plug values and wires, host parameters — and the messages
// that loading it and building its engine give, without a host.
//
//   vlproject PLUGIN.so | PROJECT.dat [--rate HZ] [--block FRAMES]
#include <cstdio>
#include <string>

#include "platform/text_number.h"
#include "tools/vlproject/project_report.h"

namespace {

constexpr const char* kUsage =
    "usage: vlproject PLUGIN.so|PROJECT.dat [--rate HZ] [--block FRAMES]\n"
    "  Prints the project a plug-in library carries (or a project file, read as the data file\n"
    "  beside a bare plug-in): settings, embedded files, the tree of containers and modules with\n"
    "  plug values and wires, the host parameters, and the messages of loading the project and\n"
    "  building its engine.\n"
    "  --rate HZ        sample rate for the engine build (default 44100)\n"
    "  --block FRAMES   host block size for the engine build (default 512)\n"
    "exit status: 0 the project loads and its engine builds, 1 bad command line,\n"
    "  2 the plug-in would not start, 3 the engine build is refused\n";

// Writes to stderr, so redirected report output holds no error text, and returns the status for
// main to pass on.
int usage_error(const std::string& text) {
    std::fprintf(stderr, "vlproject: %s (vlproject --help for usage)\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    double rate_hz = 44100;
    int block_frames = 512;
    // Options may stand before or after the path, and a repeated one takes its last value. Help
    // ends the run as soon as it is reached.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", kUsage);
            return 0;
        }
        if (arg == "--rate" || arg == "--block") {
            if (i + 1 >= argc)
                return usage_error(arg + " needs a value");
            // The next argument is taken whatever it looks like, so --rate -5 is refused as out of
            // range, not as an unknown option. --rate=48000 is not split and is refused as
            // unknown.
            const std::string value = argv[++i];
            const double number = vl::parse_double(value);
            if (!vl::is_number(value))
                return usage_error("not a number for " + arg + ": " + value);
            if (arg == "--rate") {
                if (number < 1 || number > 768000)
                    return usage_error("sample rate out of range (1 to 768000): " + value);
                rate_hz = number;
            } else {
                // Refuses fractions too: 512.5 casts to 512 and differs. The range tests come
                // first, so the cast sees only numbers an int can hold.
                if (number < 1 || number > 65536 || number != static_cast<int>(number))
                    return usage_error("block size out of range (1 to 65536): " + value);
                block_frames = static_cast<int>(number);
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return usage_error("unknown option " + arg);
        } else if (path.empty()) {
            // An empty argument leaves path empty and so counts as none given.
            path = arg;
        } else {
            return usage_error("more than one plug-in or project given: " + arg);
        }
    }
    if (path.empty())
        return usage_error("no plug-in or project given");
    const vl::ProjectReportResult report = vl::report_project(path, rate_hz, block_frames);
    // Printed before the status is chosen, because the report also explains why a plug-in would
    // not start.
    std::fwrite(report.text.data(), 1, report.text.size(), stdout);
    if (!report.loaded)
        return 2;
    // Relies on the line report_project writes after its trial build. A failed load is answered
    // above, since its report stops before that line and would give 3.
    return report.text.find("engine build: built") != std::string::npos ? 0 : 3;
}
