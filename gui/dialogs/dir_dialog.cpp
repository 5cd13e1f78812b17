/*
 * Builds one save-mode file request and wraps the caller's callback, so that the path coming back
 * is cut to its folder first.
 */
#include "gui/dialogs/dir_dialog.h"

#include "gui/widgets/file_chooser_hook.h"

namespace vl::gui {

std::string DirDialog::FolderOf(std::string_view path) {
    const size_t last = path.find_last_of("/\\");
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

void DirDialog::Run(CVisualOb& requester, Done done) const {
    FileRequest request;
    request.open = false;
    std::string start = start_folder_;
    if (!start.empty() && start.back() != '/')
        start += '/';
    request.path = start + "*.*";
    request_file(requester, request,
                 [done = std::move(done)](bool chosen, const std::string& path) {
                     if (done)
                         done(chosen, chosen ? FolderOf(path) : std::string());
                 });
}

}  // namespace vl::gui
