// Carries the messages that units post on the audio thread to the message sink as they come,
// on a thread of its own: hosts that never call effIdle (and the command-line host) still show
// them, and the audio thread only raises a flag and releases a semaphore.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <semaphore>
#include <thread>

class UserMessageCourier {
public:
    // Starts the thread: deliver runs on it after every Wake, and at least once per interval
    // as a safety net for a wake that raced with a delivery.
    explicit UserMessageCourier(std::function<void()> deliver, std::chrono::milliseconds interval =
                                                                   std::chrono::milliseconds(200));
    // Stops the thread after one last delivery, so nothing posted before is left behind.
    ~UserMessageCourier();
    UserMessageCourier(const UserMessageCourier&) = delete;
    UserMessageCourier& operator=(const UserMessageCourier&) = delete;

    // Any thread, the audio thread included: never blocks, allocates or locks.
    void Wake();

private:
    void Run();

    std::function<void()> deliver_;
    std::chrono::milliseconds interval_;
    // At most one release waits for the thread: the semaphore never exceeds its maximum.
    std::atomic<bool> signalled_{false};
    std::atomic<bool> stopping_{false};
    std::binary_semaphore wake_{0};
    std::thread thread_;
};
