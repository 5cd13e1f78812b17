// The panel visuals of the document objects that lay out a panel without being modules: a
// panel group's frame, a sub-panel, a tabbed box, a free control's frame and a control group's
// frame with its members. Document objects hand their CreateVisual for the panel view here;
// other views and other objects get none. The caller owns what is made.
#pragma once

class CDocOb;
class CVisualOb;

CVisualOb* create_layout_visual(CDocOb& object, int view);
