/*
 * Maps the code to static text, so what() never allocates.
 */
#include "engine/vl_exception.h"

const char* VlException::what() const noexcept {
    return code_ == kFeedbackPath ? kFeedbackPathMessage : "engine exception";
}
