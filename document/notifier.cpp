/*
 * Delivers notifications to an ordered list of raw listener pointers that may change while it is
 * being walked. A Notifier passes each request to the list its virtual Listeners returns, and the
 * list counts the walks running on it. While that count is above zero, removal only blanks an
 * entry; the outermost walk closes the gaps when it ends. Listeners are not owned, so each must be
 * removed before it is destroyed.
 */
#include "document/notifier.h"

#include <algorithm>

namespace {

// Keeps the walk count right however a listener leaves (an exception included).
class WalkScope {
public:
    explicit WalkScope(int& walks) : walks_(walks) { ++walks_; }
    ~WalkScope() { --walks_; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    int& walks_;
};

}  // namespace

void ListenerList::add(Notifiable* listener) {
    // Null is refused because a null entry means a gap left by a removal.
    if (listener != nullptr)
        entries_.push_back(listener);
}

void ListenerList::remove(Notifiable* listener) {
    if (listener == nullptr)
        return;
    const auto found = std::find(entries_.begin(), entries_.end(), listener);
    if (found == entries_.end())
        return;
    // Erasing during a walk would shift later entries under the walk's index. With A, B, C and B
    // at index 1 removing A, C would move to index 1, the walk would go on to index 2 and C would
    // miss the call. Blanking keeps every index in place.
    if (walks_ > 0) {
        *found = nullptr;
        has_gaps_ = true;
    } else {
        entries_.erase(found);
    }
}

size_t ListenerList::count(const Notifiable* listener) const {
    if (listener == nullptr)
        return 0;
    return static_cast<size_t>(std::count(entries_.begin(), entries_.end(), listener));
}

// Gaps are subtracted, so the answer is right even when asked from inside a notification.
size_t ListenerList::size() const {
    return entries_.size() -
           static_cast<size_t>(std::count(entries_.begin(), entries_.end(), nullptr));
}

// The list must outlive the call, since the walk count and the gap flag are still used after the
// last listener returns. A listener may notify through the same list again; the inner walk then
// runs to its end before the outer one continues.
void ListenerList::notify(Notifier* sender, int32_t code, intptr_t argument) {
    {
        WalkScope walk(walks_);
        // Walks by index, because an addition during a call can reallocate the vector and would
        // invalidate iterators. The size is read afresh each time: with A and B listed, a C added
        // by A is called in this walk, while a C added by B is not, as B was last when its call
        // began.
        for (size_t i = 0; i < entries_.size(); ++i) {
            Notifiable* listener = entries_[i];
            const bool another_follows = i + 1 < entries_.size();
            if (listener != nullptr)
                listener->OnNotify(sender, code, argument);
            if (!another_follows)
                break;
        }
    }
    // A nested walk leaves with the count still at 1 or more and must not compact, or the outer
    // index would point at the wrong entry. If a listener throws, this step is skipped and the
    // gaps wait for the next outermost walk to finish.
    if (walks_ == 0 && has_gaps_)
        close_gaps();
}

void ListenerList::close_gaps() {
    entries_.erase(std::remove(entries_.begin(), entries_.end(), nullptr), entries_.end());
    has_gaps_ = false;
}

// Goes through the virtual Listeners, as do the two methods below, so a derived class can redirect
// all three to a shared list; with a null list they do nothing.
void Notifier::AddListener(Notifiable* listener) {
    if (ListenerList* list = Listeners())
        list->add(listener);
}

void Notifier::RemoveListener(Notifiable* listener) {
    if (ListenerList* list = Listeners())
        list->remove(listener);
}

// The sender passed on is this Notifier part of the object. Where a class has two such bases, the
// pointer listeners receive depends on which one the call was made through, even if the list is
// shared.
void Notifier::Notify(int32_t code, intptr_t argument) {
    if (ListenerList* list = Listeners())
        list->notify(this, code, argument);
}
