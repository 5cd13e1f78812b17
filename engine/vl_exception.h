// The engine exception: thrown by value when the engine cannot be built.
#pragma once

#include <exception>

class ug_base;

// Shown by the engine builder when the processing order finds a loop.
inline constexpr const char* kFeedbackPathMessage =
    "This patch contains a FEEDBACK path, (not supported at present).\n Please remove them before "
    "continuing.\n(They are highlighed in red)";

class VlException : public std::exception {
public:
    static constexpr int kFeedbackPath = 1;

    // Code 1: unit is the unit being numbered, other_unit the unit that closes the loop.
    VlException(int code, ug_base* unit, ug_base* other_unit)
        : code_(code), unit_(unit), other_unit_(other_unit) {}

    int code() const { return code_; }
    ug_base* unit() const { return unit_; }
    ug_base* other_unit() const { return other_unit_; }
    const char* what() const noexcept override;

private:
    int code_;
    ug_base* unit_;
    ug_base* other_unit_;
};
