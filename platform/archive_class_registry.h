// The classes a reader may create from an archive, found by the name the archive carries. Filled
// explicitly at start-up by each library that has archived classes; read-only afterwards.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/archive_class.h"

namespace vl {

class ArchiveClassRegistry {
public:
    // Enters a class record. Adding the same record again does nothing; another record under a
    // name already taken is a programming error (std::logic_error).
    void add(const ArchiveClass& record);
    // The record of that exact name (case counts), or none.
    const ArchiveClass* find(std::string_view name) const;
    size_t size() const { return by_name_.size(); }

private:
    std::unordered_map<std::string, const ArchiveClass*> by_name_;
};

}  // namespace vl
