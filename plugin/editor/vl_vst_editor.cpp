#include "plugin/editor/vl_vst_editor.h"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "document/container.h"
#include "document/control_look_factory.h"
#include "gui/menus/editor_overlays.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "gui/widgets/control_looks.h"
#include "platform/message_sink.h"
#include "platform/steady_clock.h"
#include "platform/ui/png_file.h"
#include "plugin/editor/editor_driver.h"
#include "plugin/project_load_services.h"
#include "plugin/shell_container.h"
#include "plugin/vl_vst.h"

namespace {

// The host gets the low 16 bits of each side, as its rectangle holds them.
int16_t low_16_bits(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

// The container whose panel the editor shows.
CContainer* top_container(VlVst& plugin) {
    ShellContainer* top = plugin.TopContainer();
    return top != nullptr ? dynamic_cast<CContainer*>(&top->DocumentObject()) : nullptr;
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
    view_->SetDocument(top_container(plugin_));
    view_->SetRect({0, 0, settings.panel_width, settings.panel_height});
    rect_ = {0, 0, low_16_bits(settings.panel_height), low_16_bits(settings.panel_width)};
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
    // No window system yet: the panel lives in the headless surface whatever the host gave.
    display_ = std::make_unique<vl::gui::HeadlessDisplay>(panel_width_, panel_height_);
    clock_offset_ms_ = 0;
    display_->set_clock([this] { return vl::steady_milliseconds() + clock_offset_ms_; });
    // Without a window system the screen is taken as a common one with the editor in its
    // corner: popups larger than the panel get windows of their own within it.
    overlays_ = std::make_unique<vl::gui::EditorOverlays>(
        *display_, vl::ui::Rect{0, 0, std::max(panel_width_, kHeadlessScreenWidth),
                                std::max(panel_height_, kHeadlessScreenHeight)});
    // Messages for the user are shown in the editor while it is open; the sink may call from
    // any thread but the audio thread, and the notices queue them for the idle step.
    vl::MessageSink::instance().set_listener(
        [inbox = overlays_->notices().inbox()](const std::string& text) { inbox->Post(text); });
    // The list and text controls make their widgets through the GUI's looks.
    if (ControlLookFactory::installed() == nullptr)
        ControlLookFactory::install(&vl::gui::ControlLooks::instance());
    auto* panel = new CMyView();
    panel->SetContainer(top);
    panel->SetAboutText(plugin_.App().GetDocument()->Settings().about_text);
    for (CDocOb* child : top->Children())
        if (CVisualOb* visual = child->CreateVisual(kPanelViewKind))
            panel->AdoptChild(visual, false);
    view_->AdoptChild(panel, true);
    view_->SetDisplay(display_.get());
    view_->Open();
    display_->idle();
    open_ = is_view_open();
    return open_;
}

void vl_vst_editor::close() {
    if (display_ == nullptr)
        return;
    vl::MessageSink::instance().set_listener(nullptr);
    overlays_.reset();
    view_->Close();
    view_->SetDisplay(nullptr);
    display_.reset();
    open_ = false;
    system_window_ = nullptr;
}

void vl_vst_editor::idle() {
    if (display_ == nullptr)
        return;
    plugin_.IdleStep();
    // The idle step may have closed the editor through a notification.
    if (overlays_ != nullptr)
        overlays_->Idle();
    if (display_ != nullptr)
        display_->idle();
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
    const size_t length = std::min(text.size(), sizeof out.text - 1);
    std::memcpy(out.text, text.data(), length);
    out.text[length] = '\0';
}

vl::AEffEditor* make_vl_vst_editor(VlVst& plugin) {
    return new vl_vst_editor(plugin);
}
