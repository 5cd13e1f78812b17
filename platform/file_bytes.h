// Reading a whole file into memory, refusing files larger than the caller allows before any
// allocation is made for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vl {

// True with the file's bytes in `bytes`; false with the reason, naming the path, in `error` when
// the file is missing, unreadable, not a regular file (never waiting on a FIFO) or larger than
// max_bytes.
bool read_file_bytes(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& bytes,
                     std::string& error);

}  // namespace vl
