// A project for the editor's window tests: an empty panel of a given size, with no program row
// above it, whose archived "default" skin has a 16 x 16 background in which every pixel differs
// from its neighbours in each colour, so that a swapped channel or a shifted row shows in a
// comparison.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/skin_bitmap.h"
#include "document/skin_info.h"
#include "platform/archive.h"
#include "platform/ui/colour.h"
#include "platform/vst2/aeffect.h"
#include "plugin/document_engine_builder.h"
#include "plugin/editor/vl_vst_editor.h"
#include "plugin/project_header.h"
#include "plugin/vl_vst.h"
#include "tests/plugin/plugin_test_support.h"

namespace plugin_test {

inline vl::ui::ColourRef gradient_background_at(int x, int y) {
    return vl::ui::rgb(uint8_t(x * 16 + 7), uint8_t(y * 16 + 3), uint8_t(255 - (x + y) * 7));
}

// The project file's bytes.
inline std::vector<uint8_t> gradient_panel_project(int width, int height) {
    auto services = make_test_services();
    const std::unique_ptr<CContainer> root =
        make_project_root({.patch_select = false}, services->Registry());
    ProjectSettings settings = make_settings();
    settings.panel_width = width;
    settings.panel_height = height;
    settings.skins_stored = 1;
    StoredSkinList skins;
    auto skin = std::make_unique<SkinInfo>("default");
    auto background = std::make_unique<CAnimBitmap>();
    std::vector<uint32_t> words;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const vl::ui::ColourRef c = gradient_background_at(x, y);
            // r in bits 8-15, g in 16-23, b in 24-31
            words.push_back(uint32_t(vl::ui::red_of(c)) << 8 | uint32_t(vl::ui::green_of(c)) << 16 |
                            uint32_t(vl::ui::blue_of(c)) << 24);
        }
    background->SetPicture("background", 16, 16, words, false);
    background->frame_width = 16;
    background->frame_height = 16;
    skin->AddPicture(std::move(background));
    skins.Add(std::move(skin));
    vl::Archive ar = vl::Archive::writing();
    ar.set_context(&services->Registry());
    ProjectHeader::Write(ar, settings, vl::Archive::kCurrentFileVersion, {}, &skins);
    ar.write_object(root.get());
    return ar.take_bytes();
}

inline intptr_t quiet_editor_host(vl::AEffect*, int32_t, int32_t, intptr_t, void*, float) {
    return 0;
}

// The plug-in with its editor, as a host gets it, answering to that host and reading its
// project through the services; closed with its own close call.
inline vl::AudioEffect* make_plugin_with_editor(std::unique_ptr<DocumentProjectServices> services,
                                                const std::string& module_path,
                                                vl::HostCallback host) {
    VlVstSetup setup;
    setup.services = std::move(services);
    setup.builder = std::make_unique<DocumentEngineBuilder>();
    setup.module_path = module_path;
    setup.make_editor = make_vl_vst_editor;
    return make_vl_vst(host, std::move(setup));
}

// The same with the program's own classes only, reading NAME.dat in the scratch folder.
inline vl::AudioEffect* make_plugin_with_editor(const Scratch& scratch, const std::string& name,
                                                vl::HostCallback host) {
    return make_plugin_with_editor(
        std::make_unique<DocumentProjectServices>(scratch.path() + "/", scratch.Path(name + ".so")),
        scratch.Path(name + ".so"), host);
}

// The plug-in with its editor and a quiet host, reading its project from NAME.dat in the
// scratch folder (the tests' own panel control among the classes it knows).
inline vl::AudioEffect* make_plugin_with_editor(const Scratch& scratch, const std::string& name) {
    return make_plugin_with_editor(
        make_test_services(scratch.path() + "/", scratch.Path(name + ".so")),
        scratch.Path(name + ".so"), &quiet_editor_host);
}

}  // namespace plugin_test
