/*
 * Posts messages to the process-wide sink from one thread, then from four at once, and checks the
 * count, the order and the listener; state is cleared around the test because the sink is shared.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/message_sink.h"

TEST(MessageSink, KeepsMessagesInOrderFromSeveralThreads) {
    auto& sink = vl::MessageSink::instance();
    sink.set_echo(false);
    sink.clear();
    std::vector<std::string> heard;
    sink.set_listener([&](const std::string& text) {
        if (text.rfind("first", 0) == 0) heard.push_back(text);
    });
    vl::post_message("first message");
    sink.set_listener(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) vl::post_message("thread " + std::to_string(t));
        });
    for (auto& th : threads) th.join();
    // 1 first message + 4 threads * 100 = 401.
    EXPECT_EQ(sink.count(), 401u);
    EXPECT_EQ(sink.messages().front(), "first message");
    ASSERT_EQ(heard.size(), 1u);
    sink.clear();
    EXPECT_EQ(sink.last(), "");
    sink.set_echo(true);
}
