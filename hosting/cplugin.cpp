/*
 * Resolves a plug-in id to a registered module type and falls back to the generic row, "BI113",
 * when there is none. Reading a record hands the id to LoadPlugin, which sets the type; IsGeneric
 * then decides whether the module counts as disabled, gets an engine unit and is stored under its
 * kept id.
 */
#include "hosting/cplugin.h"

#include "document/module_info.h"
#include "document/module_type_lookup.h"
#include "platform/archive.h"
#include "platform/message_sink.h"

CPlugin::CPlugin(Module_Info* type)
    : CUG(type), plugin_id_(type != nullptr ? type->IdString() : std::string()) {}

std::unique_ptr<CDocOb> CPlugin::Create(Module_Info* type) {
    return std::make_unique<CPlugin>(type);
}

const vl::ArchiveClass& CPlugin::archive_class() {
    static const vl::ArchiveClass record("CPlugin", 1, vl::SchemaRule::exact, &CUG::archive_class(),
                                         vl::archive_factory<CPlugin>());
    return record;
}

void CPlugin::Serialize(vl::Archive& ar) {
    CUG::Serialize(ar);
    if (ar.is_storing()) {
        ar.write_text(plugin_id_);
        return;
    }
    const std::string id = ar.read_text();
    // The archive's own lookup is preferred; the installed one serves when the context is not a
    // ModuleTypeLookup.
    auto* lookup = dynamic_cast<ModuleTypeLookup*>(ar.context());
    LoadPlugin(id, lookup != nullptr ? lookup : ModuleTypeLookup::installed());
}

bool CPlugin::IsGeneric() const {
    const Module_Info* type = Type();
    return type != nullptr && type->NumericId() == kGenericRow;
}

void CPlugin::ShowHelp() {
    if (const Module_Info* type = Type())
        vl::post_message(type->NoteText());
}

bool CPlugin::IsDisabled() const {
    return IsGeneric() || CUG::IsDisabled();
}

std::unique_ptr<ug_base> CPlugin::CreateUnit(VlAudioMaster* master) {
    if (IsGeneric())
        return nullptr;
    return CUG::CreateUnit(master);
}

void CPlugin::LoadPlugin(const std::string& id, ModuleTypeLookup* types) {
    // Set before the search, so that a failed one still leaves the id for the next save.
    plugin_id_ = id;
    if (types == nullptr)
        return;
    if (Module_Info* type = types->TypeAt(types->IndexOfIdText(id))) {
        SetModuleType(type);
        return;
    }
    SetModuleType(types->TypeAt(types->IndexOfIdText("BI" + std::to_string(kGenericRow))));
    vl::post_message("Can't load VL Plugin. >" + id);
}

std::string CPlugin::StoredTypeId(ModuleTypeLookup& lookup) const {
    // A generic module that never had an id falls through and is stored by the base's rule.
    if (IsGeneric() && !plugin_id_.empty())
        return plugin_id_;
    return CUG::StoredTypeId(lookup);
}

Module_Info* CPlugin::TypeForUnknownId(std::string_view, ModuleTypeLookup& lookup) {
    return lookup.TypeAt(lookup.IndexOfIdText("BI" + std::to_string(kGenericRow)));
}
