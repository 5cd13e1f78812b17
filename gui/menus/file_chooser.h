// The editor's own file chooser, behind the browse buttons: a box over the panel with the
// folder it shows, a list of its sub-folders and of the files of the requested type, a name
// field, "OK" and "Cancel". A press on a folder that is already highlighted opens it ("[..]" is
// the folder above), a press on a file takes its name, a second press or Enter confirms, Escape
// cancels. Only the folders are read, never a file; nothing is started. One request at a time:
// another one while it is open is answered as cancelled. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/menus/popup_presenter.h"
#include "gui/widgets/file_chooser_hook.h"

namespace vl::gui {

class FileChooser : public FileChooserHook {
public:
    // The box in pixels, and the most entries a folder shows.
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 240;
    static constexpr size_t kMostEntries = 2000;

    struct Entry {
        std::string name;
        bool folder = false;
    };

    explicit FileChooser(PopupPresenter& presenter);
    // An open request ends as cancelled.
    ~FileChooser() override;

    void ChooseFile(CVisualOb& requester, const FileRequest& request, Done done) override;

    bool IsOpen() const { return box_ != nullptr; }
    // The folder shown, its entries as listed, the name typed, the box's parts in its own
    // coordinates and where it sits.
    const std::string& Folder() const;
    const std::vector<Entry>& Entries() const;
    const std::string& Name() const;
    ui::Rect BoxRect() const;
    ui::Rect ListRect() const;
    ui::Rect OkRect() const;
    ui::Rect CancelRect() const;
    int ItemHeight() const;
    int ListTop() const;

    // The entries of a folder as the chooser lists them: "[..]" first unless it is the root,
    // then the sub-folders, then the files with the extension (letter case aside), each group
    // in alphabetical order without regard to case.
    static std::vector<Entry> ListFolder(const std::string& folder, const std::string& extension);

private:
    class Box;
    void Finish(bool chosen, const std::string& path);

    PopupPresenter& presenter_;
    std::unique_ptr<Box> box_;
};

}  // namespace vl::gui
