/*
 * Opens the file, measures the open stream rather than the path, checks the size against the limit
 * and only then allocates and reads.
 */
#include "platform/file_bytes.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "platform/regular_file.h"

namespace vl {

bool read_file_bytes(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& bytes,
                     std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(open_regular_file_stream(path, &error),
                                                       &std::fclose);
    if (!in)
        return false;
    struct stat info {};
    if (::fstat(::fileno(in.get()), &info) != 0 || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > max_bytes) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<uint8_t> data(static_cast<size_t>(info.st_size));
    // A file that shrank since it was measured gives a short read and fails; bytes is replaced
    // only after a full read.
    if (std::fread(data.data(), 1, data.size(), in.get()) != data.size()) {
        error = "cannot read " + path;
        return false;
    }
    bytes = std::move(data);
    return true;
}

}  // namespace vl
