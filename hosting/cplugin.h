// The document side of modules whose type comes from a plug-in module library of our own format.
// It remembers which plug-in type the module is by the plug-in's id; when no type of that id is
// registered (the library is missing, or this program cannot load such libraries), the module
// takes the generic "Plugin" type, keeps its 20 placeholder plugs and its wires, makes no engine
// unit, and saves the id it was loaded with so that the project still names the plug-in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "document/cug.h"
#include "engine/ug_base.h"

class ModuleTypeLookup;

class CPlugin : public CUG {
public:
    static constexpr int kGenericRow = 113;  // "Plugin"

    explicit CPlugin(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    // The module part, then the plug-in id as text; reading loads the type of that id.
    void Serialize(vl::Archive& ar) override;
    // A module of the generic type has no unit: it is left out of the engine like a disabled one.
    bool IsDisabled() const override;
    // Shows the type's description.
    void ShowHelp() override;
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;

    // A module whose library is missing names its plug-in in its record as if it were there,
    // and a record that names a plug-in no library provides reads as the generic type: a
    // project saved without the library is the project saved with it.
    std::string StoredTypeId(ModuleTypeLookup& lookup) const override;
    Module_Info* TypeForUnknownId(std::string_view id, ModuleTypeLookup& lookup) override;

    // The registered type of that id becomes the module's type; without one, the generic
    // "Plugin" type, with the message "Can't load VL Plugin. >" and the id.
    void LoadPlugin(const std::string& id, ModuleTypeLookup* types);
    const std::string& GetPluginId() const { return plugin_id_; }

private:
    bool IsGeneric() const;

    std::string plugin_id_;
};
