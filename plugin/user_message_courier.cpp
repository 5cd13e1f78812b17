/*
 * Runs one thread that sleeps on a semaphore with a timeout and calls the delivery function each
 * time it wakes.
 */
#include "plugin/user_message_courier.h"

#include <utility>

UserMessageCourier::UserMessageCourier(std::function<void()> deliver,
                                       std::chrono::milliseconds interval)
    : deliver_(std::move(deliver)), interval_(interval), thread_([this] { Run(); }) {}

UserMessageCourier::~UserMessageCourier() {
    stopping_.store(true, std::memory_order_release);
    Wake();
    thread_.join();
    deliver_();
}

void UserMessageCourier::Wake() {
    if (!signalled_.exchange(true, std::memory_order_acq_rel))
        wake_.release();
}

void UserMessageCourier::Run() {
    while (!stopping_.load(std::memory_order_acquire)) {
        // The flag is cleared before delivering, so a Wake during the delivery can release the
        // semaphore again.
        if (wake_.try_acquire_for(interval_))
            signalled_.store(false, std::memory_order_release);
        deliver_();
    }
}
