// Which display a document object draws on the panel, and the window that shows it. The module
// visuals of the panel call AddOwnerDrawnDisplay for their document object after their ordinary
// items; objects that draw no display of their own get none. GUI thread only.
#pragma once

#include <memory>

#include "gui/displays/has_owner_drawn.h"

class CDocOb;
class CMyOwnerDrawn;
class CVisualOb;

namespace vl::gui {

// The display of a self-drawing document object, or none.
std::unique_ptr<hasOwnerDrawn> MakeOwnerDrawnDisplay(CDocOb& object);

// The object's display window adopted under the paint object (none when it draws no display).
// A keyboard's display becomes the panel's key listener; the paint object of a keyboard, scope,
// analyser, envelope editor or formula shaper gets the size grip.
CMyOwnerDrawn* AddOwnerDrawnDisplay(CDocOb& object, CVisualOb* paint_object);

}  // namespace vl::gui
