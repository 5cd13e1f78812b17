// Keeps X protocol errors of our own connection away from the host: while a trap lives, an error
// on that display is recorded instead of reaching the default handler (which ends the process).
// Errors on other connections go to whatever handler was there before. GUI thread only; traps
// nest.
#pragma once

#include <X11/Xlib.h>

namespace vl::x11 {

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    // Waits for the server's answers, so that errors of the calls made inside are seen here.
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // True when any request sent inside the trap failed (waits for the server first).
    bool failed();
    int error_code() const { return error_code_; }

private:
    static int on_error(Display* display, XErrorEvent* event);

    Display* display_;
    X11ErrorTrap* outer_;
    int (*previous_)(Display*, XErrorEvent*);
    int error_code_ = 0;
};

}  // namespace vl::x11
