// A file written through a temporary file beside its target: the target is replaced, by one
// rename, only when the writer commits. Until then (and after an abandon, a refused file or a
// crash) whatever had the target's name stays as it was, so a recording that holds nothing, or
// stops half-way, never costs the last good take.
#pragma once

#include <cstdio>
#include <string>

namespace vl {

class replacing_file {
public:
    replacing_file() = default;
    ~replacing_file() { abandon(); }
    replacing_file(const replacing_file&) = delete;
    replacing_file& operator=(const replacing_file&) = delete;

    enum class folder { must_exist, make_when_missing };
    // Creates the temporary file (unique, never through an existing name) in the target's
    // folder, making that folder first when asked to. False, with the reason naming the
    // target, when the target exists and is not a regular file or nothing can be created there.
    bool open(const std::string& target, std::string* why = nullptr,
              folder target_folder = folder::must_exist);
    bool is_open() const { return file_ != nullptr; }
    // The temporary file's stream, for writing and seeking; none when not open.
    std::FILE* stream() const { return file_; }
    const std::string& target() const { return target_; }
    const std::string& temporary_path() const { return temporary_; }

    // Closes the temporary file and renames it over the target. False when closing or the
    // rename fails; the temporary file is removed then and the target left alone.
    bool commit();
    // Closes and removes the temporary file; the target is not touched.
    void abandon();

private:
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
};

}  // namespace vl
