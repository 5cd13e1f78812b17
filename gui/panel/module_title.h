// CUGWndTitle: the title label of a module. It follows the module's title, shows the selection
// in caption colours in the structure view, and leaves room for the disabled mark at its right
// end. GUI thread only.
#pragma once

#include "gui/panel/text_label.h"

class CUG;

class CUGWndTitle : public CMyTextLabel {
public:
    // Room the disabled mark and a title icon take at the right end.
    static constexpr int kSmallIconWidth = 16;
    static constexpr int kMinimumWidth = 6;

    explicit CUGWndTitle(CUG& module);
    // Stops listening to the module.
    ~CUGWndTitle() override;

    void SetDisabledMark(bool on);
    void SetIconId(int id) { icon_id_ = id; }

    // Selection (9, structure view only), disabled toggled (19), title (10).
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    void Open() override;
    Size GetPreferredSize() override;

private:
    void ShowSelection();

    CUG* module_;
    int icon_id_ = 0;
};
