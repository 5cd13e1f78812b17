// CPanelBoxWnd: the panel visual of a "Panel Group": a frame drawn from the skin's "lines"
// picture (four corners, end pieces and line bodies laid in pieces) with the group's title set
// into its top line. On a locked panel it is never hit, so clicks reach the controls in and
// behind it; on an editable one only a band along the frame takes clicks.
#pragma once

#include <memory>

#include "gui/containers/followed_object.h"
#include "gui/visual/paint_object.h"

class CPanelBox2;

namespace vl::gui {
class CAnimBitmap;
}

class CPanelBoxWnd : public CPaintObject {
public:
    // Room between the frame line and the part of the group that lets clicks through.
    static constexpr int kBandSlackPixels = 4;

    explicit CPanelBoxWnd(CPanelBox2* group);
    ~CPanelBoxWnd() override;

    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    CDocOb* DocumentObject() override;
    // Stays closed (neither drawn nor hit) while the skin has no "lines" picture.
    void Open() override;
    void Close() override;
    void SetRect(const Rect& rect) override;
    bool HitTest(Point point) override;
    void Paint(DC& dc) override;
    int ZOrder() override { return 1; }

    const std::shared_ptr<vl::gui::CAnimBitmap>& Lines() const { return lines_; }

private:
    // The average character height of the "panel_group" category.
    int GroupFontHeight();

    CPanelBox2* group_;
    vl::gui::FollowedObject followed_;
    std::shared_ptr<vl::gui::CAnimBitmap> lines_;
};
