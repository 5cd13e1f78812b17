/*
 * Routes requests from the visual tree to the right open editor. Each EditorOverlays enters itself
 * in a process-wide list. While that list is not empty, one shared Dispatch object sits in the
 * static hooks, unless another hook was there first. A request arrives at Dispatch, ForVisual
 * matches the asking visual's display against the list, and the overlays found there do the work.
 * File requests take a detour through the module registry, which supplies the start folder and
 * later turns the chosen path into the stored one.
 */
#include "gui/menus/editor_overlays.h"

#include <algorithm>
#include <vector>

#include "document/module_registry.h"
#include "document/module_type_lookup.h"
#include "gui/displays/display_file_chooser.h"
#include "gui/menus/file_type_paths.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/wnd_ob.h"

namespace vl::gui {

namespace {

std::vector<EditorOverlays*>& open_overlays() {
    static std::vector<EditorOverlays*> overlays;
    return overlays;
}

// The tree's hooks, installed while any editor is open: each request goes to the overlays of
// the editor that shows the asking visual.
class Dispatch : public CWndOb::MenuPresenter,
                 public CMyView::AboutBoxHook,
                 public FileChooserHook,
                 public DisplayFileChooser {
public:
    void ShowMenu(CWndOb& owner, const CMenu& menu, ui::Point point) override {
        if (EditorOverlays* overlays = EditorOverlays::ForVisual(owner))
            overlays->menus().ShowMenu(owner, menu, point);
    }
    // Goes to every open editor instead of through ForVisual, so it does not depend on the owner
    // still having a window.
    void MenuClosed(CWndOb& owner) override {
        for (EditorOverlays* overlays : open_overlays())
            overlays->menus().MenuClosed(owner);
    }
    void ShowAboutBox(CMyView& panel, const std::string& about_text) override {
        if (EditorOverlays* overlays = EditorOverlays::ForVisual(panel))
            overlays->about().Show(about_text);
    }
    // Without an open editor for the requester the request is answered at once as cancelled, with
    // its own path, so the caller still gets its answer.
    void ChooseFile(CVisualOb& requester, const FileRequest& request, Done done) override {
        EditorOverlays* overlays = EditorOverlays::ForVisual(requester);
        if (overlays == nullptr) {
            done(false, request.path);
            return;
        }
        // The type's folders as the file dialog keeps them, when the process has a registry.
        auto* registry = dynamic_cast<Module_Registry*>(ModuleTypeLookup::installed());
        if (registry == nullptr) {
            overlays->files().ChooseFile(requester, request, std::move(done));
            return;
        }
        FileTypeEntry& type = registry->FileType(request.extension);
        FileRequest started = request;
        started.path = dialog_start_path(type, request.path);
        started.description = type.description;
        // The answer comes after this call has returned, when the request may be gone, so the
        // callback keeps its own copy of the extension and looks the type up again.
        const std::string extension = request.extension;
        overlays->files().ChooseFile(
            requester, started,
            [registry, extension, done = std::move(done)](bool chosen, const std::string& path) {
                // A cancelled choice must not reach dialog_stored_path, which would move the
                // type's last folder.
                if (!chosen) {
                    done(false, path);
                    return;
                }
                done(true, dialog_stored_path(registry->FileType(extension), path));
            });
    }
    void ChooseFileToOpen(CVisualOb& requester, std::string_view file_type,
                          const std::string& start_path, Chosen chosen) override {
        // Passing through ChooseFile gives displays the same start folder and stored path as
        // widgets.
        const FileRequest request{true, std::string(file_type), start_path, {}};
        // A display hears only of a file chosen; a cancelled request leaves it as it was.
        ChooseFile(requester, request,
                   [chosen = std::move(chosen)](bool was_chosen, const std::string& path) {
                       if (was_chosen && chosen)
                           chosen(path);
                   });
    }
};

// A single object serves all editors; its address is how the destructor recognises the hooks
// installed here.
Dispatch& dispatch() {
    static Dispatch hooks;
    return hooks;
}

}  // namespace

// The presenter is set up before the members that hold a reference to it, and so is destroyed
// after them. The file chooser goes first and answers a pending request as cancelled on its way
// out.
EditorOverlays::EditorOverlays(HeadlessDisplay& display, ui::Rect screen,
                               std::unique_ptr<PopupPresenter> presenter)
    : display_(display),
      presenter_(presenter != nullptr ? std::move(presenter)
                                      : std::make_unique<EditorPopupPresenter>(display, screen)),
      menus_(*presenter_),
      tooltips_(display, *presenter_),
      notices_(*presenter_),
      about_(*presenter_),
      files_(*presenter_) {
    open_overlays().push_back(this);
    // Hooks a test installed of its own are left alone.
    if (CWndOb::menuPresenter == nullptr)
        CWndOb::menuPresenter = &dispatch();
    if (CMyView::aboutBox == nullptr)
        CMyView::aboutBox = &dispatch();
    if (FileChooserHook::installed() == nullptr)
        FileChooserHook::install(&dispatch());
    if (DisplayFileChooser::installed() == nullptr)
        DisplayFileChooser::install(&dispatch());
}

EditorOverlays::~EditorOverlays() {
    // Leaving the list comes before the members are destroyed, so a request made from the file
    // chooser's last answer can no longer find this editor.
    std::erase(open_overlays(), this);
    // The hooks are shared, so they stay until the last editor closes.
    if (!open_overlays().empty())
        return;
    if (CWndOb::menuPresenter == &dispatch())
        CWndOb::menuPresenter = nullptr;
    if (CMyView::aboutBox == &dispatch())
        CMyView::aboutBox = nullptr;
    if (FileChooserHook::installed() == &dispatch())
        FileChooserHook::install(nullptr);
    if (DisplayFileChooser::installed() == &dispatch())
        DisplayFileChooser::install(nullptr);
}

// The presenter runs last, so that popups invalidated by the steps before it are painted in the
// same idle call.
void EditorOverlays::Idle() {
    menus_.Idle();
    notices_.Idle();
    tooltips_.Idle();
    presenter_->Idle();
}

EditorOverlays* EditorOverlays::ForVisual(CVisualOb& visual) {
    CWndOb* owner = visual.Window() != nullptr ? visual.Window() : visual.FindWindowOb();
    if (owner == nullptr || owner->window() == nullptr)
        return nullptr;
    // Editors are told apart by the address of their display, so two editors must not share one.
    HeadlessDisplay* display = &owner->window()->display();
    for (EditorOverlays* overlays : open_overlays())
        if (&overlays->display() == display)
            return overlays;
    return nullptr;
}

}  // namespace vl::gui
