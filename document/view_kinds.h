// Views in which document objects show themselves; document objects create and size their
// visuals per view.
#pragma once

enum view_kind : int {
    VIEW_PANEL = 128,      // the control panel
    VIEW_STRUCTURE = 256,  // the structure (modules and wires)
    VIEW_OBJECT = 512,     // a window on a single object
};
