/*
 * Keeps the tables that tie hosted plug-in modules to their engine units and document classes, and
 * adds the matching archive classes to a registry.
 */
#include "hosting/hosting_unit_classes.h"

#include "hosting/cplugin.h"
#include "hosting/ctl_vst_plugin.h"
#include "hosting/ug_plugin.h"
#include "hosting/ug_vst_plugin.h"
#include "platform/archive_class_registry.h"

namespace {

constexpr BuiltUnitClass kClasses[] = {
    {ug_vst_plugin::kTypeName, ug_vst_plugin::kModuleId, "ug_vst_plugin", &make_unit<ug_vst_plugin>,
     true},
    {ug_plugin::kTypeName, ug_plugin::kModuleId, "ug_plugin", &make_unit<ug_plugin>, false},
};

}  // namespace

std::span<const BuiltUnitClass> hosting_unit_classes() {
    return kClasses;
}

std::span<const DocumentClassRow> hosting_document_classes() {
    // Must stay static: the returned span only points at the rows, and would dangle if they were
    // an ordinary local array.
    static constexpr DocumentClassRow kRows[] = {
        {ug_vst_plugin::kModuleId, &Ctl_VST_Plugin::Create},  // "VST Plugin"
        {CPlugin::kGenericRow, &CPlugin::Create},             // "Plugin"
    };
    return kRows;
}

void add_hosting_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(Ctl_VST_Plugin::archive_class());
    registry.add(CPlugin::archive_class());
}
