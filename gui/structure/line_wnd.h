// CLineWnd: the visual of a wire in a structure drawing. It routes a line between the connection
// points of the wire's two plugs (straight when the output lies well left of the input, else out
// to the right, across and in from the left), colours it by the data type of the wire, red when
// the wire is part of a feedback path, and reroutes when the wire says its ends moved.
#pragma once

#include "gui/containers/followed_object.h"
#include "gui/structure/multi_line.h"

class CLine2;

class CLineWnd : public MultiLine {
public:
    // The colour of a wire on a feedback path.
    static constexpr vl::ui::ColourRef kFeedbackColour = 0x0000FF;
    // An output less than this left of its input is routed around.
    static constexpr int kStraightGapPixels = 20;
    static constexpr int kLeadPixels = 10;

    explicit CLineWnd(CLine2* wire);
    ~CLineWnd() override;

    void Route();

    void Paint(DC& dc) override;
    CDocOb* DocumentObject() override;
    void Open() override;
    void Close() override;
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    void DragBy(Point) override {}

private:
    CLine2* wire_;
    vl::gui::FollowedObject followed_;
};
