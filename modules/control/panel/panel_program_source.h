// What the slider and text-entry units read of their panel control (the document side of the
// module): the value the control keeps for a program. The control module implements it; a unit
// whose module does not keep its value as this keeps the value it has.
#pragma once

#include <string>

class panel_program_source {
public:
    virtual ~panel_program_source() = default;

    // Audio thread (and the building thread): the control's value for a program, -1 the current
    // one, in volts. Must not wait or allocate.
    virtual float program_float(int program) const = 0;
    // Audio thread: the control's value text for a program (-1 the current one) assigned into
    // `text`, whose capacity the unit reserved. Must not wait.
    virtual void program_text(int program, std::string& text) const = 0;
};
