// The plug-in's data folder: beside the plug-in when that can be written, else in the user's
// data home.
#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One row of the table. The sets hold full paths with a trailing slash and are searched by exact
// text, so "/plugins" would not match "/plugins/". A null xdg or home stands for a variable that
// is not set.
struct data_folder_case {
    const char* what;
    std::set<std::string> existing;
    std::set<std::string> writable;
    const char* xdg;
    const char* home;
    const char* chosen;
};

TEST(DataFolder, BesideThePluginWhenWritableElseInTheDataHome) {
    // The parent's permission counts only while the named folder is absent: with "/plugins/"
    // writable, a missing "/plugins/Synth/" is chosen, but an existing read-only one sends the
    // data to the home folder.
    const data_folder_case cases[] = {
        {"existing and writable",
         {"/plugins/", "/plugins/Synth/"},
         {"/plugins/Synth/"},
         nullptr,
         "/home/u",
         "/plugins/Synth/"},
        {"made in a writable plug-in folder",
         {"/plugins/"},
         {"/plugins/"},
         nullptr,
         "/home/u",
         "/plugins/Synth/"},
        {"no plug-in folder on disk", {}, {}, nullptr, "/home/u", "/plugins/Synth/"},
        {"system folder, XDG_DATA_HOME set",
         {"/plugins/"},
         {},
         "/xdg",
         "/home/u",
         "/xdg/velostrum/Synth/"},
        {"system folder, relative XDG_DATA_HOME",
         {"/plugins/"},
         {},
         "xdg",
         "/home/u",
         "/home/u/.local/share/velostrum/Synth/"},
        {"existing but read-only",
         {"/plugins/", "/plugins/Synth/"},
         {"/plugins/"},
         nullptr,
         "/home/u",
         "/home/u/.local/share/velostrum/Synth/"},
        {"nowhere else to go", {"/plugins/"}, {}, nullptr, nullptr, "/plugins/Synth/"},
    };
    for (const data_folder_case& c : cases) {
        SCOPED_TRACE(c.what);
        const vl::data_folder_places places{"/plugins", "Synth", c.xdg, c.home};
        // Both disk checks are passed in as functions, so these cases touch no real folder.
        const std::string chosen = vl::choose_data_folder(
            places, [&](const std::string& path) { return c.existing.count(path) > 0; },
            [&](const std::string& path) { return c.writable.count(path) > 0; });
        EXPECT_EQ(chosen, c.chosen);
    }
}

// An empty part adds no slash of its own: an empty name gives "/plugins/", and an empty plug-in
// folder gives the relative "Synth/".
TEST(DataFolder, WithoutANameItIsThePluginFolder) {
    const auto none = [](const std::string&) { return false; };
    EXPECT_EQ(vl::choose_data_folder({"/plugins", "", nullptr, nullptr}, none, none), "/plugins/");
    EXPECT_EQ(vl::choose_data_folder({"", "Synth", nullptr, nullptr}, none, none), "Synth/");
}

}  // namespace
