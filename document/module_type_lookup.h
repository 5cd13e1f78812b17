// What document objects need to know about module types without depending on the registry's
// classes: the id text that names a type in archives, lookup by id text and by registry index,
// the numeric id, the display name and the flags, and the type's document-side creator.
//
// The module registry implements it. Records reading or writing a project find it as the
// archive's context (Archive::set_context); everything else uses the one the registry installed
// for the process (the registry is process-wide and read-only after start-up).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/archive_context.h"

class CDocOb;
class Module_Info;

class ModuleTypeLookup : public vl::ArchiveContext {
public:
    // The lookup the registry installed, or none. Read on the GUI thread.
    static ModuleTypeLookup* installed();
    // Installs a lookup (none removes it); the caller keeps it alive while installed.
    static void install(ModuleTypeLookup* lookup);

    // The id text archives carry for the type ("BI%d" with the numeric id for built-in types).
    virtual std::string IdText(const Module_Info& type) const = 0;
    // The registry index of the type with that id text; -1 when no registered type has it.
    virtual int IndexOfIdText(std::string_view id_text) const = 0;
    // The type at a registry index; none outside the registry.
    virtual Module_Info* TypeAt(int index) const = 0;
    virtual int NumericId(const Module_Info& type) const = 0;
    virtual std::string DisplayName(const Module_Info& type) const = 0;
    virtual uint32_t Flags(const Module_Info& type) const = 0;
    // A new document object of the type with that id text, made by the type's document-side
    // creator; none when no registered type has the text.
    virtual std::unique_ptr<CDocOb> CreateDocumentObject(std::string_view id_text) const = 0;
};
