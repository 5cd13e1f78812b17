// The time-ordered event queue and the event pool.
#include <gtest/gtest.h>

#include <vector>

#include "engine/event_pool.h"
#include "engine/event_processor.h"
#include "engine/vl_audio_master.h"
#include "test_units.h"

namespace {

using engine_test::test_engine;
using engine_test::test_gain;
using engine_test::test_source;

// Stamps and first arguments of the queue, front to back.
std::vector<std::pair<sample_time, intptr_t>> queue_of(const EventProcessor& p) {
    std::vector<std::pair<sample_time, intptr_t>> out;
    // Walks the links without popping, so the queue is unchanged and a test can still use it
    // afterwards.
    for (const ug_event* e = p.front_event(); e; e = e->next) {
        out.emplace_back(e->time_stamp, e->parm1);
    }
    return out;
}

TEST(EventQueue, EqualStampsKeepArrivalOrderAndTimeOrderOtherwise) {
    VlAudioMaster master;
    EventProcessor p(&master);
    p.InsertEvent(p.new_event(50, UET_MIDI, 1));
    p.InsertEvent(p.new_event(50, UET_MIDI, 2));
    p.InsertEvent(p.new_event(50, UET_STAT_CHANGE, 3));
    p.InsertEvent(p.new_event(10, UET_MIDI, 4));  // earlier than all: front
    p.InsertEvent(p.new_event(90, UET_MIDI, 5));  // later than all: back
    // An event goes behind those already queued with its stamp, so 6 lands after 3 yet still ahead
    // of 5, whose stamp is 90.
    p.InsertEvent(p.new_event(50, UET_MIDI, 6));  // after the three of equal stamp
    using E = std::pair<sample_time, intptr_t>;
    EXPECT_EQ(queue_of(p), (std::vector<E>{{10, 4}, {50, 1}, {50, 2}, {50, 3}, {50, 6}, {90, 5}}));

    std::vector<intptr_t> popped;
    // A popped event belongs to the caller, which must free it; the zero in_use count below
    // depends on that.
    while (ug_event* e = p.pop_front_event()) {
        popped.push_back(e->parm1);
        free_event(e);
    }
    EXPECT_EQ(popped, (std::vector<intptr_t>{4, 1, 2, 3, 6, 5}));
    EXPECT_EQ(master.event_pool_ref().in_use(), 0u);
}

TEST(EventQueue, SixtyFourBitStampsOrderBeyondThirtyTwoBits) {
    VlAudioMaster master;
    EventProcessor p(&master);
    // Cut to 32 bits this stamp would be 5 and sort ahead of 7, so the order checked below holds
    // only if all 64 bits are compared.
    const sample_time late = (sample_time{1} << 33) + 5;
    p.InsertEvent(p.new_event(late, UET_MIDI, 1));
    p.InsertEvent(p.new_event(7, UET_MIDI, 2));
    ASSERT_NE(p.front_event(), nullptr);
    EXPECT_EQ(p.front_event()->time_stamp, 7);
    EXPECT_EQ(p.front_event()->next->time_stamp, late);
}

TEST(EventQueue, SyncToMasterClockMovesOnlyEarlierEventsUp) {
    test_engine engine(100);
    auto* unit = engine.add<test_gain>();
    engine.start();
    engine.run(200);  // master clock 200
    ASSERT_EQ(engine.master().Clock(), 200);
    // Empties the queue of whatever starting and running left there, so that the comparison below
    // sees just the two events inserted next.
    unit->DeleteAllEvents();
    unit->InsertEvent(unit->new_event(100, UET_MIDI, 1));
    unit->InsertEvent(unit->new_event(300, UET_MIDI, 2));
    unit->SyncToMasterClock();
    using E = std::pair<sample_time, intptr_t>;
    // The event at 100 lies behind the master clock and is raised to 200; the one at 300 is still
    // ahead and keeps its stamp.
    EXPECT_EQ(queue_of(*unit), (std::vector<E>{{200, 1}, {300, 2}}));
    EXPECT_EQ(unit->clock(), 200);
}

TEST(EventQueue, DiscardStaleEventsKeepsTheLatestOfOneWireBeforeTheBlock) {
    test_engine engine(64);
    auto* a = engine.add<test_source>();
    auto* b = engine.add<test_source>();
    auto* gain = engine.add<test_gain>();
    connector* mine = test_engine::wire(a, 0, gain, 0);
    // This wire ends at another gain; its address serves only to mark an event in the first gain's
    // queue as belonging to a different wire.
    connector* other = test_engine::wire(b, 0, engine.add<test_gain>(), 0);
    engine.start();
    engine.run(128);  // block start 64, clock 128 (next block starts at 128)
    engine.run(10);   // now inside the block [128, 192)
    ASSERT_EQ(engine.master().BlockStartClock(), 128);
    gain->DeleteAllEvents();
    // The tag is the first argument, which queue_of reads back; the wire's address goes last and
    // tells the events of the two wires apart.
    auto stat = [&](sample_time t, connector* w, intptr_t tag) {
        gain->InsertEvent(
            gain->new_event(t, UET_STAT_CHANGE, tag, 0, reinterpret_cast<intptr_t>(w)));
    };
    stat(10, mine, 1);
    stat(20, other, 2);
    stat(30, mine, 3);
    stat(40, mine, 4);   // the latest stale one of this wire
    stat(128, mine, 5);  // in the current block: kept
    stat(130, mine, 6);
    // With the block starting at 128, stamps 10, 30 and 40 of this wire are stale: 40 stays as the
    // latest and the other two go. Stamp 20 is just as old but belongs to the other wire.
    gain->DiscardStaleEvents(mine);
    using E = std::pair<sample_time, intptr_t>;
    EXPECT_EQ(queue_of(*gain), (std::vector<E>{{20, 2}, {40, 4}, {128, 5}, {130, 6}}));
    gain->DeleteAllEvents();
}

TEST(EventQueue, DestroyingAProcessorFreesPendingCallRecordsAndEvents) {
    VlAudioMaster master;
    {
        // The inner scope destroys the unit while the master, whose pool is counted afterwards, is
        // still alive.
        test_gain unit;
        unit.set_audio_master(&master);
        unit.queue_function_call(5, &test_gain::close);
        unit.queue_event(6, UET_MIDI);
        EXPECT_EQ(master.event_pool_ref().in_use(), 2u);
        ASSERT_NE(unit.front_event(), nullptr);
        // Stamp 5 puts the function call in front. Its record lies inside the event itself and
        // parm3 points to it, so the two share one lifetime.
        EXPECT_EQ(unit.front_event()->parm3, reinterpret_cast<intptr_t>(&unit.front_event()->call));
    }
    EXPECT_EQ(master.event_pool_ref().in_use(), 0u);
}

TEST(EventPool, GrowsInsteadOfLosingEventsAndReusesWhatComesBack) {
    EventPool pool(256);
    std::vector<ug_event*> taken;
    // The 257th acquire finds all 256 events taken and the pool grows once, by 256 to 512, which
    // covers the remaining requests.
    for (int i = 0; i < 300; ++i) {
        taken.push_back(pool.acquire());
    }
    EXPECT_EQ(pool.growth_count(), 1u);
    EXPECT_EQ(pool.in_use(), 300u);
    EXPECT_EQ(pool.capacity(), 512u);
    for (ug_event* e : taken) {
        pool.release(e);
    }
    // Each event goes back before the next is taken, so 500 rounds need only one free event at a
    // time and cause no growth.
    for (int i = 0; i < 500; ++i) {
        pool.release(pool.acquire());
    }
    EXPECT_EQ(pool.growth_count(), 1u);
    EXPECT_EQ(pool.in_use(), 0u);
}

TEST(EventPool, EventsOutsideAnEngineComeFromTheHeap) {
    // Built without a master, so there is no engine pool to draw from, and the event's null pool
    // field shows it.
    EventProcessor lone;
    ug_event* e = lone.new_event(3, UET_MIDI, 9);
    EXPECT_EQ(e->pool, nullptr);
    lone.InsertEvent(e);
    EXPECT_EQ(lone.pending_event_count(), 1u);
}

}  // namespace
