// The courier that carries the engine's messages to the sink: a wake is served on its own thread
// without anyone calling idle, many wakes before it runs cost one delivery, and its end delivers
// once more so that nothing posted before is left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "plugin/user_message_courier.h"

namespace {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

TEST(UserMessageCourier, AWakeIsServedOnTheCouriersThread) {
    std::atomic<int> deliveries{0};
    std::atomic<std::thread::id> served_on{};
    // An interval far beyond the test: only the wake can make it deliver.
    UserMessageCourier courier(
        [&] {
            served_on.store(std::this_thread::get_id());
            deliveries.fetch_add(1);
        },
        std::chrono::hours(1));
    const int before = deliveries.load();
    courier.Wake();
    ASSERT_TRUE(eventually([&] { return deliveries.load() > before; }));
    EXPECT_NE(served_on.load(), std::this_thread::get_id());
}

TEST(UserMessageCourier, ItsEndDeliversOnceMore) {
    std::atomic<int> deliveries{0};
    std::atomic<std::thread::id> last_on{};
    {
        // Never woken: the end alone delivers, on the thread that ends it.
        UserMessageCourier courier(
            [&] {
                last_on.store(std::this_thread::get_id());
                deliveries.fetch_add(1);
            },
            std::chrono::hours(1));
    }
    EXPECT_GE(deliveries.load(), 1);
    EXPECT_EQ(last_on.load(), std::this_thread::get_id());
}

TEST(UserMessageCourier, ManyWakesNeverOverfillItsSemaphore) {
    std::atomic<int> deliveries{0};
    UserMessageCourier courier([&] { deliveries.fetch_add(1); }, std::chrono::hours(1));
    for (int i = 0; i < 100000; ++i)
        courier.Wake();
    ASSERT_TRUE(eventually([&] { return deliveries.load() >= 1; }));
    // Far fewer deliveries than wakes: a wake that finds one waiting adds nothing.
    EXPECT_LT(deliveries.load(), 100000);
}

}  // namespace
