// The plug-in library's two entries. A host finds "VSTPluginMain" or "main"; both build the
// plug-in from the project embedded in this library (or the data file beside it) and answer no
// plug-in when there is none to run.
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/vst2/plugin_entry.h"
#include "plugin/document_engine_builder.h"
#include "plugin/document_project_services.h"
#include "plugin/editor/vl_vst_editor.h"
#include "plugin/plugin_location.h"
#include "plugin/vl_vst.h"

namespace {

vl::AudioEffect* make_plugin(vl::HostCallback host) {
    const std::string path = own_module_path();
    if (!path.empty())
        vl::MessageSink::instance().set_prefix(vl::strip_extension(vl::file_name_only(path)));
    VlVstSetup setup;
    // Before anything of the project is read: the unit classes registered, the module
    // registry built.
    setup.services = std::make_unique<DocumentProjectServices>(plugin_folder(path), path);
    setup.builder = std::make_unique<DocumentEngineBuilder>();
    setup.module_path = path;
    setup.make_editor = make_vl_vst_editor;
    return make_vl_vst(host, std::move(setup));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) vl::AEffect* VSTPluginMain(
    vl::HostCallback host) {
    return vl::run_plugin_entry(host, make_plugin);
}

extern "C" __attribute__((visibility("default"))) vl::AEffect* velostrum_main(
    vl::HostCallback host) __asm__("main");

extern "C" vl::AEffect* velostrum_main(vl::HostCallback host) {
    return vl::run_plugin_entry(host, make_plugin);
}
