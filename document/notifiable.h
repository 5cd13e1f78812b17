// A listener of the observer scheme: every Notifier it is registered with calls OnNotify with
// itself, a code and one pointer-sized argument.
#pragma once

#include <cstdint>

class Notifier;

class Notifiable {
public:
    virtual ~Notifiable() = default;
    // GUI thread, synchronously from Notifier::Notify. The argument is an integer or a pointer,
    // by code (notification_codes.h). Listeners ignore the codes they do not handle.
    virtual void OnNotify(Notifier* sender, int32_t code, intptr_t argument) = 0;
};
