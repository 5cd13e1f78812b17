/*
 * Implements reading with a position over two sources, a stdio stream that the object owns and
 * closes, and a borrowed span of bytes. Both refuse to seek past the length but accept the end
 * itself, where a read gives 0 bytes. A read that gets fewer bytes than asked reports the smaller
 * count.
 */
#include "document/opened_file.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/regular_file.h"

std::unique_ptr<DiskFile> DiskFile::Open(const std::string& path) {
    std::FILE* file = vl::open_regular_file_stream(path);
    if (file == nullptr)
        return nullptr;
    struct stat info {};
    // The check is made on the open stream, not on the path, so it describes the very file that
    // will be read even if the path has since been replaced. The size found here becomes the fixed
    // Length and the limit for Seek; later growth of the file does not change either.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        // No DiskFile owns the stream yet, so it has to be closed by hand on this way out.
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<DiskFile>(new DiskFile(file, static_cast<uint64_t>(info.st_size)));
}

DiskFile::~DiskFile() {
    std::fclose(file_);
}

size_t DiskFile::Read(void* destination, size_t size) {
    // With an element size of 1 the result is a count of bytes. A short count can mean the end of
    // the file or a read error; the two are not told apart.
    return std::fread(destination, 1, size, file_);
}

bool DiskFile::Seek(uint64_t position) {
    if (position > length_)
        return false;
    return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
}

uint64_t DiskFile::Position() const {
    const off_t position = ftello(file_);
    // ftello answers -1 on failure, which would turn into a huge unsigned position, so a failure
    // is reported as 0.
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

size_t MemoryFile::Read(void* destination, size_t size) {
    // Cannot wrap below zero, because Seek and Read both keep the position at or under the size.
    // For 10 bytes at position 8, a request for 4 copies 2 and moves to 10; the next read returns
    // 0.
    const uint64_t left = bytes_.size() - position_;
    const size_t count = size < left ? size : static_cast<size_t>(left);
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0)
        std::memcpy(destination, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

bool MemoryFile::Seek(uint64_t position) {
    if (position > bytes_.size())
        return false;
    position_ = position;
    return true;
}
