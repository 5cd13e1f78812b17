#include "platform/file_bytes.h"

#include <fstream>

namespace vl {

bool read_file_bytes(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& bytes,
                     std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0 || static_cast<uint64_t>(length) > max_bytes) {
        error = "cannot read " + path;
        return false;
    }
    in.seekg(0);
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(data.data()), length)) {
        error = "cannot read " + path;
        return false;
    }
    bytes = std::move(data);
    return true;
}

}  // namespace vl
