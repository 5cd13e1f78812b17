/*
 * Writes a file under a temporary name and gives it the target's name at the end. open() creates
 * the temporary file, the caller writes through stream(), and then either commit() renames it or
 * abandon() deletes it. A non-null file_ means that a temporary file is pending; the destructor
 * abandons one that was never committed.
 */
#include "platform/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/regular_file.h"

namespace vl {

namespace {

void tell(std::string* why, std::string text) {
    if (why != nullptr)
        *why = std::move(text);
}

}  // namespace

bool replacing_file::open(const std::string& target, std::string* why, folder target_folder) {
    // Reopening drops a file that is still pending, so one object never holds two.
    abandon();
    if (!is_regular_file_or_absent(target, why))
        return false;
    const std::string parent = directory_part(target);
    if (!parent.empty() && target_folder == folder::make_when_missing) {
        // The error is not examined here: if the folder is still missing, mkostemp fails below and
        // reports it.
        std::error_code error;
        std::filesystem::create_directories(parent, error);
    }
    // Hidden, so a folder listing shows only finished takes; the random part keeps two
    // writers of one name apart.
    std::string pattern = parent + "." + file_name_only(target) + ".XXXXXX";
    // mkostemp writes the random characters over the X's, so it needs a writable, zero-terminated
    // buffer. For "takes/a.wav" the pattern is "takes/.a.wav.XXXXXX"; staying in the target's
    // folder matters because rename() cannot move a file across file systems.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        tell(why, "cannot create a file beside " + target);
        return false;
    }
    // mkostemp makes the file for its owner alone; a recording is an ordinary file.
    ::fchmod(fd, 0644);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        ::close(fd);
        ::unlink(name.data());
        tell(why, "cannot create a file beside " + target);
        return false;
    }
    target_ = target;
    temporary_ = name.data();
    return true;
}

bool replacing_file::commit() {
    if (file_ == nullptr)
        return false;
    // fclose() writes out what is still buffered, so a full disk may show only here. The stream is
    // gone even when it fails, hence file_ is cleared either way.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    return true;
}

void replacing_file::abandon() {
    // Nothing is pending before open() or after commit(), so the destructor then leaves the
    // finished file alone.
    if (file_ == nullptr)
        return;
    std::fclose(file_);
    file_ = nullptr;
    ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace vl
