/*
 * Keeps one file-wide pointer to the installed chooser, null at first; a later install replaces
 * the earlier one.
 */
#include "gui/displays/display_file_chooser.h"

namespace vl::gui {

namespace {
DisplayFileChooser* installed_chooser = nullptr;
}

DisplayFileChooser* DisplayFileChooser::installed() {
    return installed_chooser;
}

void DisplayFileChooser::install(DisplayFileChooser* chooser) {
    installed_chooser = chooser;
}

}  // namespace vl::gui
