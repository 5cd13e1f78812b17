#include "engine/gui_update_queue.h"

#include <algorithm>

GuiUpdateQueue::~GuiUpdateQueue() {
    Clear();
}

bool GuiUpdateQueue::Push(Refreshable* object) {
    if (object == nullptr)
        return false;
    // The exchange also publishes the caller's writes to the drain that clears the mark.
    if (object->queued_.exchange(true, std::memory_order_acq_rel))
        return false;
    Refreshable* head = incoming_.load(std::memory_order_relaxed);
    do {
        object->queue_next_ = head;
    } while (!incoming_.compare_exchange_weak(head, object, std::memory_order_release,
                                              std::memory_order_relaxed));
    return true;
}

void GuiUpdateQueue::take_incoming() {
    Refreshable* head = incoming_.exchange(nullptr, std::memory_order_acquire);
    const size_t first = pending_.size();
    // The links are read here, before any mark is cleared: once its mark is clear an object can
    // be pushed again, and that push rewrites its link.
    for (Refreshable* p = head; p != nullptr; p = p->queue_next_)
        pending_.push_back(p);
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(first), pending_.end());
}

void GuiUpdateQueue::clear_taken_marks() {
    for (size_t i = marks_cleared_; i < pending_.size(); ++i) {
        // An exchange rather than a store, so that a push which found the mark still set has
        // its writes seen by the refresh that follows.
        pending_[i]->queued_.exchange(false, std::memory_order_acq_rel);
    }
    marks_cleared_ = pending_.size();
}

size_t GuiUpdateQueue::Drain() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        take_incoming();
        clear_taken_marks();
    }
    size_t run = 0;
    for (;;) {
        Refreshable* object = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (next_ >= pending_.size()) {
                // Also ends an outer drain when a refresh drained or cleared everything.
                pending_.clear();
                next_ = marks_cleared_ = 0;
                break;
            }
            object = pending_[next_++];
        }
        object->Refresh();
        ++run;
    }
    return run;
}

void GuiUpdateQueue::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    take_incoming();
    clear_taken_marks();
    pending_.clear();
    next_ = marks_cleared_ = 0;
}

void GuiUpdateQueue::Remove(Refreshable* object) {
    if (object == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    take_incoming();
    for (size_t i = pending_.size(); i-- > next_;) {
        if (pending_[i] != object)
            continue;
        if (i >= marks_cleared_) {
            object->queued_.exchange(false, std::memory_order_acq_rel);
        } else {
            --marks_cleared_;
        }
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
