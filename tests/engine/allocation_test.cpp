// No allocation on the audio thread in steady state: a counting operator new, armed only around
// the blocks under test, watches a patch that streams, holds, sleeps, wakes, carries MIDI and
// takes GUI notifications.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "engine/event_pool.h"
#include "support/counting_new.h"
#include "test_units.h"

// Armed on every thread: the engine under test runs on this one, but a hand-off from another
// thread must not allocate on the audio side either.
engine_test::allocation_counting::allocation_counting() {
    counting_new::g_count = 0;
    counting_new::g_all_threads = true;
}
engine_test::allocation_counting::~allocation_counting() {
    counting_new::g_all_threads = false;
}
long engine_test::allocation_counting::count() const {
    return counting_new::g_count.load();
}

namespace {

using namespace engine_test;

using counting_scope = counting_new::all_threads;

TEST(SteadyState, BlocksAllocateNothing) {
    test_engine engine(64);
    auto* src = engine.add<test_source>();
    auto* g1 = engine.add<test_gain>();
    auto* g2 = engine.add<test_gain>();
    auto* rec = engine.add<test_recorder>();
    auto* midi_src = engine.add<test_midi_source>();
    auto* midi_sink = engine.add<test_midi_sink>();
    test_engine::wire(src, 0, g1, 0);
    test_engine::wire(g1, 1, g2, 0);
    test_engine::wire(g2, 1, rec, 0);
    test_engine::wire(midi_src, 0, midi_sink, 0);
    engine.start();

    // One cycle: stream, hold (the gains go to sleep), MIDI messages, a notification.
    auto cycle = [&](int k) {
        const sample_time t = engine.master().Clock();
        src->stream_at(t + 5, 1.0f);
        src->hold_at(t + 70, static_cast<float>(k % 7));
        for (int m = 0; m < 20; ++m) {
            midi_src->ring_.push(t + m, pack_midi(0x90, static_cast<uint8_t>(m), 100));
        }
        g2->post_ui_notify(6, k);
        for (int b = 0; b < 5; ++b) {
            engine.run(64);
        }
    };
    for (int k = 0; k < 20; ++k) {
        cycle(k);  // warm up: pools and reserved vectors reach their working size
    }
    midi_sink->received_.clear();
    rec->samples_.clear();
    rec->calls_.clear();
    rec->events_.clear();
    const size_t growths_before = engine.master().event_pool_ref().growth_count();
    long allocations = 0;
    {
        counting_scope counting;
        for (int k = 0; k < 200; ++k) {
            cycle(k);
        }
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(engine.master().event_pool_ref().growth_count(), growths_before);
    EXPECT_EQ(midi_sink->received_.size(), 200u * 20u);  // the work really happened
    EXPECT_TRUE(g1->is_sleeping());
}

}  // namespace
