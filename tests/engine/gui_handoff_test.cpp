#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_update_queue.h"
#include "engine/refreshable.h"
#include "engine/thread_safe_string.h"

namespace {

// Records its refreshes in a shared log; an optional action runs inside the refresh.
class LoggingObject : public Refreshable {
public:
    LoggingObject(char name, std::string& log) : name_(name), log_(log) {}
    void Refresh() override {
        log_ += name_;
        ++refreshes;
        if (action)
            action();
    }
    int refreshes = 0;
    std::function<void()> action;

private:
    char name_;
    std::string& log_;
};

TEST(GuiUpdateQueue, RequestsBeforeADrainRefreshOnce) {
    std::string log;
    LoggingObject a('a', log);
    GuiUpdateQueue queue;
    EXPECT_FALSE(a.is_queued());
    EXPECT_TRUE(queue.Push(&a));
    EXPECT_FALSE(queue.Push(&a));
    EXPECT_FALSE(queue.Push(&a));
    EXPECT_TRUE(a.is_queued());
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(a.refreshes, 1);
    EXPECT_FALSE(a.is_queued());
    EXPECT_EQ(queue.Drain(), 0u);
    EXPECT_EQ(a.refreshes, 1);
    EXPECT_FALSE(queue.Push(nullptr));
}

TEST(GuiUpdateQueue, RefreshesInQueueOrder) {
    std::string log;
    LoggingObject a('a', log), b('b', log), c('c', log);
    GuiUpdateQueue queue;
    queue.Push(&b);
    queue.Push(&a);
    queue.Push(&c);
    queue.Push(&b);
    EXPECT_EQ(queue.Drain(), 3u);
    EXPECT_EQ(log, "bac");
}

TEST(GuiUpdateQueue, PushFromARefreshWaitsForTheNextDrain) {
    std::string log;
    LoggingObject a('a', log), b('b', log);
    GuiUpdateQueue queue;
    a.action = [&] {
        EXPECT_FALSE(a.is_queued());  // the mark is cleared before the refresh runs
        EXPECT_TRUE(queue.Push(&a));
        EXPECT_TRUE(queue.Push(&b));
    };
    queue.Push(&a);
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(log, "a");
    a.action = nullptr;
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(log, "aab");
}

// A push from another thread while a refresh is in progress returns at once (the refresh is still
// blocked when it does) and is refreshed by the next drain.
TEST(GuiUpdateQueue, PushDuringADrainNeverWaitsAndIsNotLost) {
    std::string log;
    LoggingObject a('a', log), b('b', log);
    GuiUpdateQueue queue;
    std::promise<void> in_refresh;
    std::promise<void> pushed;
    std::shared_future<void> pushed_future = pushed.get_future().share();
    a.action = [&] {
        in_refresh.set_value();
        pushed_future.wait();
    };
    queue.Push(&a);
    std::thread audio([&] {
        in_refresh.get_future().wait();
        EXPECT_TRUE(queue.Push(&b));
        EXPECT_TRUE(queue.Push(&a));
        EXPECT_FALSE(queue.Push(&b));
        pushed.set_value();
    });
    EXPECT_EQ(queue.Drain(), 1u);
    audio.join();
    EXPECT_EQ(log, "a");
    a.action = nullptr;
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(log, "aba");
}

TEST(GuiUpdateQueue, ClearFromInsideARefresh) {
    std::string log;
    LoggingObject a('a', log), b('b', log), c('c', log);
    GuiUpdateQueue queue;
    a.action = [&] { queue.Clear(); };
    queue.Push(&a);
    queue.Push(&b);
    queue.Push(&c);
    EXPECT_EQ(queue.Drain(), 1u);  // b and c were removed before their turn
    EXPECT_EQ(log, "a");
    EXPECT_FALSE(b.is_queued());
    EXPECT_FALSE(c.is_queued());
    a.action = nullptr;
    EXPECT_TRUE(queue.Push(&c));  // marks were cleared, so they can be queued again
    EXPECT_TRUE(queue.Push(&b));
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(log, "acb");
}

TEST(GuiUpdateQueue, DrainFromInsideARefreshRunsEachEntryOnce) {
    std::string log;
    LoggingObject a('a', log), b('b', log), c('c', log), d('d', log);
    GuiUpdateQueue queue;
    a.action = [&] {
        queue.Push(&d);
        queue.Drain();  // a message box pumping the idle step, for example
    };
    queue.Push(&a);
    queue.Push(&b);
    queue.Push(&c);
    queue.Drain();
    EXPECT_EQ(log, "abcd");
    EXPECT_EQ(b.refreshes, 1);
    EXPECT_EQ(c.refreshes, 1);
    EXPECT_EQ(d.refreshes, 1);
    EXPECT_EQ(queue.Drain(), 0u);
}

TEST(GuiUpdateQueue, ClearAndRemoveClearTheMarks) {
    std::string log;
    LoggingObject a('a', log), b('b', log), c('c', log);
    GuiUpdateQueue queue;
    queue.Push(&a);
    queue.Push(&b);
    queue.Push(&c);
    queue.Remove(&b);
    EXPECT_FALSE(b.is_queued());
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(log, "ac");

    queue.Push(&a);
    queue.Clear();
    EXPECT_FALSE(a.is_queued());
    EXPECT_EQ(queue.Drain(), 0u);

    // Removing an object from inside an earlier object's refresh.
    a.action = [&] { queue.Remove(&c); };
    queue.Push(&a);
    queue.Push(&c);
    queue.Push(&b);
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(log, "acab");
    EXPECT_FALSE(c.is_queued());

    {
        GuiUpdateQueue short_lived;
        short_lived.Push(&b);
    }
    EXPECT_FALSE(b.is_queued());
}

// Audio-side writers publish a version and push; the GUI side drains and reads the versions.
class CountingObject : public Refreshable {
public:
    void Refresh() override {
        const int64_t drain = current_drain->load(std::memory_order_relaxed);
        if (last_drain == drain)
            duplicates.fetch_add(1, std::memory_order_relaxed);
        last_drain = drain;
        seen_version = version.load(std::memory_order_relaxed);
        refreshes.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int64_t> version{0};
    std::atomic<int64_t> refreshes{0};
    std::atomic<int64_t> duplicates{0};
    int64_t seen_version = -1;
    int64_t last_drain = -1;
    const std::atomic<int64_t>* current_drain = nullptr;
};

// Two audio threads push while the GUI thread drains: every queued entry is refreshed exactly
// once, never twice in one drain, and the last version written before each push is seen.
TEST(GuiUpdateQueueStress, NothingLostNothingTwicePerDrain) {
    constexpr int kObjects = 64;
    constexpr int kPushesPerThread = 100000;
    GuiUpdateQueue queue;
    std::atomic<int64_t> current_drain{0};
    std::vector<CountingObject> objects(kObjects);
    for (auto& o : objects)
        o.current_drain = &current_drain;

    std::atomic<int> writers_running{2};
    std::atomic<int64_t> successful_pushes{0};
    auto writer = [&](uint32_t seed) {
        uint32_t state = seed;
        int64_t queued = 0;
        for (int k = 0; k < kPushesPerThread; ++k) {
            state = state * 1664525u + 1013904223u;
            CountingObject& o = objects[(state >> 16) % kObjects];
            o.version.fetch_add(1, std::memory_order_relaxed);
            if (queue.Push(&o))
                ++queued;
        }
        successful_pushes.fetch_add(queued);
        writers_running.fetch_sub(1);
    };
    std::thread audio1(writer, 1u);
    std::thread audio2(writer, 2u);
    int64_t refreshed = 0;
    while (writers_running.load() > 0) {
        current_drain.fetch_add(1, std::memory_order_relaxed);
        refreshed += static_cast<int64_t>(queue.Drain());
    }
    audio1.join();
    audio2.join();
    current_drain.fetch_add(1, std::memory_order_relaxed);
    refreshed += static_cast<int64_t>(queue.Drain());

    EXPECT_EQ(refreshed, successful_pushes.load());
    int64_t total_versions = 0;
    for (const auto& o : objects) {
        EXPECT_EQ(o.duplicates.load(), 0);
        EXPECT_EQ(o.seen_version, o.version.load());  // the final request was not lost
        EXPECT_FALSE(o.is_queued());
        total_versions += o.version.load();
    }
    EXPECT_EQ(total_versions, 2 * kPushesPerThread);
}

// The same traffic while refreshes now and then clear the queue (engine deleted from a message
// box): no deadlock, and afterwards every mark is clear and every object can be queued again.
TEST(GuiUpdateQueueStress, ClearFromRefreshesUnderTraffic) {
    constexpr int kObjects = 16;
    constexpr int kPushes = 100000;
    GuiUpdateQueue queue;
    std::atomic<int64_t> refreshes{0};
    struct ClearingObject : Refreshable {
        GuiUpdateQueue* queue = nullptr;
        std::atomic<int64_t>* refreshes = nullptr;
        bool clears = false;
        void Refresh() override {
            refreshes->fetch_add(1, std::memory_order_relaxed);
            if (clears)
                queue->Clear();
        }
    };
    std::vector<ClearingObject> objects(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        objects[i].queue = &queue;
        objects[i].refreshes = &refreshes;
        objects[i].clears = i == 0;
    }
    std::atomic<bool> running{true};
    std::thread audio([&] {
        uint32_t state = 7;
        for (int k = 0; k < kPushes; ++k) {
            state = state * 1664525u + 1013904223u;
            queue.Push(&objects[(state >> 16) % kObjects]);
        }
        running.store(false);
    });
    // Drains at least once with something queued, however the two threads are scheduled.
    while (running.load() || refreshes.load() == 0)
        queue.Drain();
    audio.join();
    queue.Clear();
    for (const auto& o : objects)
        EXPECT_FALSE(o.is_queued());
    EXPECT_GT(refreshes.load(), 0);

    objects[0].clears = false;
    for (auto& o : objects)
        EXPECT_TRUE(queue.Push(&o));
    const int64_t before = refreshes.load();
    EXPECT_EQ(queue.Drain(), static_cast<size_t>(kObjects));
    EXPECT_EQ(refreshes.load() - before, kObjects);
}

// ---- MyThreadSafeString ----------------------------------------------------------------------

TEST(MyThreadSafeString, SetGetAndCopy) {
    MyThreadSafeString s;
    EXPECT_EQ(s.Get(), "");
    s.Set("5.000000");
    EXPECT_EQ(s.Get(), "5.000000");
    EXPECT_TRUE(s.TrySet("hello"));
    EXPECT_EQ(s.Get(), "hello");
    MyThreadSafeString copy(s);
    EXPECT_EQ(copy.Get(), "hello");
    s.Set(std::string(1000, 'x'));  // longer than the reserve
    copy = s;
    EXPECT_EQ(copy.Get(), std::string(1000, 'x'));
    s.Set("");
    EXPECT_EQ(s.Get(), "");
}

// One thread writes texts of one repeated letter and varying length; the other reads: every text
// read is one of those written, never a mixture.
TEST(MyThreadSafeStringStress, ReaderNeverSeesAMixture) {
    constexpr int kWrites = 100000;
    MyThreadSafeString text;
    text.Set("a");
    std::atomic<bool> running{true};
    std::atomic<int> skipped{0};
    auto make_text = [](int k) {
        return std::string(static_cast<size_t>(1 + k % 300), static_cast<char>('a' + k % 26));
    };
    std::thread audio([&] {
        for (int k = 0; k < kWrites; ++k) {
            if (k % 2 == 0) {
                text.Set(make_text(k));
            } else if (!text.TrySet(make_text(k))) {
                skipped.fetch_add(1, std::memory_order_relaxed);
            }
        }
        running.store(false);
    });
    int64_t bad = 0;
    int64_t reads = 0;
    while (running.load()) {
        const std::string t = text.Get();
        ++reads;
        if (t.empty() || t.size() > 300 || t.find_first_not_of(t[0]) != std::string::npos)
            ++bad;
    }
    audio.join();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(reads, 0);
    // The last write is a TrySet that may have found the reader holding the text.
    const std::string last = text.Get();
    EXPECT_TRUE(last == make_text(kWrites - 1) ||
                (skipped.load() > 0 && last == make_text(kWrites - 2)));
}

}  // namespace
