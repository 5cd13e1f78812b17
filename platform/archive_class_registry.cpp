/*
 * Keeps class records by address under a copy of their name, so each added record must outlive the
 * registry; find answers nullptr for an unknown name.
 */
#include "platform/archive_class_registry.h"

#include <stdexcept>

namespace vl {

void ArchiveClassRegistry::add(const ArchiveClass& record) {
    const auto [it, inserted] = by_name_.emplace(record.name(), &record);
    if (!inserted && it->second != &record) {
        throw std::logic_error("Two archive classes named " + record.name());
    }
}

const ArchiveClass* ArchiveClassRegistry::find(std::string_view name) const {
    const auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
}

}  // namespace vl
