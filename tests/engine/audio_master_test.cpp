// The audio master: engine-block grid, host blocks cut on it, the active-list walk, GUI-to-audio
// notifications, stop requests, time information and the floating-point mode of a block.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_host.h"
#include "engine/user_message_queue.h"
#include "platform/denormals.h"
#include "test_units.h"

namespace {

using namespace engine_test;

// Drives an audio master with small recording units and compares what they saw with worked
// numbers. A test adds units to a test_engine, sets wires, orders and targets, calls start() and
// then pushes host blocks with run() or Process(). The master cuts these into pieces and runs each
// active unit on them; the units note clock, offset and size of their calls, and the checks read
// the notes afterwards. Overridden run_block methods pass on to the base class, or its recording
// and event handling would stop. The last test uses the message queue without an engine.
struct grid_case {
    int host;
    int engine;
};

// Each engine size divides its host size, so host blocks end on the grid. It is not simply the
// largest divisor up to 128: 480 gives 96 although 120 divides it, and 1470 gives 98 although 105
// does. The primes 191 and 997 stay whole.
TEST(EngineBlockGrid, EveryWorkedExample) {
    const grid_case cases[] = {
        {32, 32},   {95, 95},   {96, 96},    {100, 100},  {128, 128}, {150, 75},   {160, 80},
        {190, 95},  {191, 191}, {192, 96},   {256, 128},  {441, 63},  {480, 96},   {512, 128},
        {735, 105}, {997, 997}, {1000, 100}, {1024, 128}, {1470, 98}, {4096, 128}, {1, 1},
    };
    for (const grid_case& c : cases) {
        EXPECT_EQ(VlAudioMaster::EngineBlockSizeFor(c.host), c.engine) << "host " << c.host;
    }
}

TEST(EngineBlockGrid, NoAnnouncedSizeUsesTheDefaultAndTheSizeIsFixedOnceStarted) {
    test_engine engine(0);
    EXPECT_EQ(engine.master().BlockSize(), 128);  // as for 1024
    // A negative size is accepted without complaint but counts as not announced, so the default
    // stays.
    EXPECT_TRUE(engine.master().SetHostBlockSize(-5));
    EXPECT_EQ(engine.master().BlockSize(), 128);
    EXPECT_TRUE(engine.master().SetHostBlockSize(441));
    EXPECT_EQ(engine.master().BlockSize(), 63);
    engine.start();
    // Once started, the size is refused and the old one stays: 256 would have given 128, yet the
    // block is still 63.
    EXPECT_FALSE(engine.master().SetHostBlockSize(256));
    EXPECT_EQ(engine.master().BlockSize(), 63);
}

TEST(EngineBlockGrid, TwoMastersKeepTheirOwnBlockSizes) {
    test_engine small(64);
    test_engine large(1000);
    EXPECT_EQ(small.master().BlockSize(), 64);
    EXPECT_EQ(large.master().BlockSize(), 100);
    auto* a = small.add<test_source>();
    auto* b = large.add<test_source>();
    // The buffers take their length from the master a unit was added to. A size shared between
    // masters would give one of the two the wrong buffer.
    EXPECT_EQ(a->get_plug(0)->sample_block()->size(), 64);
    EXPECT_EQ(b->get_plug(0)->sample_block()->size(), 100);
}

// Records the size of every piece it is run for, and the buffer offset of each.
class piece_recorder : public test_recorder {
public:
    std::vector<int> pieces_;
    // Room is reserved ahead so that noting a piece does not reallocate the list during a run.
    piece_recorder() { pieces_.reserve(4096); }
    void run_block(int n) override {
        pieces_.push_back(n);
        test_recorder::run_block(n);
    }
};

TEST(HostBlocks, CutOnTheGridWhichContinuesAcrossHostCalls) {
    test_engine engine(64);
    auto* rec = engine.add<piece_recorder>();
    engine.start();
    std::vector<std::vector<int>> per_call;
    for (int call = 0; call < 3; ++call) {
        rec->pieces_.clear();
        engine.run(100);
        per_call.push_back(rec->pieces_);
    }
    // With an engine block of 64, the first call covers 64 and then 36, up to clock 100. The
    // second needs 28 to reach the boundary at 128, then a full 64 and 8 more, up to 200. The
    // third fills 56 to reach 256 and ends with 44.
    EXPECT_EQ(per_call, (std::vector<std::vector<int>>{{64, 36}, {28, 64, 8}, {56, 44}}));
}

TEST(HostBlocks, OddHostSizesNeverCrossAnEngineBlock) {
    const int host_sizes[] = {97, 13, 300, 1, 255, 128, 7, 1000, 129};
    test_engine engine(256);  // engine block 128
    auto* rec = engine.add<piece_recorder>();
    engine.start();
    for (int n : host_sizes) {
        engine.run(n);
    }
    sample_time clock = 0;
    // No events are queued, so nothing splits a piece further and the two lists match one to one;
    // the loop below relies on that.
    ASSERT_EQ(rec->calls_.size(), rec->pieces_.size());
    for (size_t i = 0; i < rec->pieces_.size(); ++i) {
        const int piece = rec->pieces_[i];
        const auto& call = rec->calls_[i];
        EXPECT_EQ(call.clock, clock);
        // After host blocks of 97 and 13 the clock is 110, so the block of 300 starts at offset
        // 110 and is cut into 18, 128, 128 and 26.
        EXPECT_EQ(call.offset, clock % 128);                   // buffer index of the clock
        EXPECT_LE(call.offset + piece, 128) << "piece " << i;  // stays inside one block
        clock += piece;
    }
    int total = 0;
    for (int n : host_sizes) {
        total += n;
    }
    EXPECT_EQ(clock, total);
    EXPECT_EQ(engine.master().Clock(), total);
}

TEST(HostBlocks, ZeroSamplesDoNothing) {
    test_engine engine(64);
    auto* rec = engine.add<test_recorder>();
    engine.start();
    engine.run(10);
    // The event is due at the current clock, 10. If an empty block ran the units at all, it would
    // be handed over and the pending count would drop to 0.
    rec->queue_event(10, UET_MIDI, 1);
    const size_t calls = rec->calls_.size();
    EXPECT_TRUE(engine.master().Process(0));
    EXPECT_TRUE(engine.master().Process(-3));
    EXPECT_EQ(engine.master().Clock(), 10);
    EXPECT_EQ(rec->calls_.size(), calls);
    EXPECT_EQ(rec->pending_event_count(), 1u);  // not handed over early
}

TEST(StopRequest, TakesEffectAtTheNextBlock) {
    test_engine engine(64);
    auto* rec = engine.add<test_recorder>();
    engine.start();
    engine.run(64);
    // The request is only noted here; the state changes when the next block asks for it. Until
    // then the engine still counts as running, with work pending.
    engine.master().RequestStop();
    EXPECT_TRUE(engine.master().IsRunning());  // until the next block
    EXPECT_TRUE(engine.master().WorkPending());
    const size_t calls = rec->calls_.size();
    EXPECT_FALSE(engine.master().Process(64));  // the caller outputs silence
    EXPECT_FALSE(engine.master().IsRunning());
    EXPECT_EQ(engine.master().State(), VlAudioMaster::EngineState::stopped);
    EXPECT_EQ(rec->calls_.size(), calls);
    // The refused block does not move the clock, which stays at the 64 samples already played.
    EXPECT_EQ(engine.master().Clock(), 64);
    rec->post_ui_notify(5, 1);  // dropped once stopped
    EXPECT_EQ(engine.master().Notifications().size(), 0u);
    EXPECT_FALSE(engine.master().Process(64));
}

TEST(StopRequest, AskedForWhileBuildingStandsAfterStart) {
    test_engine engine(64);
    auto* rec = engine.add<test_recorder>();
    // Starting must not clear an earlier request, or an engine with a failed unit would play. The
    // first block is refused before the recorder is called even once.
    engine.master().RequestStop();  // a unit found a fatal problem while being built
    engine.start();
    EXPECT_FALSE(engine.master().Process(64));
    EXPECT_TRUE(rec->calls_.empty());
    EXPECT_EQ(engine.master().State(), VlAudioMaster::EngineState::stopped);
}

// A ramp source that gives up at a given sample, as a module does when its file ends or fails,
// and posts one message when it does.
class giving_up_source : public test_source {
public:
    // Measured on the sample clock. The clock does not go below 0, so -1 means that the unit never
    // gives up.
    sample_time give_up_at_ = -1;
    void run_block(int n) override {
        // The range is half open, so exactly one block matches: sample 100 lies in the block from
        // 64 to 127. The event is queued before the base class runs the block, so it is handled at
        // its sample within that same block.
        if (clock() <= give_up_at_ && give_up_at_ < clock() + n) {
            queue_event(give_up_at_, UET_UI_NOTIFY, kGiveUp);
        }
        test_source::run_block(n);
    }
    void on_ui_notify(int code, int value) override {
        // Other codes belong to the base class and are passed on, so the source keeps its usual
        // behaviour.
        if (code != kGiveUp) {
            test_source::on_ui_notify(code, value);
            return;
        }
        post_message("gave up");
        // Passing this names the unit that asks. Whether the request ends just that unit or the
        // whole engine is decided by the stop scope set on the master.
        audio_master()->RequestStop(this);
    }
    static constexpr int kGiveUp = 77;
};

// Hears of posted messages at once (as the plug-in's courier does) and keeps what it is shown.
class message_host : public VlEngineHost {
public:
    // Counts at the moment of posting, while the text itself arrives later through
    // show_user_message. The test uses the two to tell posting from delivery.
    void user_message_posted() override { ++posted; }
    void show_user_message(std::string_view text) override { shown.emplace_back(text); }
    int posted = 0;
    std::vector<std::string> shown;
};

struct stop_scope_case {
    VlAudioMaster::StopScope scope;
    // Whether Process goes on returning true after the block in which the unit gives up.
    bool engine_runs_on;
};

TEST(StopRequest, ARaisingUnitEndsItselfOrTheEngineAsTheScopeSays) {
    for (const stop_scope_case c : {stop_scope_case{VlAudioMaster::StopScope::raising_unit, true},
                                    stop_scope_case{VlAudioMaster::StopScope::engine, false}}) {
        SCOPED_TRACE(c.engine_runs_on);
        message_host host;
        test_engine engine(64, &host);
        engine.master().SetStopScope(c.scope);
        auto* quitter = engine.add<giving_up_source>();
        auto* other = engine.add<test_source>();
        auto* quitter_out = engine.add<test_recorder>();
        auto* other_out = engine.add<test_recorder>();
        test_engine::wire(quitter, 0, quitter_out, 0);
        test_engine::wire(other, 0, other_out, 0);
        // Sample 100 falls in block 1, which covers 64 to 127.
        quitter->give_up_at_ = 100;
        engine.start();
        quitter->stream_at(0, 1.0f);
        other->stream_at(0, 1.0f);
        for (int block = 0; block < 8; ++block) {
            // With the engine scope, blocks 0 and 1 still return true, because the request raised
            // in block 1 takes effect at the start of block 2. With the other scope all eight
            // succeed.
            EXPECT_EQ(engine.master().Process(64), c.engine_runs_on || block < 2) << block;
        }
        if (!c.engine_runs_on) {
            EXPECT_EQ(engine.master().State(), VlAudioMaster::EngineState::stopped);
            continue;
        }
        // The rest of the patch plays on: every sample of the other ramp is there.
        ASSERT_EQ(other_out->samples_.size(), 512u);
        for (size_t t = 0; t < 512; ++t) {
            ASSERT_EQ(other_out->samples_[t], 1.0f + static_cast<float>(t)) << t;
        }
        // The unit that gave up is silent from the next engine block on, and for good.
        ASSERT_EQ(quitter_out->samples_.size(), 512u);
        // The ramp starts at 1 on sample 0, so sample 99, the last before the unit gives up, holds
        // 100.
        EXPECT_EQ(quitter_out->samples_[99], 100.0f);
        // The check starts at 128, the next engine block; the samples from 100 to 127 are
        // deliberately not pinned down.
        for (size_t t = 128; t < 512; ++t) {
            ASSERT_EQ(quitter_out->samples_[t], 0.0f) << t;
        }
        EXPECT_TRUE(quitter->work_ended());
        EXPECT_FALSE(quitter->in_active_list());
        // Nothing wakes it again, and it posted its message once.
        quitter->stream_at(engine.master().Clock(), 5.0f);
        // An ended unit does not keep new events, so the stream asked for above cannot bring it
        // back into the active list.
        EXPECT_EQ(quitter->pending_event_count(), 0u);
        engine.run(128);
        EXPECT_EQ(quitter_out->samples_.back(), 0.0f);
        EXPECT_EQ(host.posted, 1);
        // Posting has already told the host once, but the text is shown only on this call, with
        // the unit's name in front.
        engine.master().DeliverUserMessages();
        EXPECT_EQ(host.shown, std::vector<std::string>{"test_source : gave up"});
    }
}

// A unit that, at a given sample of its routine, queues an event on another unit.
class waker : public test_recorder {
public:
    ug_base* target_ = nullptr;
    sample_time at_ = -1;
    void run_block(int n) override {
        // Without a target the unit does nothing extra. Otherwise the half-open range picks the
        // one piece that holds the sample, and the event is queued while the master is in the
        // middle of its walk over the active units.
        if (target_ && clock() <= at_ && at_ < clock() + n) {
            target_->queue_event(at_, UET_MIDI, 42);
        }
        test_recorder::run_block(n);
    }
};

class sleeper : public test_recorder {
public:
    // Starts on the idle routine, so with no events pending the unit goes to sleep in its first
    // block.
    sleeper() { set_process_routine(&ug_base::process_idle); }
    bool can_sleep() const override { return !events_pending(); }
    void handle_event(ug_event* event) override {
        test_recorder::handle_event(event);
        // The first event switches from idling to the recorded routine, so the first entry in
        // calls_ shows when the unit really began to work.
        set_process_routine(&sleeper::sub_process);
    }
};

TEST(ActiveList, UnitWokenAfterTheRunningUnitRunsThisPieceAndBeforeItNextPiece) {
    test_engine engine(64);
    auto* early = engine.add<waker>();
    auto* late_sleeper = engine.add<sleeper>();
    auto* late_waker = engine.add<waker>();
    auto* early_sleeper = engine.add<sleeper>();
    // Units run from the highest order to the lowest: early 20, early_sleeper 15, late_sleeper 10,
    // late_waker 5. The orders are set before start and differ from the order in which the units
    // were added.
    early->set_sort_order(20);
    late_sleeper->set_sort_order(10);
    early_sleeper->set_sort_order(15);
    late_waker->set_sort_order(5);
    engine.start();
    engine.run(64);  // both sleepers go to sleep
    ASSERT_TRUE(late_sleeper->is_sleeping());
    ASSERT_TRUE(early_sleeper->is_sleeping());
    EXPECT_EQ(engine.active_units(), (std::vector<ug_base*>{early, late_waker}));

    // Order 20 wakes order 10, which the walk has yet to reach, so the sleeper is picked up in the
    // same pass. Its event at 70 lies 6 samples into the block that starts at 64.
    early->target_ = late_sleeper;  // placed after the running unit
    early->at_ = 70;
    // Order 5 wakes order 15, whose turn in this pass is over. That sleeper has to wait for the
    // next piece, and its clock is set to the piece's end so that it does not run the missed
    // samples.
    late_waker->target_ = early_sleeper;  // placed before the running unit
    late_waker->at_ = 80;
    late_sleeper->calls_.clear();
    early_sleeper->calls_.clear();
    engine.run(64);
    ASSERT_FALSE(late_sleeper->calls_.empty());
    EXPECT_EQ(late_sleeper->calls_.front().clock, 70);  // ran this piece: idle up to its event
    EXPECT_EQ(late_sleeper->calls_.front().offset, 6);
    EXPECT_EQ(late_sleeper->clock(), 128);
    auto late_events = late_sleeper->events_of(UET_MIDI);
    ASSERT_EQ(late_events.size(), 1u);
    EXPECT_EQ(late_events[0].clock, 70);
    EXPECT_TRUE(early_sleeper->calls_.empty());  // not run in this piece
    EXPECT_EQ(early_sleeper->clock(), 128);      // starts at the piece end

    engine.run(64);
    auto early_events = early_sleeper->events_of(UET_MIDI);
    ASSERT_EQ(early_events.size(), 1u);
    // The event keeps its time stamp of 80 although it is handled at 128, so the unit can still
    // tell that it came late.
    EXPECT_EQ(early_events[0].time_stamp, 80);
    EXPECT_EQ(early_events[0].clock, 128);  // due at once in the next piece
    EXPECT_EQ(engine.active_units(),
              (std::vector<ug_base*>{early, early_sleeper, late_sleeper, late_waker}));
}

TEST(ActiveList, AUnitThatSleepsDuringItsRunDoesNotStopTheWalk) {
    test_engine engine(64);
    auto* first = engine.add<sleeper>();
    auto* second = engine.add<test_recorder>();
    // The higher order makes this unit run first. It drops out of the active list while the walk
    // stands on it, and the walk still has to find the second unit and run it for the full 64
    // samples.
    first->set_sort_order(8);
    second->set_sort_order(0);
    engine.start();
    engine.run(64);
    EXPECT_TRUE(first->is_sleeping());
    ASSERT_EQ(second->calls_.size(), 1u);
    EXPECT_EQ(second->calls_[0].count, 64);
    EXPECT_EQ(engine.master().ActiveUnitCount(), 1u);
}

TEST(ActiveList, EqualOrdersRunInInsertionOrder) {
    test_engine engine(64);
    auto* a = engine.add<test_recorder>();
    auto* b = engine.add<test_recorder>();
    auto* c = engine.add<test_recorder>();
    engine.start();  // all three feed nothing: order 0
    // Ties keep the order of insertion, which makes the order of equal units repeatable from one
    // run to the next.
    EXPECT_EQ(engine.active_units(), (std::vector<ug_base*>{a, b, c}));
}

// --- notifications ---

class notified : public test_recorder {
public:
    std::vector<std::pair<int, int>> notes_;
    // Runs parallel to notes_: the entry at the same index is the unit's clock when that note
    // arrived.
    std::vector<sample_time> note_clocks_;
    std::thread::id last_thread_;
    void on_ui_notify(int code, int value) override {
        notes_.emplace_back(code, value);
        note_clocks_.push_back(clock());
        last_thread_ = std::this_thread::get_id();
        test_recorder::on_ui_notify(code, value);
    }
};

TEST(Notifications, WaitWhileBuildingArriveAtOnceBeforeRunningAndAtTheNextBlockAfter) {
    test_engine engine(64);
    auto* unit = engine.add<notified>();
    unit->post_ui_notify(3, 30);  // while building: waits for the first block
    EXPECT_TRUE(unit->notes_.empty());
    // The steps of start() are done one by one here, because the test needs the moment between
    // Start and SetRunning, when the engine is started but not yet running.
    std::vector<ug_base*> all = engine.raw_units();
    compute_sort_order(all);
    engine.master().Start(all);
    unit->post_ui_notify(4, 40);  // started, not running: delivered at once
    using N = std::pair<int, int>;
    EXPECT_EQ(unit->notes_, (std::vector<N>{{4, 40}}));
    engine.master().SetRunning(true);
    engine.run(100);
    // The note posted first arrives second: {3, 30} was held for the first block, while {4, 40}
    // was delivered directly.
    EXPECT_EQ(unit->notes_, (std::vector<N>{{4, 40}, {3, 30}}));
    unit->post_ui_notify(5, 50);  // running: at the start of the next host block
    EXPECT_EQ(unit->notes_.size(), 2u);
    engine.run(10);
    EXPECT_EQ(unit->notes_.back(), (N{5, 50}));
    // Host blocks, not engine blocks, decide the delivery. The clock stands at 100, inside the
    // engine block from 64 to 127, and the note arrives there without waiting for 128.
    EXPECT_EQ(unit->note_clocks_.back(), 100);
}

TEST(Notifications, TwoWriterThreadsMoreEntriesThanTheRingAllArriveInOrder) {
    test_engine engine(64);
    auto* unit = engine.add<notified>();
    // Room for far more than the 6000 expected entries, so the lists do not reallocate while the
    // audio thread fills them.
    unit->notes_.reserve(20000);
    unit->note_clocks_.reserve(20000);
    engine.start();
    constexpr int kPerWriter = 3000;  // 6000 entries through a ring of 1024
    ASSERT_EQ(engine.master().Notifications().capacity(), 1024u);
    std::atomic<bool> writers_done{false};
    // While the writers work, this is the only thread that runs the engine. The limit of 200
    // rounds ends the loop even if the writers are slow, and what is left over is fetched further
    // down.
    std::thread audio([&] {
        // The host's audio thread keeps running blocks while the writers write.
        for (int i = 0; i < 200 && !writers_done.load(); ++i) {
            engine.run(64);
            std::this_thread::yield();
        }
    });
    auto writer = [&](int code) {
        for (int i = 0; i < kPerWriter; ++i) {
            unit->post_ui_notify(code, i);
        }
    };
    std::thread w1(writer, 1000);
    std::thread w2(writer, 2000);
    w1.join();
    w2.join();
    // Set after both writers are joined. The audio thread is joined next, and only then does the
    // main thread run the engine and read the notes, so the two never do so at once.
    writers_done = true;
    audio.join();
    // Each round lets the idle step move overflowed entries into the ring and a block take them
    // out. The limit turns a lost entry into a failed check instead of an endless loop.
    for (int round = 0; round < 100 && unit->notes_.size() < 2u * kPerWriter; ++round) {
        engine.master().Idle();
        engine.run(64);
    }
    EXPECT_EQ(engine.master().Notifications().overflow_size(), 0u);
    int next[2] = {0, 0};
    for (auto [code, value] : unit->notes_) {
        ASSERT_TRUE(code == 1000 || code == 2000);
        // Entries of the two writers may mix in any way, so the order is checked for each writer
        // separately: each has to count up from 0 without a gap.
        int& expected = next[code == 1000 ? 0 : 1];
        ASSERT_EQ(value, expected) << "writer " << code;
        ++expected;
    }
    EXPECT_EQ(next[0], kPerWriter);
    EXPECT_EQ(next[1], kPerWriter);
}

TEST(Notifications, RingFullWithoutADrainKeepsEntriesInTheOverflowList) {
    VlAudioMaster::Config config;
    config.notification_capacity = 8;
    test_engine engine(64, nullptr, config);
    auto* unit = engine.add<notified>();
    engine.start();
    for (int i = 0; i < 20; ++i) {
        unit->post_ui_notify(1000, i);
    }
    // Of 20 posts the first 8 fill the ring and the other 12 go to the overflow list, so none is
    // dropped.
    EXPECT_EQ(engine.master().Notifications().size(), 8u);
    EXPECT_EQ(engine.master().Notifications().overflow_size(), 12u);
    engine.run(64);
    // A block takes entries from the ring alone and leaves the overflow list untouched.
    EXPECT_EQ(unit->notes_.size(), 8u);
    engine.master().Idle();  // the idle step moves the rest in
    // The idle step refills the ring with 8 of the 12 waiting entries, which makes 16 delivered
    // after this block. The second pair of calls brings the last 4.
    engine.run(64);
    engine.master().Idle();
    engine.run(64);
    ASSERT_EQ(unit->notes_.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(unit->notes_[static_cast<size_t>(i)].second, i);
    }
}

TEST(Notifications, FromTheAudioThreadInsideABlockBecomeEventsAtOnce) {
    struct caller : public test_recorder {
        ug_base* target = nullptr;
        bool armed = false;
        void run_block(int n) override {
            if (armed) {
                // Posted from inside the running block, where waiting for the next host block
                // would be needlessly late. It becomes an event on the target directly, and the
                // target, which runs later in the same walk, receives it at clock 64 and not 128.
                target->post_ui_notify(9, 90);
                // Disarmed after one post, so exactly one note is expected.
                armed = false;
            }
            test_recorder::run_block(n);
        }
    };
    test_engine engine(64);
    auto* target = engine.add<notified>();
    auto* poster = engine.add<caller>();
    poster->target = target;
    poster->set_sort_order(30);  // runs before the target
    engine.start();
    engine.run(64);
    poster->armed = true;
    engine.run(64);
    ASSERT_EQ(target->notes_.size(), 1u);
    EXPECT_EQ(target->notes_[0], (std::pair<int, int>{9, 90}));
    EXPECT_EQ(target->note_clocks_[0], 64);  // in this very block
    EXPECT_EQ(engine.master().Notifications().size(), 0u);
}

// --- time information ---

class clock_host : public VlEngineHost {
public:
    VlTimeInfo info;
    bool available = true;
    // Keeps the flags of the latest request, so a test can check what the engine asked of the
    // host.
    int32_t asked_flags = 0;
    bool get_host_time_info(int32_t flags, VlTimeInfo& out) override {
        asked_flags = flags;
        // The values are written even when the answer is false; the caller has to go by the return
        // value.
        out = info;
        return available;
    }
};

TEST(TimeInfo, MovedToTheEngineBlockThatBeganInThePreviousHostBlock) {
    clock_host host;
    host.info.samplePos = 1000.0;
    host.info.ppqPos = 10.0;
    host.info.tempo = 120.0;
    host.info.flags = kTimeInfoTempoValid;
    test_engine engine(128, &host);  // engine block 128
    engine.master().SetSampleRate(44100.0);
    const VlTimeInfo* seen = nullptr;
    struct reader : public test_recorder {
        // A local struct cannot reach the test's variables, so the result is stored through this
        // pointer, which has to be set before the engine runs.
        const VlTimeInfo** out = nullptr;
        void run_block(int n) override {
            *out = audio_master()->GetTimeInfo(kTimeInfoPpqValid | kTimeInfoBarsValid);
            test_recorder::run_block(n);
        }
    };
    auto* r = engine.add<reader>();
    r->out = &seen;
    engine.start();
    engine.run(128);  // host block and engine block both start at 0
    ASSERT_NE(seen, nullptr);
    // 0xA00 is 0x800 plus 0x200. The mask lets the engine ask for more, but both of these bits
    // must be among the flags.
    EXPECT_EQ(host.asked_flags & 0xA00, 0xA00);
    EXPECT_DOUBLE_EQ(seen->samplePos, 1000.0);
    EXPECT_DOUBLE_EQ(seen->ppqPos, 10.0);
    // The host supplied no bar start. Both checks expect the beat position rounded down: 10.0
    // gives 10 here, and about 9.9987 gives 9 further down.
    EXPECT_DOUBLE_EQ(seen->barStartPos, 10.0);
    EXPECT_NE(seen->flags & kTimeInfoPpqValid, 0);

    engine.run(28);   // clock 156: the next host block starts inside the engine block at 128
    engine.run(100);  // its first piece runs with block start 128, host block start 156
    ASSERT_NE(seen, nullptr);
    // The host's position of 1000 belongs to clock 156, where its block starts. The engine block
    // began at 128, so the position is moved back by 28 samples to 972.
    EXPECT_DOUBLE_EQ(seen->samplePos, 1000.0 - 28.0);
    // 28 samples at 120 beats a minute and 44100 samples a second are about 0.00127 beats, which
    // puts the position just below 10 and the bar start at 9.
    EXPECT_NEAR(seen->ppqPos, 10.0 - 28.0 * 120.0 / (44100.0 * 60.0), 1e-12);
    EXPECT_DOUBLE_EQ(seen->barStartPos, 9.0);
    EXPECT_LE(seen->samplesToNextClock, 0);
}

TEST(TimeInfo, NoTempoOrNoHostIsSafe) {
    clock_host host;
    host.info.samplePos = 500.0;
    host.info.ppqPos = 3.0;
    // With a tempo of 0 no distance to the next clock can be worked out, so the host's 77 is
    // replaced by 0 while the beat position is passed on.
    host.info.tempo = 0.0;
    host.info.samplesToNextClock = 77;
    test_engine engine(64, &host);
    engine.start();
    engine.run(64);
    const VlTimeInfo* info = engine.master().GetTimeInfo(kTimeInfoPpqValid);
    ASSERT_NE(info, nullptr);
    EXPECT_DOUBLE_EQ(info->ppqPos, 3.0);
    EXPECT_EQ(info->samplesToNextClock, 0);
    host.available = false;
    // Null means that no time is available, either because the host declined or, as below, because
    // there is no host. Units have to check for it before reading.
    EXPECT_EQ(engine.master().GetTimeInfo(kTimeInfoPpqValid), nullptr);
    test_engine hostless(64);
    EXPECT_EQ(hostless.master().GetTimeInfo(0), nullptr);
}

// --- floating-point mode ---

TEST(Denormals, FlushedInsideABlockAndRestoredAfterwards) {
    struct mode_probe : public test_recorder {
        unsigned mode = 0;
        void run_block(int n) override {
            // The mode belongs to the running thread and is changed just for the length of a
            // block, so it has to be read from inside run_block. Reading it after run() would show
            // the restored mode.
            mode = vl::ScopedFlushDenormals::current_mode();
            test_recorder::run_block(n);
        }
    };
    test_engine engine(64);
    auto* probe = engine.add<mode_probe>();
    engine.start();
    const unsigned before = vl::ScopedFlushDenormals::current_mode();
    engine.run(64);
    EXPECT_EQ(probe->mode, vl::ScopedFlushDenormals::flushing_mode());
    EXPECT_EQ(vl::ScopedFlushDenormals::current_mode(), before);
}

TEST(Teardown, UnitsMayOutliveTheirMaster) {
    // Master and unit are held separately here so that they can be destroyed in the unusual order,
    // master first.
    auto master = std::make_unique<VlAudioMaster>();
    master->SetHostBlockSize(64);
    auto unit = std::make_unique<test_recorder>();
    unit->set_audio_master(master.get());
    unit->create_plugs_from_pins();
    ug_base* units[] = {unit.get()};
    master->Start(units);
    master->SetRunning(true);
    // Due at 1000, while only 64 samples are run, so the event is still pending when the master
    // goes.
    unit->queue_event(1000, UET_MIDI);
    master->Process(64);
    master.reset();
    // The master takes its units off the active list when it goes; otherwise the unit would still
    // count itself as part of a list that no longer exists.
    EXPECT_FALSE(unit->in_active_list());
    unit.reset();  // frees its pending event into the pool it kept alive
}

}  // namespace

namespace {

TEST(UserMessages, TwoPostingThreadsLoseNothingWithinCapacityAndCountWhatDoesNotFit) {
    UserMessageQueue queue;
    auto poster = [&](char tag) {
        for (int i = 0; i < 30; ++i) {
            queue.post(std::string(1, tag), " : ", std::to_string(i));
        }
    };
    std::thread a(poster, 'a');
    std::thread b(poster, 'b');
    a.join();
    b.join();
    std::vector<std::string> taken;
    std::string text;
    while (queue.take(text)) {
        taken.push_back(text);
    }
    ASSERT_EQ(taken.size(), 60u);
    int next_a = 0;
    int next_b = 0;
    for (const std::string& t : taken) {
        // The threads may interleave freely, so each tag has its own counter, and each thread's
        // messages have to come out in the order posted.
        int& next = t[0] == 'a' ? next_a : next_b;
        EXPECT_EQ(t, std::string(1, t[0]) + " : " + std::to_string(next));
        ++next;
    }
    EXPECT_EQ(queue.lost_count(), 0u);

    // The loop above emptied the queue, so kSlots posts fit and the 6 beyond that are counted as
    // lost. The posting call neither waits nor fails.
    for (size_t i = 0; i < UserMessageQueue::kSlots + 6; ++i) {
        queue.post("x");
    }
    EXPECT_EQ(queue.lost_count(), 6u);
    const std::string long_text(2000, 'y');
    // Makes room again; in a full queue the long text would be counted as lost and not stored.
    while (queue.take(text)) {
    }
    queue.post(long_text);
    ASSERT_TRUE(queue.take(text));
    EXPECT_EQ(text.size(), UserMessageQueue::kTextBytes);  // cut, never overrun
}

}  // namespace
