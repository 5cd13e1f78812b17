// The file dialog that program and bank commands open when no path is given: the application
// installs one; without it (headless) such commands end as a cancelled dialog would.
// GUI thread.
#pragma once

#include <string>
#include <string_view>

class ProgramFileDialog {
public:
    virtual ~ProgramFileDialog() = default;

    static ProgramFileDialog* installed();
    // Installs a dialog (none removes it); the caller keeps it alive while installed.
    static void install(ProgramFileDialog* dialog);

    // The path of a file of that extension ("fxp" or "fxb") chosen for reading or for writing;
    // empty when the user cancelled.
    virtual std::string ChooseFile(std::string_view extension, bool for_reading) = 0;
};
