/*
 * Keeps a polyline between two plugs in step with the wire it shows. Opening joins the wire's
 * listeners and routes the line, a moved end arrives as a notification that routes it again, and
 * painting picks the colour afresh before MultiLine draws the stroke. wire_ turns null once the
 * wire has died, and from then on the line has no document object and paints nothing.
 */
#include "gui/structure/line_wnd.h"

#include "document/cug.h"
#include "document/line2.h"
#include "document/notification_codes.h"
#include "document/plug2.h"

CLineWnd::CLineWnd(CLine2* wire) : wire_(wire), followed_(wire, this) {
    SetWidth(2);
    SetFlags(VF_SELECTABLE | VF_OWNED, true);
    followed_.follow();
}

CLineWnd::~CLineWnd() {
    Invalidate();
    Close();
}

CDocOb* CLineWnd::DocumentObject() {
    return wire_;
}

// Plug positions are made relative to rect_ and FitToPoints adds the same offset back, so the
// result does not depend on where the line was before. With a plug absent there are no points and
// rect_ stays as it was.
void CLineWnd::Route() {
    points_.clear();
    if (wire_ == nullptr || wire_->From() == nullptr || wire_->To() == nullptr)
        return;
    const DocPoint a = wire_->From()->Position();
    const DocPoint b = wire_->To()->Position();
    const Point from{a.x - rect_.left, a.y - rect_.top};
    const Point to{b.x - rect_.left, b.y - rect_.top};
    MoveTo(from.x, from.y);
    // With the output at x = 100, an input at 121 gets one straight segment; an input at 120 is
    // reached through x = 100, 110, 110, 120.
    if (from.x < to.x - kStraightGapPixels) {
        LineTo(to.x, to.y);
    } else {
        LineTo(from.x + kLeadPixels, from.y);
        LineTo(to.x - kLeadPixels, to.y);
        LineTo(to.x, to.y);
    }
    FitToPoints();
}

void CLineWnd::Open() {
    followed_.follow();
    Route();
    FitToPoints();
    CPaintObject::Open();
}

void CLineWnd::Close() {
    // The destructor calls Close too, so a line that is already closed must pass through without
    // effect.
    if (!HasFlags(VF_OPEN))
        return;
    // Closing leaves the wire's listeners; opening again joins them again.
    CPaintObject::Close();
    followed_.left();
}

void CLineWnd::Paint(DC& dc) {
    if (wire_ == nullptr)
        return;
    if (wire_->IsHighlighted()) {
        SetColour(kFeedbackColour);
    } else {
        CPlug2* from = wire_->From();
        CPlug2* to = wire_->To();
        const bool bright =
            (from != nullptr && from->Owner() != nullptr && from->Owner()->IsSelected()) ||
            (to != nullptr && to->Owner() != nullptr && to->Owner()->IsSelected());
        // The output's plug decides the data type, with -1 where there is none; a selected owner
        // at either end is enough for the bright shade.
        SetColour(CPlug2::Colour(from != nullptr ? from->Datatype() : -1, bright));
    }
    MultiLine::Paint(dc);
}

void CLineWnd::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    if (wire_ != nullptr && sender == static_cast<Notifier*>(wire_)) {
        if (code == NC_OBJECT_DYING) {
            // Route, Paint and this method test wire_ for null, so clearing it here keeps later
            // calls off the dying wire.
            wire_ = nullptr;
            followed_.forget();
            return;
        }
        if (code == NC_RECT_CHANGED) {
            if (HasFlags(VF_OPEN)) {
                // The first call covers the old rectangle and the second the new one. A closed
                // line skips all this because Open routes anyway.
                Invalidate();
                Route();
                Invalidate();
            }
            return;
        }
    }
    CPaintObject::OnNotify(sender, code, argument);
}
