// What the engine side of "List Entry" needs of its document control: the integer value the
// control keeps for a program. The document side implements it and hands it to the unit when
// it creates the unit, together with the lowest and highest value of its choice list.
#pragma once

class list_entry_values {
public:
    virtual ~list_entry_values() = default;
    // Audio thread: the control's value in that program; below 0 means the current program
    // when values are kept per program, else program 0. Must not block or allocate.
    virtual int program_int_value(int program) const = 0;
};
