// Where the views of single objects open (a hosted plug-in's editor, "Panel Edit..."): the
// plug-in has no windows of its own for them, so an open editor that can show them registers
// with the document and takes the requests. GUI thread only.
#pragma once

#include <string>

class CDocOb;

class ObjectViewHost {
public:
    virtual ~ObjectViewHost() = default;
    // view is a view kind (128 panel, 256 structure, 512 object window).
    virtual void OpenObjectView(CDocOb& object, int view, const std::string& title) = 0;
};
