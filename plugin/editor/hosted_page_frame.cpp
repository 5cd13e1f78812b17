#include "plugin/editor/hosted_page_frame.h"

#include <algorithm>

#include "document/container.h"
#include "document/control_mapper.h"
#include "document/notification_codes.h"
#include "gui/containers/scroll_decorator.h"
#include "gui/dialogs/dialog_overlay.h"
#include "gui/skins/skin_manager.h"
#include "gui/structure/panel_page_widgets.h"
#include "gui/structure/properties_page.h"
#include "gui/visual/headless_display.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_font.h"
#include "hosting/ctl_vst_plugin.h"
#include "platform/ui/system_metrics.h"

namespace {

constexpr int kCaptionHeight = vl::gui::DialogOverlay::kCaptionHeight;
constexpr const char* kCloseBoxCaption = "x";

// The close box's release closes the box, as a dialog's buttons end their dialog.
class CloseBoxMapper : public control_mapper_bmc {
public:
    explicit CloseBoxMapper(HostedPageFrame& frame) : frame_(frame) {}
    void on_control_value(float value) override {
        if (value == 0.0f && pressed_)
            frame_.CloseBox();
        pressed_ = value != 0.0f;
    }

private:
    HostedPageFrame& frame_;
    bool pressed_ = false;
};

// The page's keys pass through its decorator: Escape there closes the box, as it ends a dialog.
class PageDecorator : public ScrollDecorator {
public:
    explicit PageDecorator(HostedPageFrame& frame) : frame_(frame) {}
    void OnWindowKey(vl::gui::KeyMessage message, int key, int repeat, int flags) override {
        if (message == vl::gui::KeyMessage::down && key == vl::gui::keys::kEscape) {
            frame_.CloseBox();
            return;
        }
        ScrollDecorator::OnWindowKey(message, key, repeat, flags);
    }

private:
    HostedPageFrame& frame_;
};

std::string skin_name_of(Ctl_VST_Plugin& module) {
    auto* container = dynamic_cast<CContainer*>(module.GetParent());
    return container != nullptr ? container->SkinName() : std::string("default");
}

}  // namespace

HostedPageFrame::HostedPageFrame(Ctl_VST_Plugin& module, std::string title)
    : module_(&module),
      title_(std::move(title)),
      skin_name_(skin_name_of(module)),
      decorator_(new PageDecorator(*this)),
      page_(new CControlClient_vst1(module, PanelPageWidgets::instance())),
      close_box_(new CMyButton(kCloseBoxCaption, {0, 0, kCloseBoxSide, kCloseBoxSide},
                               new CloseBoxMapper(*this))) {
    decorator_->SetScrollMode(ScrollDecorator::kModeLimited);
    decorator_->AdoptChild(page_, true);
    AdoptChild(decorator_, false);
    AdoptChild(close_box_, true);
    for (const auto& parameter : module.PluginParameters())
        if (parameter != nullptr) {
            parameter->AddListener(this);
            watched_.push_back(parameter.get());
        }
}

HostedPageFrame::~HostedPageFrame() {
    StopWatching();
    Close();
    DeleteOwnedChildren();
}

bool HostedPageFrame::Shows(const Ctl_VST_Plugin& module) const {
    return module_ == &module && !closed_;
}

vl::ui::Size HostedPageFrame::BoxSize(const vl::ui::Rect& surface) {
    const int across = 2 * (kBorderPixels + kMarginPixels);
    const int down = kCaptionHeight + kMarginPixels + across / 2;
    Size page = decorator_ != nullptr ? decorator_->GetPreferredSize() : Size{};
    // A page cut by the editor's height gets the room of its vertical bar beside it, so that
    // its columns are not cut as well (and the other way round).
    if (page.height > surface.height() - down)
        page.width += vl::ui::system_metric(vl::ui::SystemMetric::vertical_scroll_width);
    if (page.width > surface.width() - across)
        page.height += vl::ui::system_metric(vl::ui::SystemMetric::horizontal_scroll_height);
    const int width = std::max(page.width + across, kNarrowestPixels);
    return {std::min(width, surface.width()), std::min(page.height + down, surface.height())};
}

void HostedPageFrame::Show(vl::gui::HeadlessDisplay& display, int cascade) {
    if (decorator_ == nullptr)
        return;
    const vl::ui::Rect surface = display.surface().bounds();
    const Size size = BoxSize(surface);
    const int step = std::max(cascade, 0) * kCascadePixels;
    const int left = std::clamp((surface.width() - size.width) / 2 + step, 0,
                                std::max(surface.width() - size.width, 0));
    const int top = std::clamp((surface.height() - size.height) / 2 + step, 0,
                               std::max(surface.height() - size.height, 0));
    rect_ = {0, 0, size.width, size.height};
    const int close_top = (kCaptionHeight - kCloseBoxSide) / 2 + 1;
    const int close_right = size.width - kBorderPixels - 2;
    close_box_->SetRect(
        {close_right - kCloseBoxSide, close_top, close_right, close_top + kCloseBoxSide});
    // An editor too small for the frame leaves the page no room, never less.
    const int inset = kBorderPixels + kMarginPixels;
    const int page_top = kCaptionHeight + kMarginPixels;
    decorator_->SetRect({inset, page_top, std::max(size.width - inset, inset),
                         std::max(size.height - inset, page_top)});
    CreateTopWindow(display);
    window()->move({left, top, left + size.width, top + size.height});
    CVisualOb::Open();
    // As in the editor's dialogs, the first value widget takes the keys.
    if (page_ != nullptr)
        page_->SetFocus();
    window()->invalidate();
}

vl::ui::Rect HostedPageFrame::BoxRect() const {
    if (window() == nullptr)
        return {};
    const Point origin = window()->screen_origin();
    return {origin.x, origin.y, origin.x + rect_.width(), origin.y + rect_.height()};
}

vl::ui::Rect HostedPageFrame::CloseBoxRect() const {
    if (close_box_ == nullptr || window() == nullptr)
        return {};
    const Point origin = window()->screen_origin();
    return close_box_->GetRect().offset(origin.x, origin.y);
}

void HostedPageFrame::Close() {
    // The owned children go with an open frame: the page's widgets first, then its window.
    const bool was_open = HasFlags(VF_OPEN);
    CWndOb::Close();
    if (was_open) {
        decorator_ = nullptr;
        page_ = nullptr;
        close_box_ = nullptr;
    }
}

void HostedPageFrame::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    const bool from_parameter =
        sender != nullptr &&
        std::any_of(watched_.begin(), watched_.end(),
                    [sender](generic_parameter* p) { return static_cast<Notifier*>(p) == sender; });
    // The parameters' other news is for the page's widgets, which watch them themselves.
    if (!from_parameter)
        CWndOb::OnNotify(sender, code, argument);
    else if (code == NC_OBJECT_DYING)
        DropPage();
}

void HostedPageFrame::StopWatching() {
    for (generic_parameter* parameter : watched_)
        parameter->RemoveListener(this);
    watched_.clear();
}

void HostedPageFrame::DropPage() {
    // The module's parameters are going one after the other: none is asked for anything again.
    StopWatching();
    module_ = nullptr;
    closed_ = true;
    if (HasFlags(VF_OPEN)) {
        Close();
        return;
    }
    DeleteOwnedChildren();
    decorator_ = nullptr;
    page_ = nullptr;
    close_box_ = nullptr;
}

vl::gui::SkinInfo* HostedPageFrame::GetSkin() {
    vl::gui::SkinManager* manager = vl::gui::SkinManager::instance();
    return manager != nullptr ? manager->FindSkin(skin_name_) : nullptr;
}

void HostedPageFrame::DrawBackground(DC& dc) {
    vl::gui::paint_dialog_box(dc, GetBounds(), title_, vl::gui::widget_font(*this));
}

void HostedPageFrame::OnWindowMouse(vl::gui::MouseMessage message, int, Point point, int) {
    // Only the caption and the border are the frame's own: the page and the close box have
    // windows of their own.
    using vl::gui::MouseMessage;
    if (window() == nullptr)
        return;
    switch (message) {
        case MouseMessage::press:
            window()->raise();
            if (point.y < kCaptionHeight) {
                dragging_ = true;
                drag_from_ = point;
                window()->set_capture();
            }
            return;
        case MouseMessage::move: {
            if (!dragging_ || !window()->has_capture())
                return;
            // The whole box stays on the editor's surface.
            const vl::ui::Rect surface = window()->display().surface().bounds();
            const vl::ui::Rect box = window()->rect();
            const int dx = std::clamp(point.x - drag_from_.x, -box.left,
                                      std::max(surface.width() - box.right, -box.left));
            const int dy = std::clamp(point.y - drag_from_.y, -box.top,
                                      std::max(surface.height() - box.bottom, -box.top));
            window()->offset(dx, dy);
            return;
        }
        case MouseMessage::release:
            if (dragging_) {
                dragging_ = false;
                window()->release_capture();
            }
            return;
        default:
            return;
    }
}
