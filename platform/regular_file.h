// Opening a file that a project, a preset or a host names. Such a name may be a FIFO (opening
// it waits for a writer that never comes, inside the host's call), a device (it reads without
// end) or a folder: only regular files are opened. The open itself never blocks: it is made
// non-blocking, the descriptor is checked with fstat, and only then is blocking restored.
#pragma once

#include <cstdio>
#include <string>

namespace vl {

// The descriptor of a regular file opened for reading (close-on-exec), or -1 with the reason,
// naming the path, in `why` (when given): missing or unreadable, or not a regular file.
int open_regular_file(const std::string& path, std::string* why = nullptr);

// The same as a binary stream ("rb"); none on refusal.
std::FILE* open_regular_file_stream(const std::string& path, std::string* why = nullptr);

// True when nothing exists at the path or it is (or links to) a regular file; false with the
// reason for a folder, FIFO, device or socket. Never opens the path.
bool is_regular_file_or_absent(const std::string& path, std::string* why = nullptr);

// The reason given for a path that exists but is no regular file.
std::string not_regular_file_text(const std::string& path);

}  // namespace vl
