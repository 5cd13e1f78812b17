// DirDialog: chooses a folder by naming any file in it with the file chooser in save mode ("*.*",
// no file type, the typed name never checked); the folder is the chosen path up to its last
// separator. The answer comes later, once the user confirmed or cancelled. GUI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class CVisualOb;

namespace vl::gui {

class DirDialog {
public:
    // chosen false: cancelled; folder then empty.
    using Done = std::function<void(bool chosen, const std::string& folder)>;

    DirDialog(std::string title, std::string start_folder)
        : title_(std::move(title)), start_folder_(std::move(start_folder)) {}

    const std::string& Title() const { return title_; }
    // Asks the installed file chooser for the requester; done runs once.
    void Run(CVisualOb& requester, Done done) const;

    // Everything up to and with the last separator ('/' or '\'): "D:\a\b.txt" gives "D:\a\",
    // "/music/song.wav" gives "/music/"; a path without one gives the empty text.
    static std::string FolderOf(std::string_view path);

private:
    std::string title_;
    std::string start_folder_;
};

}  // namespace vl::gui
