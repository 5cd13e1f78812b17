// The null listener: ignores everything it is told.
#pragma once

#include "document/notifiable.h"

class Notify_nobody : public Notifiable {
public:
    void OnNotify(Notifier*, int32_t, intptr_t) override {}
};
