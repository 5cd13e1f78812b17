// The one error every archive read or write raises: truncated or malformed data, classes the
// reader does not know, and file failures. Loaders catch it, show its text and keep what they had.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vl {

enum class ArchiveErrorKind {
    truncated,            // the data ends before a field that must follow
    malformed,            // a length, count, tag or index the format does not allow
    unknown_class,        // a class name that the reader's class registry does not hold
    wrong_schema,         // an exact class stored with another schema number
    wrong_class,          // an object of a class other than the one the reader asked for
    too_deep,             // objects nested deeper than the reader allows
    newer_version,        // a file version above the one this program writes
    unknown_module_type,  // a module type id that the module registry does not hold
    io,                   // a file that cannot be opened, read or written
};

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(ArchiveErrorKind kind, const std::string& text, int64_t value = 0)
        : std::runtime_error(text), kind_(kind), value_(value) {}

    ArchiveErrorKind kind() const { return kind_; }
    // The number the error is about where there is one: the file version of a newer_version
    // error, the registry index of an unknown_module_type error read from an old file.
    int64_t value() const { return value_; }

private:
    ArchiveErrorKind kind_;
    int64_t value_;
};

}  // namespace vl
