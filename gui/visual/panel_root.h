// CMyView: the windowless root of one container's panel. It holds the visuals of the container's
// children, paints the skin's "background" behind them (one copy or tiled over the area being
// painted, as the picture says), follows the container's notifications, selects by rubber band
// and selects the module under a click that a widget handled itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/visual/paint_object.h"

class CContainer;
class CPlug2;
class CPlugWnd;

namespace vl::gui {
class CAnimBitmap;
}

class CMyView : public CPaintObject {
public:
    CMyView();
    ~CMyView() override;

    // Shows that container and listens to it; not owned.
    void SetContainer(CContainer* container);
    CContainer* Container() const { return container_; }
    void UpdateBackground();
    const std::shared_ptr<vl::gui::CAnimBitmap>& Background() const { return background_; }
    // Children with both corners inside the rectangle (right and bottom edges excluded) are
    // selected, the others deselected.
    void SelectInRect(const Rect& rect);
    // A press on a plug label of an editable view: the view drags a new wire from that plug
    // until the release, which connects it to the plug label under the point.
    void StartWireDrag(CPlugWnd* label);
    bool DraggingWire() const { return wire_mode_; }
    // Shows the about box with the project's about text (the editor's overlay); without one
    // installed the request is only counted.
    class AboutBoxHook {
    public:
        virtual ~AboutBoxHook() = default;
        virtual void ShowAboutBox(CMyView& panel, const std::string& about_text) = 0;
    };
    static AboutBoxHook* aboutBox;
    virtual void ShowAbout();
    int AboutRequests() const { return about_requests_; }

    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    bool IsEditable() override;
    vl::gui::SkinInfo* GetSkin() override;
    ChildList* Children() override { return &children_; }
    void OnChildPressed(CVisualOb* child) override;
    void OnChildReleased(CVisualOb* child) override;
    // "About..." while the project has an about text.
    void AddContextMenuItems(CMenu* menu, int x, int y) override;
    void OnCommand(int id, int x, int y) override;
    void SetAboutText(std::string text) { about_text_ = std::move(text); }
    void Open() override;
    Size GetPreferredSize() override { return {3000, 3000}; }
    void Paint(DC& dc) override;
    void HandleLButtonDown(int flags, int x, int y) override;
    void HandleMouseMove(int flags, int x, int y) override;
    void HandleLButtonUp(int flags, int x, int y) override;

    // A press less than this after the previous one on a locked panel asks for the about box.
    static constexpr int64_t kDoublePressMs = 200;

private:
    CVisualOb* ChildShowing(intptr_t document_object);
    Point ToHostWindow(int x, int y);
    // The band between two points of the hosting window, inverted on it: drawn twice it is gone.
    void InvertBand(Point from, Point to);
    // The wire being dragged, inverted on the hosting window: drawn twice it is gone.
    void InvertLine(Point from, Point to);
    // The release at a point of this view.
    void FinishWire(Point end);

    ChildList children_;
    CContainer* container_ = nullptr;
    std::shared_ptr<vl::gui::CAnimBitmap> background_;
    Point drag_end_;
    int64_t last_press_ms_ = INT64_MIN / 2;
    int about_requests_ = 0;
    bool wire_mode_ = false;
    CPlug2* source_plug_ = nullptr;  // not owned
    std::string about_text_;
};
