// A visual's subscription to the notifier of the object it shows, kept once however often the
// visual opens and closes. A visual's Close leaves its document object's listeners (the base
// class does that while open), so the visual tells the subscription when it has closed.
#pragma once

#include "document/notifier.h"

namespace vl::gui {

class FollowedObject {
public:
    FollowedObject(Notifier* notifier, Notifiable* listener)
        : notifier_(notifier), listener_(listener) {}
    ~FollowedObject() { unfollow(); }
    FollowedObject(const FollowedObject&) = delete;
    FollowedObject& operator=(const FollowedObject&) = delete;

    void follow() {
        if (notifier_ != nullptr && !following_) {
            notifier_->AddListener(listener_);
            following_ = true;
        }
    }
    void unfollow() {
        if (notifier_ != nullptr && following_)
            notifier_->RemoveListener(listener_);
        following_ = false;
    }
    // The listener was taken out of the list by someone else (the visual's Close).
    void left() { following_ = false; }
    // The notifier is going away: nothing to leave.
    void forget() {
        notifier_ = nullptr;
        following_ = false;
    }
    // Follows another notifier (none to stop).
    void reset(Notifier* notifier) {
        unfollow();
        notifier_ = notifier;
    }
    Notifier* notifier() const { return notifier_; }
    bool following() const { return following_; }

private:
    Notifier* notifier_;
    Notifiable* listener_;
    bool following_ = false;
};

}  // namespace vl::gui
