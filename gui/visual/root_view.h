// CVelostrumViewVST: the plug-in's root view, the window the editor puts into the host's window
// and the root of the visual tree. It answers the questions that travel up the tree (view kind,
// skin, capture, off-screen repaint), holds the one panel root its container adopts, and turns
// the window's messages into the tree's input protocol.
#pragma once

#include "gui/visual/wnd_ob.h"

namespace vl::gui {
class HeadlessDisplay;
}

class CVelostrumViewVST : public CWndOb {
public:
    CVelostrumViewVST();
    ~CVelostrumViewVST() override;

    // The container whose panel is shown; not owned.
    void SetDocument(CDocOb* document) { document_ = document; }
    // Where Open makes the window (the editor's surface).
    void SetDisplay(vl::gui::HeadlessDisplay* display) { display_ = display; }
    CVisualOb* Child() const { return children_.empty() ? nullptr : children_.front(); }

    int ViewKind() override { return kPanelViewKind; }
    vl::gui::SkinInfo* GetSkin() override;
    ChildList* Children() override { return &children_; }
    // One child at most: a new one takes the place of the old.
    void AddChild(CVisualOb* child, bool at_front) override;
    void OnChildPressed(CVisualOb*) override {}
    void OnChildReleased(CVisualOb*) override {}
    CDocOb* DocumentObject() override { return document_; }
    Size GetPreferredSize() override;
    void SetRect(const Rect& rect) override;
    void Open() override;
    void Close() override;
    // The panel root paints the background; the root paints nothing of its own.
    void OnWindowPaint(DC& dc) override { PaintChildren(dc); }
    // Only the bank and instrument items, the object commands and the choice-menu entries
    // reach the tree from the root.
    void OnCommandRange(int id) override;
    static bool RoutesCommand(int id);

private:
    CDocOb* document_ = nullptr;
    vl::gui::HeadlessDisplay* display_ = nullptr;
    ChildList children_;
};
