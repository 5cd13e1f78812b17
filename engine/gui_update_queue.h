// Objects that want a refresh on the GUI thread, asked for from the audio side: each object is
// queued at most once until a drain takes it, so any number of requests before a drain cost one
// refresh, and a request made while a drain runs is kept for the next one.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/refreshable.h"

class GuiUpdateQueue {
public:
    GuiUpdateQueue() = default;
    GuiUpdateQueue(const GuiUpdateQueue&) = delete;
    GuiUpdateQueue& operator=(const GuiUpdateQueue&) = delete;
    // Clears the marks of whatever is still queued.
    ~GuiUpdateQueue();

    // Any thread, normally the audio thread: queues the object unless it is already queued.
    // Never waits and never allocates (the link lives in the object). Everything the caller wrote
    // before the push is visible to the object's Refresh. Answers true when this call queued it.
    bool Push(Refreshable* object);

    // GUI thread (the application's idle step): takes everything queued so far, clears their
    // marks, and then calls each one's Refresh in the order they were queued, holding no lock
    // while a refresh runs. A refresh may push (it is refreshed by the next drain), call Clear or
    // Remove, or drain again. Answers the number of refreshes run.
    size_t Drain();

    // Removes every entry, including those a running drain has not reached yet, and clears their
    // marks (used when the engine is deleted, possibly from inside a refresh).
    void Clear();

    // Removes one object wherever it waits and clears its mark; for an object about to be
    // destroyed while it may still be queued.
    void Remove(Refreshable* object);

private:
    // Moves the pushed objects, in push order, to the end of pending_. Under mutex_.
    void take_incoming();
    // Clears the marks of the taken entries that still carry one. Under mutex_.
    void clear_taken_marks();

    // Pushed objects as a lock-free stack, newest first, linked through the objects.
    std::atomic<Refreshable*> incoming_{nullptr};

    // GUI-side state; never held while a refresh runs.
    std::mutex mutex_;
    std::vector<Refreshable*> pending_;
    size_t next_ = 0;           // next entry of pending_ to refresh
    size_t marks_cleared_ = 0;  // entries before this index no longer carry their mark
};
