// The sending side of the observer scheme: an ordered list of listeners, each called in turn
// with the sender, a code and an argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/notifiable.h"

// Listeners in order of addition. Listeners may add and remove listeners while they are being
// notified: an entry removed during a walk is skipped from then on, and the list closes the gap
// when the outermost walk ends.
class ListenerList {
public:
    // Appends; a listener already in the list is added again (and then called once per entry).
    void add(Notifiable* listener);
    // Removes the first entry that equals the listener; nothing when there is none.
    void remove(Notifiable* listener);
    // Entries of this listener.
    size_t count(const Notifiable* listener) const;
    size_t size() const;

    // Calls every entry, head to tail. Before each call it notes whether another entry follows,
    // so a listener may remove itself, and one added by the last listener's call is not called.
    void notify(Notifier* sender, int32_t code, intptr_t argument);

private:
    void close_gaps();

    std::vector<Notifiable*> entries_;
    int walks_ = 0;          // notify calls running on this list
    bool has_gaps_ = false;  // entries removed during a walk, left as null until it ends
};

class Notifier {
public:
    Notifier() = default;
    // A copy is a new object that nobody listens to yet.
    Notifier(const Notifier&) {}
    Notifier& operator=(const Notifier&) { return *this; }

    // Slot order: Listeners, destructor. A class that is a Notifier through two bases returns
    // one list from both; a Notifier that returns none is skipped by Notify.
    virtual ListenerList* Listeners() { return &listeners_; }
    // Frees the list without telling anyone: owners send their own dying codes first.
    virtual ~Notifier() = default;

    void AddListener(Notifiable* listener);
    void RemoveListener(Notifiable* listener);
    // GUI thread: calls OnNotify(this, code, argument) on every listener in order of addition.
    void Notify(int32_t code, intptr_t argument);

private:
    ListenerList listeners_;
};
