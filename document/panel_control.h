// What containers need of a panel-control module (the CControl family): the value it keeps per
// program, as text, for the program chunk and for program copies. The control is a CUG and a
// generic_parameter as well; containers find it among their children by this interface.
// GUI thread.
#pragma once

#include <string>
#include <string_view>

class PanelControl {
public:
    virtual ~PanelControl() = default;

    // Text of the control's value in that program.
    virtual std::string FormatProgramValue(int program) const = 0;
    // Parses the text by the control's data type into that program's value.
    virtual void SetProgramText(int program, std::string_view text) = 0;
    // Copies the value of the source program into programs first to last (the last clamped to
    // the control's program count minus 1).
    virtual void CopyProgramRange(int source_program, int first, int last) = 0;
};
