// How a display asks the user for a file to open. The editor's file chooser (an overlay of its
// window, never a loop inside a host call) installs itself here; it answers later, once the user
// has chosen, or never when the user cancels. Without one installed nothing is offered. GUI
// thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class CVisualOb;

namespace vl::gui {

class DisplayFileChooser {
public:
    using Chosen = std::function<void(const std::string& path)>;

    virtual ~DisplayFileChooser() = default;
    // Files of that type ("sf2"), starting from the path shown now. The requester is the
    // display's window: the chooser opens over the editor that shows it.
    virtual void ChooseFileToOpen(CVisualOb& requester, std::string_view file_type,
                                  const std::string& start_path, Chosen chosen) = 0;

    static DisplayFileChooser* installed();
    // None removes it; the caller keeps it alive while installed.
    static void install(DisplayFileChooser* chooser);
};

}  // namespace vl::gui
