// A plain-text account of a plug-in's project as the plug-in itself sees it: the settings it
// announces, the embedded files, the tree of containers and modules with their plug values and
// wires, the host parameters, and the messages that loading and building the engine give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vl {

struct ProjectReportResult {
    bool loaded = false;  // false: the plug-in would refuse to start (the report says why)
    std::string text;
};

// plugin_path: a plug-in library with an embedded project, or a project file NAME.dat (read as
// the data file beside a bare NAME.so would be). Messages are captured, not printed.
ProjectReportResult report_project(const std::string& plugin_path, double sample_rate_hz,
                                   int block_frames);

// Whether the bytes of a project file are one the plug-in will load: a project header of a
// version it reads, an archive it can read whole, and a top container. why says what is wrong.
bool check_project_bytes(const std::vector<uint8_t>& bytes, std::string& why);

}  // namespace vl
