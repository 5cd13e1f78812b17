// The file dialog's folders per file type: relative names start in the type's last folder, a
// choice moves that folder, and a file inside the default (data) folder is stored relative to it;
// through the editor's chooser a browse button then writes the relative name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../widgets/widget_rig.h"
#include "document/module_registry.h"
#include "document/module_type_lookup.h"
#include "gui/menus/editor_overlays.h"
#include "gui/menus/file_type_paths.h"
#include "gui/widgets/my_browse_button.h"

namespace {

namespace fs = std::filesystem;
using vl::gui::dialog_start_path;
using vl::gui::dialog_stored_path;

// A relative name is joined to last_folder with a slash put in between, so "loops/a.wav" becomes
// "/data/Synth/drums/loops/a.wav", and an empty name gives the folder itself with a trailing
// slash. A drive-letter path counts as absolute although it has no leading slash.
TEST(FileTypePaths, RelativeNamesStartInTheLastFolderAbsoluteOnesStay) {
    const FileTypeEntry type{"wav", "Wave Files", "/data/Synth/", "/data/Synth/drums"};
    struct Case {
        const char* path;
        const char* start;
    };
    for (const Case& c :
         {Case{"kick.wav", "/data/Synth/drums/kick.wav"},
          Case{"loops/a.wav", "/data/Synth/drums/loops/a.wav"}, Case{"", "/data/Synth/drums/"},
          Case{"/samples/a.wav", "/samples/a.wav"}, Case{"C:\\old\\a.wav", "C:\\old\\a.wav"}})
        EXPECT_EQ(dialog_start_path(type, c.path), c.start) << c.path;
}

TEST(FileTypePaths, AChoiceMovesTheLastFolderAndInsideTheDefaultFolderIsStoredRelative) {
    // Not const, because dialog_stored_path updates last_folder as well as returning the name to
    // store.
    FileTypeEntry type{"wav", "Wave Files", "/data/Synth/", "/data/Synth/"};
    EXPECT_EQ(dialog_stored_path(type, "/data/Synth/loops/a.wav"), "loops/a.wav");
    // The folder is kept without a trailing slash, unlike the default folder it was set up with.
    EXPECT_EQ(type.last_folder, "/data/Synth/loops");
    // The default folder is matched without regard to case, so "/DATA/synth/" is stripped as well
    // and "b.wav" remains.
    EXPECT_EQ(dialog_stored_path(type, "/DATA/synth/b.wav"), "b.wav");
    // Outside the default folder the full path is stored, yet the last folder still moves there.
    EXPECT_EQ(dialog_stored_path(type, "/elsewhere/c.wav"), "/elsewhere/c.wav");
    EXPECT_EQ(type.last_folder, "/elsewhere");
}

TEST(FileTypePaths, ABrowseButtonThroughTheEditorsChooserWritesTheDataFolderRelativeName) {
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path plugins = fs::path(VELOSTRUM_BINARY_DIR) / "test_output" / "gui" /
                             ("types_" + std::to_string(getpid()));
    fs::remove_all(plugins);
    Module_Registry registry(
        Module_Registry::Options{plugins.string() + "/", (plugins / "Synth.so").string(), {}, {}});
    fs::create_directories(fs::path(registry.DataFolder()) / "loops");
    std::ofstream(fs::path(registry.DataFolder()) / "loops" / "a.wav") << "x";
    // The installed lookup is shared by the whole process. The registry is a local of this test,
    // so the earlier lookup has to be back in place before the registry is destroyed.
    ModuleTypeLookup* previous = ModuleTypeLookup::installed();
    ModuleTypeLookup::install(&registry);
    {
        // The inner block destroys the widgets and overlays while the registry is still installed
        // and its folder still exists.
        widget_rig::Surface surface{400, 300};
        vl::gui::EditorOverlays overlays{surface.display};
        // The parameter starts with a relative name in a subfolder, so the dialog has to resolve
        // it against the data folder to open in "loops" with "a.wav" filled in.
        widget_rig::RecordingParameter parameter{DT_TEXT, "", "loops/a.wav"};
        parameter.extension = "wav";
        auto* browse = surface.add(new CMyBrowseButton());
        browse->SetRect({5, 5, 25, 25});
        browse->Watch(&parameter);
        surface.open();
        surface.click(10, 10);
        ASSERT_TRUE(overlays.files().IsOpen());
        EXPECT_EQ(fs::path(overlays.files().Folder()),
                  fs::weakly_canonical(fs::path(registry.DataFolder()) / "loops"));
        EXPECT_EQ(overlays.files().Name(), "a.wav");
        // Enter accepts the name already filled in, which must write the parameter exactly once.
        surface.key('\r');
        ASSERT_EQ(parameter.texts.size(), 1u);
        EXPECT_EQ(parameter.texts[0], "loops/a.wav");
    }
    ModuleTypeLookup::install(previous);
    fs::remove_all(plugins);
}

}  // namespace
