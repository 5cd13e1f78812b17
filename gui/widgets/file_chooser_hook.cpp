/*
 * Routes requests through one unowned global pointer; while it is null, the callback runs inside
 * request_file itself, with false and the request's own path handed back.
 */
#include "gui/widgets/file_chooser_hook.h"

namespace vl::gui {

namespace {
FileChooserHook* g_hook = nullptr;
}  // namespace

FileChooserHook* FileChooserHook::installed() {
    return g_hook;
}

void FileChooserHook::install(FileChooserHook* hook) {
    g_hook = hook;
}

void request_file(CVisualOb& requester, const FileRequest& request, FileChooserHook::Done done) {
    if (g_hook == nullptr) {
        done(false, request.path);
        return;
    }
    g_hook->ChooseFile(requester, request, std::move(done));
}

}  // namespace vl::gui
