// Run-time class record of an archived class: the class name written into archives, its schema
// number, whether other schema numbers are accepted, its base class and how to make an empty
// object for the reader to fill.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

class CObject;

enum class SchemaRule {
    exact,        // only the record's own schema number is accepted when reading
    versionable,  // any schema number is accepted; the record decides by the file version
};

class ArchiveClass {
public:
    using Factory = CObject* (*)();

    // The name is part of the file format: give it exactly as files carry it, never from typeid.
    // A class without a factory (an abstract base) can be named as a base but never read.
    ArchiveClass(std::string_view name, uint16_t schema, SchemaRule rule, const ArchiveClass* base,
                 Factory factory)
        : name_(name), schema_(schema), rule_(rule), base_(base), factory_(factory) {}

    ArchiveClass(const ArchiveClass&) = delete;
    ArchiveClass& operator=(const ArchiveClass&) = delete;

    const std::string& name() const { return name_; }
    uint16_t schema() const { return schema_; }
    bool is_versionable() const { return rule_ == SchemaRule::versionable; }
    const ArchiveClass* base() const { return base_; }
    bool can_create() const { return factory_ != nullptr; }
    // A new empty object of the class, or none for a class without a factory.
    CObject* create() const { return factory_ ? factory_() : nullptr; }

    // True when this class is the other one or has it among its bases (by record, not by C++
    // type: a record may name another archive base than the C++ base, as the container does).
    bool is_derived_from(const ArchiveClass& other) const {
        for (const ArchiveClass* c = this; c != nullptr; c = c->base_) {
            if (c == &other)
                return true;
        }
        return false;
    }

private:
    std::string name_;
    uint16_t schema_;
    SchemaRule rule_;
    const ArchiveClass* base_;
    Factory factory_;
};

// The factory of a class that can be default-constructed: ArchiveClass(..., archive_factory<X>()).
template <class T>
constexpr ArchiveClass::Factory archive_factory() {
    return []() -> CObject* { return new T(); };
}

}  // namespace vl
