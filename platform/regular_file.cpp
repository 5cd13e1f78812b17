/*
 * Opens files for reading only after the descriptor proves to be a regular file, and checks paths
 * that are about to be replaced. The stream version builds on the descriptor version, and both
 * report refusals through the optional why text. On success the caller owns the descriptor or
 * stream and must close it.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vl {

namespace {

void tell(std::string* why, std::string text) {
    if (why != nullptr)
        *why = std::move(text);
}

}  // namespace

std::string not_regular_file_text(const std::string& path) {
    return "not a regular file (a folder, device or FIFO): " + path;
}

int open_regular_file(const std::string& path, std::string* why) {
    int fd = -1;
    // A signal can interrupt open() before it finishes; that is no failure of the file, so the
    // call is repeated.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        tell(why, "cannot open " + path);
        return -1;
    }
    struct stat info {};
    // Checks the open descriptor, not the path, so the file examined is the one later read even if
    // the name is given to another file meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        tell(why, not_regular_file_text(path));
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        tell(why, "cannot open " + path);
        return -1;
    }
    return fd;
}

std::FILE* open_regular_file_stream(const std::string& path, std::string* why) {
    const int fd = open_regular_file(path, why);
    if (fd < 0)
        return nullptr;
    // On success the stream takes over the descriptor and fclose() closes both; on failure the
    // descriptor is still ours to close.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        tell(why, "cannot open " + path);
    }
    return file;
}

bool is_regular_file_or_absent(const std::string& path, std::string* why) {
    struct stat info {};
    // stat() follows links, so a link is judged by what it points to.
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return true;  // a missing file or a dangling link: there is nothing to lose
        tell(why, "cannot open " + path);
        return false;
    }
    if (S_ISREG(info.st_mode))
        return true;
    tell(why, not_regular_file_text(path));
    return false;
}

}  // namespace vl
