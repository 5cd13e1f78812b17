// Units: sample-exact event splitting, state propagation, sleep and wake, suspension, plugs,
// wiring, values from text, polyphony walks, copies and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "engine/event_pool.h"
#include "engine/interface_object.h"
#include "engine/ug_lookup_list.h"
#include "engine/uparameter.h"
#include "test_units.h"

namespace {

using namespace engine_test;

// --- splitting a block at events ---

struct split_case {
    int frame;  // event at this frame of the second block
};

class EventSplit : public ::testing::TestWithParam<split_case> {};

// Both events share a sample, so the block is cut once and they are handled in the order queued.
// With k = 10 the calls are 10 frames at clock 64 and 54 frames at clock 74.
TEST_P(EventSplit, RoutineRunsUpToTheEventThenFromIt) {
    const int k = GetParam().frame;
    test_engine engine(64);
    auto* rec = engine.add<test_recorder>();
    engine.start();
    engine.run(64);
    // Drops the call of the first block, so the indexes below count from the block that is split.
    rec->calls_.clear();
    rec->queue_event(64 + k, UET_MIDI, 1);
    rec->queue_event(64 + k, UET_MIDI, 2);
    engine.run(64);
    ASSERT_EQ(rec->calls_.size(), 2u);
    EXPECT_EQ(rec->calls_[0].clock, 64);
    EXPECT_EQ(rec->calls_[0].offset, 0);
    EXPECT_EQ(rec->calls_[0].count, k);
    EXPECT_EQ(rec->calls_[1].clock, 64 + k);
    EXPECT_EQ(rec->calls_[1].offset, k);
    EXPECT_EQ(rec->calls_[1].count, 64 - k);
    auto midi = rec->events_of(UET_MIDI);
    ASSERT_EQ(midi.size(), 2u);
    EXPECT_EQ(midi[0].parm1, 1);
    EXPECT_EQ(midi[1].parm1, 2);
    EXPECT_EQ(midi[0].clock, 64 + k);
    EXPECT_EQ(rec->clock(), 128);
}

// The first and last frames that can cut a block, and one between. Frames 0 and 64 would leave an
// empty part and are covered by the next test.
INSTANTIATE_TEST_SUITE_P(Frames, EventSplit,
                         ::testing::Values(split_case{1}, split_case{10}, split_case{63}));

// A block covers [0, 64), so time 64 belongs to the following one. There the event lies at frame
// 0, where cutting would give a call of zero frames.
TEST(EventSplit, EventAtTheBlockEndWaitsAndOneAtTheClockComesFirst) {
    test_engine engine(64);
    auto* rec = engine.add<test_recorder>();
    engine.start();
    rec->queue_event(64, UET_MIDI, 7);
    engine.run(64);
    ASSERT_EQ(rec->calls_.size(), 1u);
    EXPECT_EQ(rec->calls_[0].count, 64);
    EXPECT_TRUE(rec->events_of(UET_MIDI).empty());
    // The recorder has no wires, so opening queued nothing and the one pending event is the test's
    // own.
    EXPECT_EQ(rec->pending_event_count(), 1u);

    engine.run(64);  // handled at clock 64 before any sample, with no empty call
    ASSERT_EQ(rec->calls_.size(), 2u);
    EXPECT_EQ(rec->calls_[1].clock, 64);
    EXPECT_EQ(rec->calls_[1].count, 64);
    auto midi = rec->events_of(UET_MIDI);
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(midi[0].clock, 64);
}

TEST(EventSplit, EventStampedBeforeTheUnitsPositionIsDueAtOnce) {
    test_engine engine(64);
    auto* rec = engine.add<test_recorder>();
    engine.start();
    engine.run(64);
    rec->calls_.clear();
    // Inserted directly with a time 34 samples in the past. It is handled before the first frame
    // and keeps its stamp of 30; the block is not cut, as no frame before it is left to run.
    rec->InsertEvent(rec->new_event(30, UET_MIDI, 5));  // behind the unit's clock of 64
    engine.run(64);
    ASSERT_EQ(rec->calls_.size(), 1u);
    EXPECT_EQ(rec->calls_[0].offset, 0);
    EXPECT_EQ(rec->calls_[0].count, 64);
    auto midi = rec->events_of(UET_MIDI);
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(midi[0].time_stamp, 30);
    EXPECT_EQ(midi[0].clock, 64);
}

class ticking : public test_recorder {
public:
    std::vector<sample_time> ticks_;
    // Stores the unit's clock, which shows that the call ran at its stamped sample and not at the
    // start of the block.
    void tick() { ticks_.push_back(clock()); }
};

TEST(DeferredCalls, RunOnTheUnitAtTheirSample) {
    test_engine engine(64);
    auto* unit = engine.add<ticking>();
    engine.start();
    unit->queue_function_call(70, &ticking::tick);
    unit->queue_function_call(70, &ticking::tick);
    engine.run(64);
    EXPECT_TRUE(unit->ticks_.empty());
    engine.run(64);
    EXPECT_EQ(unit->ticks_, (std::vector<sample_time>{70, 70}));
    // Both deferred calls have given their events back to the pool; a count above zero would mean
    // a leak.
    EXPECT_EQ(engine.master().event_pool_ref().in_use(), 0u);
    ASSERT_GE(unit->calls_.size(), 3u);
    EXPECT_EQ(unit->calls_[1].count, 6);  // [64, 70), then from 70
    EXPECT_EQ(unit->calls_[2].clock, 70);
}

// --- state propagation, sleep and wake ---

// source -> gain (x2) -> recorder, engine block 64, host blocks of 64.
struct chain {
    // Declared first because the initialisers of the units below call engine.add(), and members
    // are initialised in order of declaration.
    test_engine engine{64};
    test_source* src = engine.add<test_source>();
    test_gain* gain = engine.add<test_gain>();
    test_recorder* rec = engine.add<test_recorder>();
    // Wires before starting, since the sort numbers units by their wires. When the constructor
    // returns the units are open but no block has run.
    chain() {
        test_engine::wire(src, 0, gain, 0);
        test_engine::wire(gain, 1, rec, 0);
        engine.start();
    }
    void run_blocks(int n) {
        for (int i = 0; i < n; ++i) {
            engine.run(64);
        }
    }
};

// The recorder's sample at time t for the events of the next test, after the gain of 2. The ramp
// from 150 starts at 1, giving 2 at 150 and 300 at 299; the hold of 0.5 gives 1; the ramp from 500
// starts at 10, giving 20.
float expected_output(sample_time t) {
    if (t < 150)
        return 0.0f;
    if (t < 300)
        return 2.0f * static_cast<float>(t - 149);
    if (t < 500)
        return 1.0f;
    return 2.0f * static_cast<float>(10 + (t - 500));
}

TEST(StatePropagation, StatesTravelDownstreamAndUnitsSleepOneBlockAfterGoingStatic) {
    chain c;
    // The recorder cannot sleep, so it is the one unit left in the active list.
    c.run_blocks(2);  // everything static from the start: asleep after two blocks
    EXPECT_TRUE(c.src->is_sleeping());
    EXPECT_TRUE(c.gain->is_sleeping());
    EXPECT_EQ(c.engine.active_units(), (std::vector<ug_base*>{c.rec}));

    // Queuing the event wakes the source at once, before any block runs. The gain stays asleep
    // until the state change reaches it.
    c.src->stream_at(150, 1.0f);  // wakes the source
    EXPECT_FALSE(c.src->is_sleeping());
    c.run_blocks(2);  // to 256
    // Waking puts units back at their place in the processing order, not at the end of the list.
    EXPECT_EQ(c.engine.active_units(), (std::vector<ug_base*>{c.src, c.gain, c.rec}));

    // Time 300 is frame 44 of the block from 256, so at first just the rest of that buffer holds
    // the new value. The units stay awake until a later block has filled all of it.
    c.src->hold_at(300, 0.5f);
    c.run_blocks(2);  // to 384: static since 300, one more engine block still being written
    EXPECT_FALSE(c.gain->is_sleeping());
    EXPECT_TRUE(c.gain->in_active_list());
    EXPECT_EQ(c.gain->get_plug(0)->state(), ST_STOP);  // the one-off fell back
    c.run_blocks(1);                                   // to 448
    EXPECT_TRUE(c.gain->is_sleeping());
    EXPECT_TRUE(c.src->is_sleeping());
    EXPECT_FALSE(c.gain->in_active_list());
    // A sleeping unit no longer writes, but its reader goes on reading this buffer. A stale frame
    // left from the ramp would be heard again in each block.
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(c.gain->out_[i], 1.0f) << i;  // the held value fills the whole buffer
    }

    c.src->stream_at(500, 10.0f);  // wakes the source; the gain wakes at 500 by the state change
    c.run_blocks(1);               // to 512
    EXPECT_FALSE(c.gain->is_sleeping());

    // Eight blocks of 64, with no gap although two of the three units slept in between.
    ASSERT_EQ(c.rec->samples_.size(), 512u);
    for (sample_time t = 0; t < 512; ++t) {
        ASSERT_FLOAT_EQ(c.rec->samples_[static_cast<size_t>(t)], expected_output(t)) << "t=" << t;
    }
    using R = std::pair<sample_time, state_type>;
    // While it is being told, the gain's input reads ST_ONE_OFF; it reads ST_STOP afterwards, as
    // checked above.
    EXPECT_EQ(c.gain->received_,
              (std::vector<R>{{0, ST_ONE_OFF}, {150, ST_RUN}, {300, ST_ONE_OFF}, {500, ST_RUN}}));
    // Two wires away from the source the times are unchanged, so a unit in between adds no delay.
    auto changes = c.rec->events_of(UET_STAT_CHANGE);
    ASSERT_EQ(changes.size(), 4u);
    const sample_time times[] = {0, 150, 300, 500};
    const intptr_t states[] = {ST_ONE_OFF, ST_RUN, ST_ONE_OFF, ST_RUN};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(changes[i].time_stamp, times[i]);
        EXPECT_EQ(changes[i].parm1, states[i]);
    }
}

// No block has run yet, so the events queued by opening are still waiting. One per wire is
// expected, although both ends of a wire were opened.
TEST(StatePropagation, OpeningPullsEveryWireOnce) {
    chain c;
    EXPECT_EQ(c.gain->pending_event_count(), 1u);
    EXPECT_EQ(c.rec->pending_event_count(), 1u);
    EXPECT_EQ(c.rec->front_event()->event_type, UET_STAT_CHANGE);
    EXPECT_EQ(c.rec->front_event()->time_stamp, 0);
    EXPECT_EQ(c.rec->front_event()->parm1, ST_ONE_OFF);
}

TEST(TransmitState, RepeatedAnnouncementsAreDropped) {
    test_engine engine(64);
    auto* src = engine.add<test_source>();
    auto* rec = engine.add<test_recorder>();
    test_engine::wire(src, 0, rec, 0);
    UPlug* out = src->get_plug(0);
    struct step {
        sample_time time;
        state_type state;
        // A running total: no block is run here, so nothing takes events out of the queue.
        size_t events_after;
        state_type reads_after;
    };
    const step steps[] = {
        {5, ST_RUN, 1, ST_RUN},       // announced
        {6, ST_RUN, 1, ST_RUN},       // same state: dropped
        {7, ST_ONE_OFF, 2, ST_STOP},  // announced, then reads static
        {7, ST_ONE_OFF, 2, ST_STOP},  // second audio one-off at the same sample: dropped
        {8, ST_ONE_OFF, 3, ST_STOP},  // at another sample: announced
        {9, ST_STOP, 3, ST_STOP},     // already static: dropped
    };
    // After a one-off the plug reads ST_STOP, so comparing states alone would not find the repeat
    // at 7. The time counts as well, which is why the one-off at 8 gets through as a new value.
    for (const step& s : steps) {
        out->TransmitState(s.time, s.state);
        EXPECT_EQ(rec->pending_event_count(), s.events_after) << "t=" << s.time;
        EXPECT_EQ(out->state(), s.reads_after) << "t=" << s.time;
    }
}

TEST(Suspension, ASuspendedUnitKeepsOnlyTheLatestStaleChangePerWire) {
    chain c;
    c.run_blocks(2);
    c.gain->suspend();
    EXPECT_TRUE(c.gain->is_suspended());
    for (int k = 0; k < 3; ++k) {
        // The holds fall at 138, 202 and 266, one in each block. The source still announces them,
        // but the suspended gain handles none.
        c.src->hold_at(128 + 64 * k + 10, static_cast<float>(k + 1));
        c.run_blocks(1);
    }
    // From earlier blocks only the latest (202), plus the one of the current block (266).
    ASSERT_EQ(c.gain->pending_event_count(), 2u);
    // The change at 138 was replaced by the one at 202, so the queue of a suspended unit does not
    // grow with every block.
    EXPECT_EQ(c.gain->front_event()->time_stamp, 202);
    EXPECT_EQ(c.gain->front_event()->next->time_stamp, 266);
    EXPECT_FALSE(c.gain->in_active_list());

    c.gain->resume();  // at clock 320
    EXPECT_FALSE(c.gain->is_suspended());
    // Both stamps lie in the past and are moved up to the current clock, so the changes are
    // handled at the first frame after resuming.
    EXPECT_EQ(c.gain->front_event()->time_stamp, 320);
    EXPECT_EQ(c.gain->front_event()->next->time_stamp, 320);
    c.run_blocks(1);
    // Losing the older change does no harm: the event carries no audio value, and the gain reads
    // its input buffer, which holds 3 by now.
    EXPECT_FLOAT_EQ(c.rec->samples_.back(), 6.0f);  // the last held value (3) x 2
}

TEST(Suspension, NeverSuspendedUnitsKeepRunning) {
    chain c;
    // The flag has to be set before suspend() is called, which then leaves the unit as it is.
    c.rec->set_flag(UGF_NEVER_SUSPEND, true);
    c.rec->suspend();
    EXPECT_FALSE(c.rec->is_suspended());
    EXPECT_TRUE(c.rec->in_active_list());
}

// --- plugs, wiring and values ---

TEST(Wiring, SecondSourceGoesThroughOneAdderAndThirdJoinsIt) {
    test_engine engine(64);
    auto* a = engine.add<test_source>();
    auto* b = engine.add<test_source>();
    auto* d = engine.add<test_source>();
    auto* rec = engine.add<test_recorder>();
    // Set before start(), because open() announces held_ as the first value.
    a->held_ = 0.1f;
    b->held_ = 0.2f;
    d->held_ = 0.4f;
    ASSERT_NE(test_engine::wire(a, 0, rec, 0), nullptr);
    EXPECT_EQ(engine.adders_made_, 0);
    ASSERT_NE(test_engine::wire(b, 0, rec, 0), nullptr);
    EXPECT_EQ(engine.adders_made_, 1);
    ASSERT_NE(test_engine::wire(d, 0, rec, 0), nullptr);
    EXPECT_EQ(engine.adders_made_, 1);

    // The first wire was moved over to the adder when the second came. The recorder's input is
    // left with a single wire, from the adder, while forward() points later wires to the adder's
    // input.
    UPlug* in = rec->get_plug(0);
    ASSERT_NE(in->forward(), nullptr);
    auto* adder = dynamic_cast<test_adder*>(in->forward()->owner());
    ASSERT_NE(adder, nullptr);
    EXPECT_EQ(adder->inputs_.blocks_.size(), 3u);
    EXPECT_EQ(adder->inputs_.InputCount(), 3);
    ASSERT_EQ(in->connectors().size(), 1u);
    EXPECT_EQ(in->connectors()[0]->from->owner(), adder);

    engine.start();
    engine.run(64);
    // Compared with a tolerance because 0.1, 0.2 and 0.4 are not exact in binary and the adder
    // rounds at each step.
    EXPECT_NEAR(rec->samples_[63], 0.7f, 1e-6f);
    // An adder made in the middle of wiring is numbered like other units and runs after its
    // sources and before its reader.
    EXPECT_GT(adder->sort_order(), rec->sort_order());
    EXPECT_GT(a->sort_order(), adder->sort_order());
}

TEST(Wiring, RemovingAWireFromAMultiInputDropsItsEntryAndPendingChanges) {
    test_engine engine(64);
    auto* adder = engine.add<test_adder>();
    auto* a = engine.add<test_source>();
    auto* b = engine.add<test_source>();
    auto* d = engine.add<test_source>();
    test_engine::wire(a, 0, adder, 1);
    connector* middle = test_engine::wire(b, 0, adder, 1);
    test_engine::wire(d, 0, adder, 1);
    // Queues a change on the adder that belongs to the wire about to go.
    b->get_plug(0)->TransmitState(3, ST_RUN);
    EXPECT_EQ(adder->pending_event_count(), 1u);
    connector::disconnect(middle);
    // A change left in the queue would later be handled for a wire that no longer exists.
    EXPECT_EQ(adder->pending_event_count(), 0u);
    ASSERT_EQ(adder->inputs_.blocks_.size(), 2u);
    // The entry is taken out of the middle, and a and d keep their order, so the list still
    // matches the input states.
    EXPECT_EQ(adder->inputs_.blocks_[0], a->get_plug(0)->sample_block());
    EXPECT_EQ(adder->inputs_.blocks_[1], d->get_plug(0)->sample_block());
}

// The engine is not started and nothing is announced, so the values below can have come just from
// making the wires. They are exact in binary and can be compared without a tolerance.
TEST(Wiring, NewWireCopiesTheSourceValueAtOnceByType) {
    test_engine engine(64);
    auto* src = engine.add<test_value_source>();
    auto* dst = engine.add<test_values>();
    src->choice_ = 7;
    src->level_ = 0.25f;
    src->amount_ = 1.5;
    src->on_ = true;
    src->text_ = "hello";
    for (int i = 0; i < 5; ++i) {
        test_engine::wire(src, i, dst, i);
    }
    EXPECT_EQ(dst->choice_, 7);
    EXPECT_EQ(dst->level_, 0.25f);
    EXPECT_EQ(dst->amount_, 1.5);
    EXPECT_TRUE(dst->on_);
    EXPECT_EQ(dst->text_, "hello");
    EXPECT_EQ(src->get_plug(0)->state(), ST_ONE_OFF);  // raised so its next announcement reaches
}

TEST(Wiring, StateChangesDeliverValuesByTypeAndInputReadsOneOffOnlyWhileTold) {
    test_engine engine(64);
    auto* src = engine.add<test_value_source>();
    auto* dst = engine.add<test_values>();
    for (int i = 0; i < 5; ++i) {
        test_engine::wire(src, i, dst, i);
    }
    engine.start();
    // Handles the changes queued by opening, so that seen_ holds just the five announced below
    // once it is cleared.
    engine.run(64);
    dst->seen_.clear();
    src->choice_ = -3;
    src->level_ = -0.5f;
    src->amount_ = 2.25;
    src->on_ = false;
    src->text_ = "changed";
    // Setting a field sends nothing by itself; the announcement delivers it. Time 70 lies inside
    // the next block, which starts at 64.
    for (int i = 0; i < 5; ++i) {
        src->get_plug(i)->TransmitState(70, ST_ONE_OFF);
    }
    engine.run(64);
    EXPECT_EQ(dst->choice_, -3);
    EXPECT_EQ(dst->level_, -0.5f);
    EXPECT_EQ(dst->amount_, 2.25);
    EXPECT_FALSE(dst->on_);
    EXPECT_EQ(dst->text_, "changed");
    ASSERT_EQ(dst->seen_.size(), 5u);
    // The plug reads ST_ONE_OFF during the call and choice_ is already -3, so the value is copied
    // before the unit is told.
    EXPECT_EQ(dst->seen_[0].first, ST_ONE_OFF);
    EXPECT_EQ(dst->seen_[0].second, -3);
    EXPECT_EQ(dst->get_plug(0)->state(), ST_STOP);
}

// Text for audio is in volts and a sample is a tenth of that, so "5" fills the whole buffer with
// 0.5.
TEST(ValueFromText, AudioOutputFilledWithVoltsTimesATenth) {
    test_engine engine(64);
    auto* src = engine.add<test_source>();
    EXPECT_TRUE(src->get_plug(0)->SetValueFromText("5"));
    const float* samples = src->get_plug(0)->GetSamples();
    for (int i = 0; i < 64; ++i) {
        ASSERT_FLOAT_EQ(samples[i], 0.5f);
    }
    EXPECT_TRUE(src->get_plug(0)->one_off_pending());  // announced on the audio thread
    engine.start();
    engine.run(64);
    EXPECT_FALSE(src->get_plug(0)->one_off_pending());
}

// An unwired input gets a parameter that belongs to the container's IO module and acts as its
// source. The plug then counts as connected but not as having a real source, so later texts are
// still accepted.
TEST(ValueFromText, UnwiredInputGetsAParameterAndLaterValuesArriveOnTheAudioThread) {
    test_engine engine(64);
    auto* dst = engine.add<test_values>();
    UPlug* choice = dst->get_plug(0);
    ASSERT_TRUE(choice->SetValueFromText("2"));
    // The engine is not running yet, so the value is applied during the call.
    EXPECT_EQ(dst->choice_, 2);
    ASSERT_TRUE(choice->IsConnected());
    EXPECT_FALSE(choice->HasRealSource());
    auto* parameter = dynamic_cast<UParameter*>(choice->connectors()[0]->from);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetVariable(), choice);
    EXPECT_NE(parameter->owner()->flags() & UGF_IO_MODULE, 0u);

    engine.start();
    engine.run(64);
    dst->seen_.clear();
    ASSERT_TRUE(choice->SetValueFromText("1"));  // running: waits for the audio thread
    // While running, the text is only held by the parameter. The unit's field keeps the old 2
    // until the next block, so it does not change under a routine that is reading it.
    EXPECT_EQ(dst->choice_, 2);
    EXPECT_TRUE(parameter->one_off_pending());
    engine.run(64);
    EXPECT_EQ(dst->choice_, 1);
    EXPECT_FALSE(parameter->one_off_pending());
    // The change is announced once, and the new value is in place when the unit is told.
    ASSERT_EQ(dst->seen_.size(), 1u);
    EXPECT_EQ(dst->seen_[0], (std::pair<state_type, int16_t>{ST_ONE_OFF, 1}));
}

TEST(ValueFromText, RefusedWhereTheValueCannotApply) {
    test_engine engine(64);
    auto* src = engine.add<test_value_source>();
    auto* dst = engine.add<test_values>();
    auto* lonely = engine.add<test_values>();
    test_engine::wire(src, 0, dst, 0);
    auto* midi = engine.add<test_midi_sink>();
    EXPECT_FALSE(dst->get_plug(0)->SetValueFromText("2"));   // a real source decides
    EXPECT_FALSE(midi->get_plug(0)->SetValueFromText("2"));  // MIDI takes no text
    EXPECT_FALSE(src->get_plug(0)->SetValueFromText("2"));   // a non-audio output
    engine.start();
    // This plug is unwired and would take a value before the start. It has no parameter yet, and
    // none can be made now.
    EXPECT_FALSE(lonely->get_plug(1)->SetValueFromText("2"));  // no new parameters while running
    // The refused text left no trace: the field still holds the 0 that came over the wire.
    EXPECT_EQ(dst->choice_, 0);
}

// --- building from a document module ---

class test_dynamic : public ug_base {
public:
    float* in_ = nullptr;
    float* out_ = nullptr;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0, "", &in_);
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "", &out_);
        // A pin that can be repeated and take on the type of what is wired to it, so the document
        // decides how many plugs it makes.
        pins.emplace_back(nullptr, "Spare", DR_IN, DT_AUDIO, "0", "", IO_AUTODUPLICATE | IO_DYNAMIC,
                          "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_dynamic>();
    }
};

TEST(SetupPlugs, PlugsFollowTheDocumentModule) {
    // Master and module are declared before the unit, so they outlive it. No container is needed,
    // since nothing is wired here.
    VlAudioMaster master;
    master.SetHostBlockSize(64);
    test_module_link module;
    module.title_ = "Osc 1";
    module.traced_ = true;
    module.plugs_ = {
        {0, DR_IN, DT_AUDIO, false, false, ""}, {1, DR_OUT, DT_AUDIO, false, true, "5"},
        {2, DR_IN, DT_FLOAT, false, false, ""},  // a wired auto-duplicate: its own type
        {2, DR_IN, DT_AUDIO, true, false, ""},   // the spare: no unit plug
        {9, DR_OUT, DT_ENUM, false, false, ""},  // a pin this unit does not have
    };
    test_dynamic unit;
    unit.setup_plugs(&module, &master);
    // Five document plugs give four: the spare is skipped, and the plugs after it move down. Index
    // 3 is therefore the plug for pin 9, with type and direction from the document alone.
    ASSERT_EQ(unit.plug_count(), 4);
    EXPECT_EQ(unit.get_plug(2)->data_type(), DT_FLOAT);
    EXPECT_EQ(unit.get_plug(3)->data_type(), DT_ENUM);
    EXPECT_EQ(unit.get_plug(3)->direction(), DR_OUT);
    // The pin list has two audio inputs, but the repeated one became DT_FLOAT and is not counted.
    EXPECT_EQ(unit.audio_input_count(), 1);
    EXPECT_EQ(unit.audio_output_count(), 1);
    EXPECT_TRUE(unit.has_flag(UGF_DEBUG_TRACE));
    EXPECT_EQ(unit.module(), &module);
    EXPECT_EQ(unit.get_name(), "Osc 1");
    EXPECT_EQ(unit.find_plug_by_name("Out"), unit.get_plug(1));
    // Names are matched with upper and lower case kept apart.
    EXPECT_EQ(unit.find_plug_by_name("out"), nullptr);

    // Setting up the plugs does not apply the document's texts; this second step does. First and
    // last frame are checked to show that the whole buffer was filled.
    unit.apply_document_plug_values();
    EXPECT_FLOAT_EQ(unit.get_plug(1)->GetSamples()[0], 0.5f);
    EXPECT_FLOAT_EQ(unit.get_plug(1)->GetSamples()[63], 0.5f);
    // An unwired audio input reads silence, never a null pointer.
    ASSERT_NE(unit.get_plug(0)->GetSamples(), nullptr);
    EXPECT_EQ(unit.get_plug(0)->GetSamples()[0], 0.0f);
}

TEST(SetupPlugs, UnitWithoutModuleIsNamedByItsClass) {
    test_gain gain;
    EXPECT_EQ(gain.get_name(), "test_gain");
    EXPECT_EQ(gain.primary_unit(), &gain);
}

// --- pin descriptors and value holders ---

TEST(PinDescriptor, AudioInputsGetFlagOneUnlessNotPolyphonic) {
    // Flag 0x001 is added for an audio input unless 0x200 is given, and an output does not get it.
    // The flags passed in are otherwise kept.
    EXPECT_EQ(InterfaceObject(nullptr, "a", DR_IN, DT_AUDIO, "", "", 0, "").Flags(), 0x001u);
    EXPECT_EQ(InterfaceObject(nullptr, "a", DR_IN, DT_AUDIO, "", "", 0x200, "").Flags(), 0x200u);
    EXPECT_EQ(InterfaceObject(nullptr, "a", DR_OUT, DT_AUDIO, "", "", 0, "").Flags(), 0u);
    EXPECT_FALSE(
        InterfaceObject(nullptr, "a", DR_IN, DT_AUDIO, "", "", 0x200, "").IsFlag200Clear());
}

struct range_case {
    const char* text;
    PinRange expected;
};

// The text must have exactly four fields, or the defaults 100, 0, 10, 0 replace all of them: "1,
// 2, 3" is not filled up to 1, 2, 3, 0. A non-finite number just turns its own field into 0.
TEST(PinDescriptor, FourNumberRanges) {
    const range_case cases[] = {
        {"100, 0, 10, 0", {100, 0, 10, 0}},
        {"100,0,10,0", {100, 0, 10, 0}},
        {"-100, 0, 0, -10", {-100, 0, 0, -10}},
        {"5,-5,5,-5", {5, -5, 5, -5}},
        {"1, 2, 3", {100, 0, 10, 0}},      // three fields: defaults
        {"1 , 2, 3, 4", {100, 0, 10, 0}},  // a blank before the comma: five fields
        {"", {100, 0, 10, 0}},
        {"nan, inf, 3, 4", {0, 0, 3, 4}},  // non-finite numbers read as 0
    };
    for (const range_case& c : cases) {
        const PinRange r =
            InterfaceObject(nullptr, "x", DR_IN, DT_FLOAT, "", c.text, 0, "").ValueRange();
        EXPECT_EQ(r.a, c.expected.a) << c.text;
        EXPECT_EQ(r.b, c.expected.b) << c.text;
        EXPECT_EQ(r.high, c.expected.high) << c.text;
        EXPECT_EQ(r.low, c.expected.low) << c.text;
    }
}

TEST(PinDescriptor, ValueHoldersParseByType) {
    sVariable v;
    // One holder is used for several types in turn, so Free() has to come before the next
    // Allocate(), which decides how Parse() reads the text.
    v.Allocate(DT_BOOL, 0);
    for (auto [text, expected] : {std::pair{"2", true}, {"0", false}, {"abc", false}}) {
        v.Parse(text);
        EXPECT_EQ(*static_cast<bool*>(v.Variable()), expected) << text;
    }
    v.Free();
    v.Allocate(DT_ENUM, 0);
    v.Parse("70000");
    // The number is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(*static_cast<int16_t*>(v.Variable()), 4464);
    v.Parse("-1");
    EXPECT_EQ(*static_cast<int16_t*>(v.Variable()), -1);
    v.Free();
    v.Allocate(DT_AUDIO, 16);
    v.Parse("5");
    // The holder was given 16 samples, so 15 is the last one and shows that all were filled.
    EXPECT_FLOAT_EQ(static_cast<USampBlock*>(v.Variable())->Get(15), 0.5f);
    v.Parse("inf");
    // An infinite value is stored as 0, which keeps it out of the signal path.
    EXPECT_EQ(static_cast<USampBlock*>(v.Variable())->Get(0), 0.0f);
    v.Free();
    v.Allocate(DT_TEXT, 0);
    v.Parse("File.wav");
    EXPECT_EQ(*static_cast<std::string*>(v.Variable()), "File.wav");
    v.Free();
    v.Allocate(DT_MIDI, 0);
    // MIDI has no value to hold, so there is no storage, and Allocate() and Free() may still be
    // called as a pair.
    EXPECT_EQ(v.Variable(), nullptr);
    v.Free();
}

// --- MIDI into events ---

TEST(QueueMidi, MessagesOfTheChannelAndSystemMessagesBecomeEvents) {
    test_engine engine(64);
    auto* src = engine.add<test_midi_source>();
    auto* sink = engine.add<test_midi_sink>();
    sink->channel_ = 3;
    test_engine::wire(src, 0, sink, 0);
    engine.start();
    // The low four bits of a channel message's first byte are its channel, so 0x90 is channel 0
    // and 0x93 channel 3. 0xF8 is a system message whose low bits are no channel, so it passes the
    // filter.
    src->ring_.push(5, pack_midi(0x90, 60, 100));  // channel 0: dropped
    src->ring_.push(6, pack_midi(0x93, 61, 100));  // channel 3
    src->ring_.push(7, pack_midi(0xF8));           // clock: every channel
    src->ring_.push(9, pack_midi(0xB3, 7, 90));    // channel 3
    engine.run(64);
    using M = std::pair<sample_time, uint32_t>;
    EXPECT_EQ(sink->received_, (std::vector<M>{{6, pack_midi(0x93, 61, 100)},
                                               {7, pack_midi(0xF8)},
                                               {9, pack_midi(0xB3, 7, 90)}}));
    // The dropped message was taken out of the ring too, so it is not looked at again in the next
    // block.
    EXPECT_TRUE(sink->reader_.is_empty());
}

// --- polyphony walks and copies ---

TEST(PolyphonyWalks, MarksStopAtWallsAndVoiceIdsBecomeSharedWhereVoicesMeet) {
    chain c;
    // The walk marks a wall's input plug but does not enter the unit, so nothing behind it is
    // marked either.
    c.rec->set_flag(UGF_POLYPHONY_WALL, true);
    c.src->mark_downstream();
    EXPECT_TRUE(c.src->has_flag(UGF_DOWNSTREAM_MARK));
    EXPECT_TRUE(c.gain->has_flag(UGF_DOWNSTREAM_MARK));
    EXPECT_FALSE(c.rec->has_flag(UGF_DOWNSTREAM_MARK));
    EXPECT_TRUE(c.gain->get_plug(0)->has_flag(UPF_REACHED));
    EXPECT_TRUE(c.rec->get_plug(0)->has_flag(UPF_REACHED));  // the plug is reached, the unit not
    EXPECT_TRUE(c.gain->wants_polyphony());
    // The gain is reached through its input plug, while the source is where the walk began and has
    // no input.
    EXPECT_FALSE(c.src->wants_polyphony());
    c.gain->mark_upstream();
    EXPECT_TRUE(c.gain->has_flag(UGF_UPSTREAM_MARK));
    EXPECT_TRUE(c.src->has_flag(UGF_UPSTREAM_MARK));

    // Without the wall the next walk goes on into the recorder.
    c.rec->set_flag(UGF_POLYPHONY_WALL, false);
    c.src->propagate_voice_down(3);
    EXPECT_EQ(c.src->voice_id(), 3);
    EXPECT_EQ(c.gain->voice_id(), 3);
    EXPECT_EQ(c.rec->voice_id(), 3);
    // The walk starts at the gain and goes down, so the source keeps 3. The units below already
    // hold another voice and change to 0, the number for shared.
    c.gain->propagate_voice_down(5);  // a second voice reaches the same units: shared
    EXPECT_EQ(c.src->voice_id(), 3);
    EXPECT_EQ(c.gain->voice_id(), 0);
    EXPECT_EQ(c.rec->voice_id(), 0);
}

TEST(Copies, ACopyIsWiredToSharedNeighboursThroughAnAdder) {
    chain c;
    c.gain->set_polyphonic(true);
    CUGLookupList lookup;
    std::unique_ptr<ug_base> copy = c.gain->clone(lookup);
    // Has to be done before the wires are copied, as the lookup tells which neighbours have copies
    // of their own. Source and recorder are not in it, so the copy is wired to the originals.
    lookup.Add(c.gain, copy.get());
    EXPECT_EQ(c.gain->next_clone(), copy.get());
    EXPECT_TRUE(copy->has_flag(UGF_CLONE));
    EXPECT_TRUE(copy->has_flag(UGF_POLYPHONIC));
    EXPECT_FALSE(copy->has_flag(UGF_OPEN));
    // The copy stands at the same depth and takes over the number, so it has a place in the order
    // without another sort. It has its own output buffer and is not opened yet.
    EXPECT_EQ(copy->sort_order(), c.gain->sort_order());
    ASSERT_EQ(copy->plug_count(), 2);
    EXPECT_NE(copy->get_plug(1)->sample_block(), c.gain->get_plug(1)->sample_block());

    copy->clone_connections(c.gain, lookup);
    EXPECT_EQ(c.src->get_plug(0)->connectors().size(), 2u);  // the shared source feeds both
    // The recorder's single input was already taken by the original gain, so the second wire goes
    // through an adder.
    EXPECT_EQ(c.engine.adders_made_, 1);                     // the shared recorder sums them
    ASSERT_NE(c.rec->get_plug(0)->forward(), nullptr);
    copy.reset();
    EXPECT_EQ(c.src->get_plug(0)->connectors().size(), 1u);  // deleting the copy unwires it
}

// --- messages ---

class recording_host : public VlEngineHost {
public:
    std::vector<std::string> shown;
    // Makes a string of its own, since the view may not be valid after the call.
    void show_user_message(std::string_view text) override { shown.emplace_back(text); }
};

TEST(Messages, PostedThroughTheMasterAndShownAtTheIdleStep) {
    recording_host host;
    test_engine engine(64, &host);
    auto* gain = engine.add<test_gain>();
    test_module_link module;
    module.title_ = "Osc 1";
    auto* osc = engine.add<test_source>();
    osc->set_module(&module);
    engine.start();
    engine.run(64);
    osc->post_message("Can't open file");
    gain->post_message("odd");
    // Posting only queues the text; the host is called from Idle(), so a unit can post from the
    // audio thread without waiting for a window.
    EXPECT_TRUE(host.shown.empty());
    engine.master().Idle();
    // The prefix is the unit's name: the module's title where there is one, otherwise the class
    // name. The order of posting is kept.
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Osc 1 : Can't open file", "test_gain : odd"}));
}

TEST(Messages, RequestGuiRefreshGoesToTheDocumentModule) {
    test_module_link module;
    test_gain gain;
    // A unit without a module ignores the request, so the count of 1 below comes from the second
    // call.
    gain.request_gui_refresh();  // no module: nothing
    gain.set_module(&module);
    gain.request_gui_refresh();
    EXPECT_EQ(module.refresh_requests_, 1);
}

}  // namespace
