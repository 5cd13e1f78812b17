// CPaintObject: a visual object without a window of its own. It paints into the window of its
// nearest window-backed ancestor in its own coordinates, asks its parent to invalidate areas, and
// paints and invalidates only while open. Widgets override the Handle* operations and Paint.
#pragma once

#include "gui/visual/visual_ob.h"

class CPaintObject : public CVisualOb {
public:
    Rect GetBounds() override { return {0, 0, rect_.width(), rect_.height()}; }
    void InvalidateRect(const Rect& rect) override;
    void Invalidate() { InvalidateRect(GetBounds()); }
    void SetRect(const Rect& rect) override;
    void Open() override;
    void Close() override;
    void SetFocus() override;
    void KillFocus() override;
    void SetSelected(bool state) override;
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    void Draw(DC& dc) override;

    void OnKeyDown(int key, int repeat, int flags) override { HandleKeyDown(key, repeat, flags); }
    void OnKeyUp(int key, int repeat, int flags) override { HandleKeyUp(key, repeat, flags); }
    void OnChar(int code, int repeat, int flags) override { HandleChar(code, repeat, flags); }
    void OnLButtonDown(int flags, int x, int y) override { HandleLButtonDown(flags, x, y); }
    void OnLButtonUp(int flags, int x, int y) override { HandleLButtonUp(flags, x, y); }
    void OnMouseMove(int flags, int x, int y) override { HandleMouseMove(flags, x, y); }

    virtual void HandleKeyDown(int key, int repeat, int flags) {
        CVisualOb::OnKeyDown(key, repeat, flags);
    }
    virtual void HandleKeyUp(int key, int repeat, int flags) {
        CVisualOb::OnKeyUp(key, repeat, flags);
    }
    virtual void HandleChar(int code, int, int) { MoveFocus(code); }
    // The focus frame and the size grip (the default decorations).
    virtual void Paint(DC& dc);
    virtual void HandleLButtonDown(int flags, int x, int y) { DefaultLButtonDown(flags, x, y); }
    virtual void HandleLButtonUp(int flags, int x, int y) { DefaultLButtonUp(flags, x, y); }
    virtual void HandleMouseMove(int flags, int x, int y) { DefaultMouseMove(flags, x, y); }
};
