// CControlClient: the window-backed base of a page that content other than our own fills (a
// hosted plug-in's editor). It adds nothing to CWndOb; its Open is the derived class's.
#pragma once

#include "gui/visual/wnd_ob.h"

class CControlClient : public CWndOb {
public:
    void Open() override = 0;
};
