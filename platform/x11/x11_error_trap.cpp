#include "platform/x11/x11_error_trap.h"

namespace vl::x11 {

namespace {
// The innermost trap: the one an error is recorded in.
X11ErrorTrap* innermost = nullptr;
}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), outer_(innermost) {
    // Errors of requests made before the trap belong to whoever made them.
    XSync(display_, False);
    previous_ = XSetErrorHandler(&X11ErrorTrap::on_error);
    innermost = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(display_, False);
    innermost = outer_;
    XSetErrorHandler(previous_);
}

bool X11ErrorTrap::failed() {
    XSync(display_, False);
    return error_code_ != 0;
}

int X11ErrorTrap::on_error(Display* display, XErrorEvent* event) {
    for (X11ErrorTrap* trap = innermost; trap != nullptr; trap = trap->outer_)
        if (trap->display_ == display) {
            if (trap->error_code_ == 0)
                trap->error_code_ = event->error_code;
            return 0;
        }
    X11ErrorTrap* outermost = innermost;
    while (outermost != nullptr && outermost->outer_ != nullptr)
        outermost = outermost->outer_;
    if (outermost != nullptr && outermost->previous_ != nullptr)
        return outermost->previous_(display, event);
    return 0;
}

}  // namespace vl::x11
