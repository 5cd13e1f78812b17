// How a widget asks for a file name: the editor installs a chooser (its own overlay inside the
// editor's window); tests install one that answers as they script it. The answer comes later,
// through the callback, once the user confirmed or cancelled: nothing waits for it inside a host
// call. Without a chooser installed a request ends as a cancelled dialog would. GUI thread.
#pragma once

#include <functional>
#include <string>

class CVisualOb;

namespace vl::gui {

struct FileRequest {
    bool open = true;         // open an existing file, or name one to save
    std::string extension;    // the file type offered ("wav"), without the dot
    std::string path;         // the name the request starts from
    std::string description;  // the type's name in the dialog's filter ("Wave Files")
};

class FileChooserHook {
public:
    // chosen is false for a cancelled request; path is the chosen file then.
    using Done = std::function<void(bool chosen, const std::string& path)>;

    virtual ~FileChooserHook() = default;

    static FileChooserHook* installed();
    // Installs a chooser (none removes it); the caller keeps it alive while installed.
    static void install(FileChooserHook* hook);

    // Starts the request for the widget; done runs once, at the latest when the chooser goes.
    virtual void ChooseFile(CVisualOb& requester, const FileRequest& request, Done done) = 0;
};

// Asks the installed chooser, or answers "cancelled" at once when there is none.
void request_file(CVisualOb& requester, const FileRequest& request, FileChooserHook::Done done);

}  // namespace vl::gui
