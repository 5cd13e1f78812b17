// CObject: the root of every archived class. It carries the run-time class record that names the
// object in archives and the Serialize operation that reads or writes the object's record.
//
// A class declares its archive record like this (header):
//     static const vl::ArchiveClass& archive_class();
//     const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
//     void Serialize(vl::Archive& ar) override;   // base's record first, then its own fields
// and defines the record once (source):
//     const vl::ArchiveClass& X::archive_class() {
//         static const vl::ArchiveClass record("X", 1, vl::SchemaRule::exact,
//                                              &Base::archive_class(), vl::archive_factory<X>());
//         return record;
//     }
#pragma once

#include "platform/archive_class.h"

namespace vl {

class Archive;

class CObject {
public:
    // Slot order as the document classes rely on: class record, destructor, record.
    virtual const ArchiveClass& GetRuntimeClass() const { return archive_class(); }
    virtual ~CObject() = default;
    // Reads (ar.is_loading()) or writes the object's record. CObject has no fields.
    virtual void Serialize(Archive& ar);

    bool IsKindOf(const ArchiveClass& record) const {
        return GetRuntimeClass().is_derived_from(record);
    }

    // "CObject": the root record, never read from an archive itself.
    static const ArchiveClass& archive_class();
};

}  // namespace vl
