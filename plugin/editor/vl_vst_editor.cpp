#include "plugin/editor/vl_vst_editor.h"

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "document/container.h"
#include "document/control_look_factory.h"
#include "document/panel_dialog_hooks.h"
#include "document/view_kinds.h"
#include "gui/dialogs/editor_dialogs.h"
#include "gui/gui_view_factory.h"
#include "gui/menus/editor_overlays.h"
#include "gui/program_row/patch_sel_decorator.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "gui/widgets/control_looks.h"
#include "hosting/ctl_vst_plugin.h"
#include "platform/message_sink.h"
#include "platform/steady_clock.h"
#include "platform/ui/png_file.h"
#include "platform/ui/virtual_keys.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/vst_key_codes.h"
#include "plugin/editor/control_client_vst2.h"
#include "plugin/editor/editor_driver.h"
#include "plugin/editor/hosted_page_frame.h"
#include "plugin/editor/vst_editor_frame.h"
#include "plugin/editor/x11_panel_presenter.h"
#include "plugin/editor/x11_popup_presenter.h"
#include "plugin/project_load_services.h"
#include "plugin/shell_container.h"
#include "plugin/vl_vst.h"

namespace {

// The open editors of the process, the last opened last. GUI thread only.
std::vector<vl_vst_editor*>& open_editors() {
    static std::vector<vl_vst_editor*> editors;
    return editors;
}

// The host gets the low 16 bits of each side, as its rectangle holds them.
int16_t low_16_bits(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

// The container whose panel the editor shows.
CContainer* top_container(VlVst& plugin) {
    ShellContainer* top = plugin.TopContainer();
    return top != nullptr ? dynamic_cast<CContainer*>(&top->DocumentObject()) : nullptr;
}

// The height of the program row a top container with a "Patch Select" shows above its panel,
// flowed at the panel's width; 0 without one. The row is measured under the view it will stand
// in, so that its text buttons measure their text in the view's skin.
int32_t program_row_height(CVisualOb& view, CContainer* top, int32_t panel_width) {
    if (top == nullptr || !top->HasPatchSelect())
        return 0;
    CPatchSelDecorator row(*top);
    row.SetParent(&view);
    const int32_t height = row.FlowRow(std::max(panel_width, 0)).bottom;
    row.SetParent(nullptr);
    return height;
}

}  // namespace

vl_vst_editor::vl_vst_editor(VlVst& plugin)
    : vl::AEffEditor(&plugin), plugin_(plugin), view_(std::make_unique<CVelostrumViewVST>()) {
    // The project was read before any editor existed: its skins reach the manager now (a skin
    // the manager lists already is kept, so a second editor adds nothing).
    vl::gui::SkinManager& skins = vl::gui::SkinManager::Acquire();
    if (const ProjectLoadServices* services = plugin_.Services())
        skins.LoadSkins(services->StoredSkins());
    const ProjectSettings& settings = plugin_.App().GetDocument()->Settings();
    CContainer* top = top_container(plugin_);
    view_->SetDocument(top);
    // The program row stands above the panel: the editor grows by its lines so the panel keeps
    // the size it was designed at.
    EnsureSkins();
    const int32_t height =
        settings.panel_height + program_row_height(*view_, top, settings.panel_width);
    view_->SetRect({0, 0, settings.panel_width, height});
    rect_ = {0, 0, low_16_bits(height), low_16_bits(settings.panel_width)};
    // What the surface shows: the host's 16-bit sides, never below 0 or past the cap.
    panel_width_ = std::clamp(int(static_cast<uint16_t>(rect_.right)), 0, kLargestSide);
    panel_height_ = std::clamp(int(static_cast<uint16_t>(rect_.bottom)), 0, kLargestSide);
}

vl_vst_editor::~vl_vst_editor() {
    close();
    view_.reset();
    vl::gui::SkinManager::Release();
}

bool vl_vst_editor::getRect(vl::ERect** rect) {
    *rect = &rect_;
    return true;
}

bool vl_vst_editor::is_view_open() const {
    return view_->HasFlags(VF_OPEN);
}

CMyView* vl_vst_editor::panel() {
    if (auto* decorator = dynamic_cast<CPatchSelDecorator*>(view_->Child()))
        return dynamic_cast<CMyView*>(decorator->Panel());
    return dynamic_cast<CMyView*>(view_->Child());
}

void vl_vst_editor::EnsureSkins() {
    vl::gui::SkinManager* manager = vl::gui::SkinManager::instance();
    CContainer* top = top_container(plugin_);
    if (manager == nullptr || top == nullptr)
        return;
    for (const std::string& name : {top->SkinName(), std::string("default")}) {
        vl::gui::SkinInfo* found = manager->FindSkin(name);
        if (found == nullptr || strcasecmp(found->name().c_str(), name.c_str()) != 0)
            manager->AddSkin(std::make_unique<vl::gui::SkinInfo>(
                *manager, name, static_cast<int32_t>(manager->skin_names().size())));
    }
}

bool vl_vst_editor::open(void* parent) {
    close();
    CContainer* top = top_container(plugin_);
    if (top == nullptr)
        return false;
    system_window_ = parent;
    EnsureSkins();
    // The panel's modules, panel groups, sub-panels, tabbed boxes and free controls make their
    // visuals through it.
    GuiViewFactory::Install();
    // The panel paints into this surface; in a host's window the presenter shows what changed.
    display_ = std::make_unique<vl::gui::HeadlessDisplay>(panel_width_, panel_height_);
    // The program and pattern copy dialogs appear over this editor's panel.
    dialogs_ = std::make_unique<vl::gui::EditorDialogs>(*display_);
    clock_offset_ms_ = 0;
    display_->set_clock([this] { return vl::steady_milliseconds() + clock_offset_ms_; });
    // Without a window system the screen is taken as a common one with the editor in its
    // corner: popups larger than the panel get windows of their own within it.
    const vl::ui::Rect screen{0, 0, std::max(panel_width_, kHeadlessScreenWidth),
                              std::max(panel_height_, kHeadlessScreenHeight)};
    // In a host's window popups larger than the panel get windows of their own once it is open.
    std::unique_ptr<X11PopupPresenter> popups;
    if (parent != nullptr)
        popups = std::make_unique<X11PopupPresenter>(*display_, screen);
    x11_popups_ = popups.get();
    overlays_ = std::make_unique<vl::gui::EditorOverlays>(*display_, screen, std::move(popups));
    TakeProcessHooks();
    // The list and text controls make their widgets through the GUI's looks.
    if (ControlLookFactory::installed() == nullptr)
        ControlLookFactory::install(&vl::gui::ControlLooks::instance());
    auto* panel = new CMyView();
    panel->SetContainer(top);
    panel->SetAboutText(plugin_.App().GetDocument()->Settings().about_text);
    for (CDocOb* child : top->Children())
        if (CVisualOb* visual = child->CreateVisual(kPanelViewKind))
            panel->AdoptChild(visual, false);
    if (top->HasPatchSelect()) {
        // The programs are the host's: the row that selects them stands above the panel.
        auto* decorator = new CPatchSelDecorator(*top);
        decorator->AddItem(panel, CPatchSelDecorator::kPanel, 0);
        view_->AdoptChild(decorator, true);
    } else {
        view_->AdoptChild(panel, true);
    }
    view_->SetDisplay(display_.get());
    view_->Open();
    display_->idle();
    open_ = is_view_open();
    if (open_ && parent != nullptr && !OpenWindow(parent)) {
        close();
        return false;
    }
    if (open_ && plugin_.App().GetDocument() != nullptr)
        plugin_.App().GetDocument()->SetObjectViewHost(this);
    return open_;
}

void vl_vst_editor::TakeProcessHooks() {
    std::erase(open_editors(), this);
    open_editors().push_back(this);
    PanelDialogHooks::install(dialogs_.get());
    // Messages for the user are shown in the editor while it is open; the sink may call from
    // any thread but the audio thread, and the notices queue them for the idle step.
    vl::MessageSink::instance().set_listener(
        [inbox = overlays_->notices().inbox()](const std::string& text) { inbox->Post(text); });
}

void vl_vst_editor::HandProcessHooksBack() {
    std::vector<vl_vst_editor*>& editors = open_editors();
    const bool held = !editors.empty() && editors.back() == this;
    std::erase(editors, this);
    if (!held)
        return;
    if (editors.empty()) {
        if (PanelDialogHooks::installed() == dialogs_.get())
            PanelDialogHooks::install(nullptr);
        vl::MessageSink::instance().set_listener(nullptr);
        return;
    }
    vl_vst_editor* previous = editors.back();
    editors.pop_back();
    previous->TakeProcessHooks();
}

bool vl_vst_editor::OpenWindow(void* parent) {
    vl::x11::X11EditorWindow::Options options;
    options.allow_shared_memory = shared_memory_allowed_;
    std::string error;
    // The pointer carries the host's X11 window id.
    presenter_ =
        X11PanelPresenter::Open(reinterpret_cast<uintptr_t>(parent), *display_, options, error);
    if (presenter_ == nullptr) {
        vl::post_message("The editor cannot open in the host's window: " + error);
        return false;
    }
    if (x11_popups_ != nullptr)
        x11_popups_->Attach(&presenter_->window());
    return true;
}

void vl_vst_editor::close() {
    if (display_ == nullptr)
        return;
    if (plugin_.App().GetDocument() != nullptr)
        plugin_.App().GetDocument()->SetObjectViewHost(nullptr);
    // Hosted editors close first, inside windows that are still there, and the pages with them.
    hosted_editors_.clear();
    hosted_pages_.clear();
    HandProcessHooksBack();
    dialogs_.reset();
    // The popups' own windows go with the overlays, while the connection is still open.
    overlays_.reset();
    x11_popups_ = nullptr;
    view_->Close();
    view_->SetDisplay(nullptr);
    // The window goes after the panel: nothing of the tree is left to reach it.
    presenter_.reset();
    display_.reset();
    open_ = false;
    system_window_ = nullptr;
}

void vl_vst_editor::idle() {
    if (display_ == nullptr)
        return;
    if (presenter_ != nullptr)
        presenter_->Pump();
    // Input may have closed the editor through the panel.
    if (display_ == nullptr)
        return;
    DropGoneHostedEditors();
    // Hosted plug-ins' editors get their idle calls here, from the application's idle list.
    plugin_.IdleStep();
    // The idle step may have closed the editor through a notification.
    if (display_ == nullptr)
        return;
    if (overlays_ != nullptr)
        overlays_->Idle();
    dialogs_->Idle();
    display_->idle();
    if (presenter_ != nullptr)
        presenter_->Present();
}

void vl_vst_editor::OpenObjectView(CDocOb& object, int view, const std::string& title) {
    auto* module = dynamic_cast<Ctl_VST_Plugin*>(&object);
    if (display_ == nullptr || view != VIEW_PANEL || module == nullptr || !module->IsPluginLoaded())
        return;
    vl::VST_Wrapper& wrapper = module->Wrapper();
    const bool page_shown =
        std::any_of(hosted_pages_.begin(), hosted_pages_.end(),
                    [module](const auto& page) { return page->Shows(*module); });
    if (wrapper.EditorOpen() || page_shown) {
        vl::post_message("Can't open VST Panel twice");
        return;
    }
    if ((wrapper.Flags() & vl::EFFECT_HAS_EDITOR) == 0) {
        OpenParameterPage(*module, title);
        return;
    }
    auto frame = std::make_unique<VstEditorFrame>(wrapper);
    frame->OpenOn(*display_);
    if (frame->IsShowing())
        hosted_editors_.push_back(std::move(frame));
}

void vl_vst_editor::OpenParameterPage(Ctl_VST_Plugin& module, const std::string& title) {
    // Closed pages still waiting for the idle step take no place in the cascade.
    DropGoneHostedEditors();
    auto page = std::make_unique<HostedPageFrame>(module, title);
    page->Show(*display_, static_cast<int>(hosted_pages_.size()));
    hosted_pages_.push_back(std::move(page));
}

void vl_vst_editor::DropGoneHostedEditors() {
    std::erase_if(hosted_editors_, [](const std::unique_ptr<VstEditorFrame>& frame) {
        return !frame->StillShowing();
    });
    std::erase_if(hosted_pages_,
                  [](const std::unique_ptr<HostedPageFrame>& page) { return page->IsClosed(); });
}

namespace {

// The "VST Plugin" module of that title in the container or below it, depth first.
Ctl_VST_Plugin* vst_module_titled(CContainer& container, std::string_view title) {
    for (CDocOb* child : container.Children()) {
        if (auto* module = dynamic_cast<Ctl_VST_Plugin*>(child);
            module && module->GetTitle() == title)
            return module;
        if (auto* inner = dynamic_cast<CContainer*>(child))
            if (Ctl_VST_Plugin* found = vst_module_titled(*inner, title))
                return found;
    }
    return nullptr;
}

void copy_text(char* out, size_t size, const std::string& text) {
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

}  // namespace

bool vl_vst_editor::PanelEdit(const char* title) {
    CContainer* top = top_container(plugin_);
    Ctl_VST_Plugin* module = top != nullptr ? vst_module_titled(*top, title) : nullptr;
    // The menu offers the item only with a loaded plug-in.
    if (module == nullptr || !module->IsPluginLoaded())
        return false;
    module->OnCommand(kPanelViewKind, Ctl_VST_Plugin::kPanelEditCommand);
    return true;
}

void vl_vst_editor::DescribeHostedPages(vl::EditorDriverPages& out) {
    out = {};
    for (const auto& page : hosted_pages_) {
        if (page->IsClosed())
            continue;
        if (out.count < vl::EditorDriverPages::kMaxPages) {
            vl::EditorDriverPage& described = out.pages[out.count];
            const vl::ui::Rect box = page->BoxRect();
            const vl::ui::Rect close = page->CloseBoxRect();
            const int32_t box_sides[4] = {box.left, box.top, box.right, box.bottom};
            const int32_t close_sides[4] = {close.left, close.top, close.right, close.bottom};
            std::memcpy(described.box, box_sides, sizeof box_sides);
            std::memcpy(described.close_box, close_sides, sizeof close_sides);
            copy_text(described.title, sizeof described.title, page->Title());
        }
        ++out.count;
    }
}

bool vl_vst_editor::keyDown(int32_t character, intptr_t key, int32_t modifiers) {
    return HostKey(true, character, key, modifiers);
}

bool vl_vst_editor::keyUp(int32_t character, intptr_t key, int32_t modifiers) {
    return HostKey(false, character, key, modifiers);
}

bool vl_vst_editor::HostKey(bool down, int32_t character, intptr_t key, int32_t modifiers) {
    if (display_ == nullptr)
        return false;
    const vl::TranslatedKey translated = vl::translate_vst_key(character, key);
    if (translated.virtual_key == 0 && translated.character == 0)
        return false;
    int flags = 0;
    if ((modifiers & vl::VST_MODIFIER_SHIFT) != 0)
        flags |= vl::ui::vk::kMouseShift;
    if ((modifiers & vl::VST_MODIFIER_CONTROL) != 0)
        flags |= vl::ui::vk::kMouseControl;
    // The host's modifier bits are the state: the held keys follow them.
    display_->set_modifiers(flags);
    // Only a key an object of the panel has asked for keeps the host from acting on it.
    const bool wanted =
        (CVisualOb::focusObject != nullptr && CVisualOb::focusObject != view_.get()) ||
        CVisualOb::keyListener != nullptr;
    if (down) {
        if (translated.virtual_key != 0)
            display_->key_down(translated.virtual_key, flags);
        if (translated.character != 0 && display_ != nullptr)
            display_->character(translated.character, flags);
    } else if (translated.virtual_key != 0) {
        display_->key_up(translated.virtual_key, flags);
    }
    return wanted;
}

intptr_t vl_vst_editor::vendorSpecific(int32_t index, intptr_t value, void* ptr, float) {
    if (index != vl::kEditorDriverIndex || display_ == nullptr || ptr == nullptr)
        return 0;
    return Drive(value, ptr);
}

intptr_t vl_vst_editor::Drive(intptr_t command, void* ptr) {
    if (command == vl::EDITOR_DRIVER_WRITE_PNG) {
        display_->idle();
        return vl::ui::write_png(display_->surface(), static_cast<const char*>(ptr)) ? 1 : 0;
    }
    if (command == vl::EDITOR_DRIVER_OVERLAYS) {
        DescribeOverlays(*static_cast<vl::EditorDriverOverlays*>(ptr));
        return 1;
    }
    if (command == vl::EDITOR_DRIVER_PANEL_EDIT)
        return PanelEdit(static_cast<const char*>(ptr)) ? 1 : 0;
    if (command == vl::EDITOR_DRIVER_PAGES) {
        DescribeHostedPages(*static_cast<vl::EditorDriverPages*>(ptr));
        return 1;
    }
    vl::EditorDriverInput input;
    std::memcpy(&input, ptr, sizeof input);
    switch (command) {
        case vl::EDITOR_DRIVER_PRESS:
            display_->press(input.x, input.y, input.flags);
            return 1;
        case vl::EDITOR_DRIVER_MOVE:
            display_->move(input.x, input.y, input.flags);
            return 1;
        case vl::EDITOR_DRIVER_RELEASE:
            display_->release(input.x, input.y, input.flags);
            return 1;
        case vl::EDITOR_DRIVER_WHEEL:
            display_->wheel(input.x, input.y, input.code, input.flags);
            return 1;
        case vl::EDITOR_DRIVER_KEY_DOWN:
            display_->key_down(input.code, input.flags);
            return 1;
        case vl::EDITOR_DRIVER_KEY_UP:
            display_->key_up(input.code, input.flags);
            return 1;
        case vl::EDITOR_DRIVER_CHAR:
            display_->character(input.code, input.flags);
            return 1;
        case vl::EDITOR_DRIVER_CONTEXT:
            display_->context_click(input.x, input.y, input.flags);
            return 1;
        case vl::EDITOR_DRIVER_CHOOSE:
            return view_->ChooseMenuItem(input.code) ? 1 : 0;
        case vl::EDITOR_DRIVER_ADVANCE_CLOCK:
            if (input.code < 0)
                return 0;
            clock_offset_ms_ += input.code;
            return 1;
        default:
            return 0;
    }
}

void vl_vst_editor::DescribeOverlays(vl::EditorDriverOverlays& out) {
    out = {};
    vl::gui::EditorOverlays& shown = *overlays_;
    const vl::gui::MenuSession* menu = shown.menus().Session();
    out.menu_levels = menu != nullptr ? menu->LevelCount() : 0;
    out.about_open = shown.about().IsOpen() ? 1 : 0;
    out.notice_open = shown.notices().IsShowing() ? 1 : 0;
    out.tooltip_shown = shown.tooltips().IsShown() ? 1 : 0;
    out.chooser_open = shown.files().IsOpen() ? 1 : 0;
    std::string text;
    if (const vl::gui::DialogBoxPopup* box = shown.about().Box())
        text = box->Text();
    else if (const vl::gui::DialogBoxPopup* notice = shown.notices().Box())
        text = notice->Text();
    else
        for (const std::string& line : shown.tooltips().ShownLines())
            text += (text.empty() ? "" : "\n") + line;
    copy_text(out.text, sizeof out.text, text);
}

vl::AEffEditor* make_vl_vst_editor(VlVst& plugin) {
    return new vl_vst_editor(plugin);
}
