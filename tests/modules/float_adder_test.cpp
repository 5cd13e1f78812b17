// "Float Adder" on a running engine: sums of static, one-off and streaming inputs (to the bit,
// in the adder's summation order), the routine it picks, the state it announces, sleeping one
// block after going static, a source wired twice, and wires added and removed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/connector.h"
#include "engine/test_units.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"
#include "modules/signal/ug_adder.h"

namespace {

using engine_test::test_engine;
using engine_test::test_recorder;
using engine_test::test_source;

constexpr int kBlock = 64;

ug_base::process_routine routine(void (ug_adder::*r)(int, int)) {
    return static_cast<ug_base::process_routine>(r);
}

struct announced {
    sample_time time;
    intptr_t state;
    bool operator==(const announced&) const = default;
};

class FloatAdderTest : public ::testing::Test {
protected:
    void SetUp() override {
        adder_ = engine_.add<ug_adder>();
        recorder_ = engine_.add<test_recorder>();
        test_engine::wire(adder_, ug_adder::kOutPlug, recorder_, 0);
    }
    // A source holding `volts` from the start.
    test_source* source(float volts) {
        auto* s = engine_.add<test_source>();
        s->held_ = volts * 0.1f;
        return s;
    }
    connector* feed(test_source* s) { return test_engine::wire(s, 0, adder_, ug_adder::kInPlug); }
    float out(sample_time t) const { return recorder_->samples_.at(static_cast<size_t>(t)); }
    // What the adder announced after time 0 (the receiver's own first look is at 0).
    std::vector<announced> announcements() const {
        std::vector<announced> found;
        for (const auto& e : recorder_->events_of(UET_STAT_CHANGE)) {
            if (e.time_stamp > 0) {
                found.push_back({e.time_stamp, e.parm1});
            }
        }
        return found;
    }

    test_engine engine_{kBlock};
    ug_adder* adder_ = nullptr;
    test_recorder* recorder_ = nullptr;
};

TEST_F(FloatAdderTest, WithoutWiresOutputsZeroAndSleepsAfterOneBlock) {
    engine_.start();
    EXPECT_EQ(adder_->current_process_routine(), routine(&ug_adder::sub_process_static));
    engine_.run(kBlock);
    for (int t = 0; t < kBlock; ++t) {
        ASSERT_EQ(out(t), 0.0f) << t;
    }
    EXPECT_FALSE(adder_->is_sleeping());
    engine_.run(kBlock);
    EXPECT_TRUE(adder_->is_sleeping());
}

TEST_F(FloatAdderTest, StaticSourcesAreSummedOncePerChange) {
    test_source* a = source(1.0f);
    test_source* b = source(2.0f);
    test_source* c = source(3.0f);
    feed(a);
    feed(b);
    feed(c);
    engine_.start();
    engine_.run(kBlock / 2);
    EXPECT_EQ(adder_->current_process_routine(), routine(&ug_adder::sub_process_static));
    engine_.run(kBlock / 2);
    // Summed from the last input to the first, one single-precision store at a time.
    const float six_volts = (0.0f + c->held_) + b->held_ + a->held_;
    EXPECT_EQ(adder_->static_sum(), six_volts);
    EXPECT_NEAR(six_volts, 0.6f, 1e-7);
    EXPECT_EQ(out(0), six_volts);
    EXPECT_EQ(out(kBlock - 1), six_volts);
    EXPECT_EQ(adder_->streaming_count(), 0);

    // One source changes at sample 100: one ST_ONE_OFF, the new sum from that sample on.
    c->hold_at(100, 0.5f);
    engine_.run(2 * kBlock);
    const float changed = (0.0f + 0.5f) + b->held_ + a->held_;
    EXPECT_EQ(out(99), six_volts);
    EXPECT_EQ(out(100), changed);
    EXPECT_EQ(out(3 * kBlock - 1), changed);
    EXPECT_EQ(announcements(), (std::vector<announced>{{100, ST_ONE_OFF}}));
    // Written through the block after the change, then asleep.
    EXPECT_FALSE(adder_->is_sleeping());
    engine_.run(kBlock);
    EXPECT_TRUE(adder_->is_sleeping());
    EXPECT_EQ(out(4 * kBlock - 1), changed);
}

TEST_F(FloatAdderTest, StaticSumOfZeroUsesThePlainCopyOfTheStream) {
    test_source* stream = source(0.0f);
    test_source* plus = source(1.0f);
    test_source* minus = source(-1.0f);
    feed(stream);
    feed(plus);
    feed(minus);
    stream->stream_at(20, 1000.0f);
    engine_.start();
    engine_.run(2 * kBlock);
    EXPECT_EQ(adder_->static_sum(), 0.0f);
    EXPECT_EQ(adder_->current_process_routine(), routine(&ug_adder::sub_process_plain));
    EXPECT_EQ(adder_->streaming_count(), 1);
    EXPECT_EQ(out(19), 0.0f);
    for (int t = 20; t < 2 * kBlock; ++t) {
        ASSERT_EQ(out(t), 1000.0f + static_cast<float>(t - 20)) << t;
    }
    EXPECT_EQ(announcements(), (std::vector<announced>{{20, ST_RUN}}));
    EXPECT_FALSE(adder_->is_sleeping());
}

TEST_F(FloatAdderTest, MixedInputsAddInTheDocumentedOrder) {
    // Inputs: 0 streams (large), 1 static, 2 streams (small), 3 one-off later.
    test_source* big = source(0.0f);
    test_source* level = source(2.5f);
    test_source* small = source(0.0f);
    test_source* later = source(0.0f);
    feed(big);
    feed(level);
    feed(small);
    feed(later);
    big->stream_at(10, 1048576.0f);
    small->stream_at(10, 0.5f);
    later->hold_at(kBlock + 8, 0.125f);
    engine_.start();
    engine_.run(3 * kBlock);
    EXPECT_EQ(adder_->current_process_routine(), routine(&ug_adder::sub_process_offset));
    EXPECT_EQ(adder_->streaming_count(), 2);
    for (int t = 10; t < 3 * kBlock; ++t) {
        const float b = 1048576.0f + static_cast<float>(t - 10);
        const float s = 0.5f + static_cast<float>(t - 10);
        const float later_value = t < kBlock + 8 ? 0.0f : 0.125f;
        const float statics = (0.0f + later_value) + level->held_;
        // Static sum plus the highest streaming input, then the others from the lowest up.
        const float expected = (statics + s) + b;
        ASSERT_EQ(out(t), expected) << t;
    }
    // Only the first stream start changes the announced state; later changes keep ST_RUN.
    EXPECT_EQ(announcements(), (std::vector<announced>{{10, ST_RUN}}));
}

// Many streams, in values whose sums round differently in another order, from a sample that
// leaves partial stretches: each sample is the highest input plus the others from the lowest up,
// one addition at a time, however the adder takes the inputs in.
TEST(FloatAdderStreams, ManyStreamsAddInTheDocumentedOrder) {
    for (int streams : {2, 3, 4, 5, 6, 9, 12}) {
        test_engine engine{kBlock};
        auto* adder = engine.add<ug_adder>();
        auto* recorder = engine.add<test_recorder>();
        test_engine::wire(adder, ug_adder::kOutPlug, recorder, 0);
        std::vector<float> first;
        for (int i = 0; i < streams; ++i) {
            auto* s = engine.add<test_source>();
            test_engine::wire(s, 0, adder, ug_adder::kInPlug);
            first.push_back(i % 2 == 1 ? 2097152.0f : 0.125f);
            s->stream_at(3, first.back());
        }
        engine.start();
        engine.run(3 * kBlock);
        for (int t = 3; t < 3 * kBlock; ++t) {
            auto value = [&](int input) { return first[static_cast<size_t>(input)] + (t - 3); };
            float expected = value(streams - 1);
            for (int i = 0; i < streams - 1; ++i) {
                expected += value(i);
            }
            ASSERT_EQ(recorder->samples_.at(static_cast<size_t>(t)), expected)
                << streams << " streams, sample " << t;
        }
    }
}

TEST_F(FloatAdderTest, SourceWiredTwiceCountsTwiceAndChangesTogether) {
    test_source* s = source(2.0f);
    feed(s);
    feed(s);
    engine_.start();
    engine_.run(kBlock);
    EXPECT_EQ(adder_->inputs().InputCount(), 2);
    EXPECT_EQ(out(5), s->held_ + s->held_);

    s->stream_at(kBlock + 4, 3.0f);
    engine_.run(kBlock);
    EXPECT_EQ(adder_->inputs().GetState(0), ST_RUN);
    EXPECT_EQ(adder_->inputs().GetState(1), ST_RUN);
    EXPECT_EQ(adder_->streaming_count(), 2);
    for (int t = kBlock + 4; t < 2 * kBlock; ++t) {
        const float v = 3.0f + static_cast<float>(t - kBlock - 4);
        ASSERT_EQ(out(t), v + v) << t;
    }
}

TEST_F(FloatAdderTest, StreamGoingStaticJoinsTheStaticSumAtTheAdderClock) {
    test_source* stream = source(0.0f);
    test_source* other = source(1.0f);
    feed(stream);
    feed(other);
    stream->stream_at(10, 5.0f);
    stream->hold_at(100, 0.7f);
    engine_.start();
    engine_.run(4 * kBlock);
    EXPECT_EQ(out(99), 5.0f + 89.0f + other->held_);
    const float sum = (0.0f + other->held_) + 0.7f;
    EXPECT_EQ(adder_->inputs().info(0).value, 0.7f);
    EXPECT_EQ(adder_->static_sum(), sum);
    EXPECT_EQ(out(100), sum);
    EXPECT_EQ(out(4 * kBlock - 1), sum);
    EXPECT_EQ(announcements(), (std::vector<announced>{{10, ST_RUN}, {100, ST_ONE_OFF}}));
    EXPECT_TRUE(adder_->is_sleeping());
}

TEST_F(FloatAdderTest, RemovingAWireBeforeStartKeepsTheOthersInOrder) {
    test_source* a = source(1.0f);
    test_source* b = source(2.0f);
    test_source* c = source(4.0f);
    feed(a);
    connector* middle = feed(b);
    feed(c);
    ASSERT_EQ(adder_->inputs().InputCount(), 3);
    connector::disconnect(middle);
    ASSERT_EQ(adder_->inputs().InputCount(), 2);
    EXPECT_EQ(adder_->inputs().GetSource(0), a->get_plug(0)->sample_block());
    EXPECT_EQ(adder_->inputs().GetSource(1), c->get_plug(0)->sample_block());
    engine_.start();
    engine_.run(kBlock);
    EXPECT_EQ(out(0), (0.0f + c->held_) + a->held_);
}

TEST_F(FloatAdderTest, WiresAddedAndRemovedWhileRunning) {
    test_source* steady = source(1.0f);
    test_source* stream = source(0.0f);
    test_source* newcomer = source(0.0f);
    feed(steady);
    connector* streaming_wire = feed(stream);
    stream->stream_at(0, 100.0f);
    // Runs before the adder, as a source wired at build time would.
    newcomer->set_sort_order(100);
    engine_.start();
    engine_.run(2 * kBlock);
    EXPECT_EQ(out(2 * kBlock - 1), 100.0f + 127.0f + steady->held_);

    // A third wire after open: the streaming list grows when it starts streaming.
    feed(newcomer);
    newcomer->stream_at(2 * kBlock + 16, 1.0f);
    engine_.run(kBlock);
    EXPECT_EQ(adder_->streaming_count(), 2);
    const sample_time t = 2 * kBlock + 20;
    const float n = 1.0f + 4.0f;
    const float s = 100.0f + static_cast<float>(t);
    EXPECT_EQ(out(t), (steady->held_ + n) + s);

    // The streaming wire goes: the adder stops reading it at once and still streams.
    connector::disconnect(streaming_wire);
    engine_.run(kBlock);
    EXPECT_EQ(adder_->inputs().InputCount(), 2);
    EXPECT_EQ(adder_->streaming_count(), 1);
    const sample_time u = 3 * kBlock + 5;
    EXPECT_EQ(out(u), steady->held_ + (1.0f + static_cast<float>(u - 2 * kBlock - 16)));

    // The last streaming wire goes: static again, announced at the adder's clock, then asleep.
    connector::disconnect(newcomer->get_plug(0)->connectors().front());
    engine_.run(2 * kBlock);
    EXPECT_EQ(adder_->streaming_count(), 0);
    EXPECT_EQ(out(5 * kBlock), steady->held_);
    EXPECT_EQ(announcements().back(), (announced{4 * kBlock, ST_ONE_OFF}));
    engine_.run(kBlock);
    EXPECT_TRUE(adder_->is_sleeping());
}

// A container that inserts the real "Float Adder" where a second wire reaches an audio input.
class adder_inserting_engine : public test_engine {
public:
    adder_inserting_engine() : test_engine(kBlock) {}
    ug_base* create_adder(int data_type) override {
        if (data_type != DT_AUDIO) {
            return nullptr;
        }
        inserted_ = add<ug_adder>();
        return inserted_;
    }
    ug_adder* inserted_ = nullptr;
};

TEST(FloatAdder, SecondWireIntoAnAudioInputGoesThroughAnAdder) {
    adder_inserting_engine engine;
    auto* a = engine.add<test_source>();
    auto* b = engine.add<test_source>();
    auto* gain = engine.add<engine_test::test_gain>();
    auto* recorder = engine.add<test_recorder>();
    a->held_ = 0.25f;
    test_engine::wire(a, 0, gain, 0);
    test_engine::wire(b, 0, gain, 0);
    test_engine::wire(gain, 1, recorder, 0);
    ASSERT_NE(engine.inserted_, nullptr);
    EXPECT_EQ(engine.inserted_->inputs().InputCount(), 2);
    b->stream_at(8, 1.0f);
    engine.start();
    engine.run(2 * kBlock);
    EXPECT_EQ(recorder->samples_.at(7), 2.0f * 0.25f);
    for (int t = 8; t < 2 * kBlock; ++t) {
        const float sum = 0.25f + (1.0f + static_cast<float>(t - 8));
        ASSERT_EQ(recorder->samples_.at(static_cast<size_t>(t)), 2.0f * sum) << t;
    }
}

TEST(FloatAdder, PlugsAndHolders) {
    test_engine engine(kBlock);
    auto* adder = engine.add<ug_adder>();
    std::vector<InterfaceObject> pins;
    adder->describe_plugs(pins);
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].Name(), "Out");
    EXPECT_EQ(pins[0].Direction(), DR_OUT);
    EXPECT_EQ(pins[0].Datatype(), DT_AUDIO);
    EXPECT_EQ(pins[0].DefaultText(), "0");
    EXPECT_EQ(pins[0].Flags(), 0u);
    EXPECT_EQ(pins[1].Name(), "In");
    EXPECT_EQ(pins[1].Direction(), DR_IN);
    EXPECT_EQ(pins[1].Datatype(), DT_AUDIO);
    EXPECT_EQ(pins[1].Flags(), 0x280u);
    EXPECT_EQ(pins[1].Description(), "");

    UPlug* in = adder->get_plug(ug_adder::kInPlug);
    EXPECT_TRUE(in->has_flag(UPF_MULTI_INPUT));
    EXPECT_FALSE(in->has_flag(UPF_POLYPHONIC_INPUT));
    EXPECT_EQ(in->input_array(), static_cast<const BaseInputArray*>(&adder->inputs()));
    UPlug* out = adder->get_plug(ug_adder::kOutPlug);
    ASSERT_NE(out->sample_block(), nullptr);
    EXPECT_EQ(out->sample_block()->size(), kBlock);
    EXPECT_EQ(adder->get_name(), "ug_adder");
    EXPECT_NE(dynamic_cast<ug_adder*>(adder->create_instance().get()), nullptr);
}

TEST(FloatAdder, InputArrayRemovesTheLastMatchingEntry) {
    test_engine engine(kBlock);
    auto* adder = engine.add<ug_adder>();
    auto* a = engine.add<test_source>();
    auto* b = engine.add<test_source>();
    UPlug* in = adder->get_plug(ug_adder::kInPlug);
    connector* first = test_engine::wire(a, 0, adder, ug_adder::kInPlug);
    test_engine::wire(b, 0, adder, ug_adder::kInPlug);
    test_engine::wire(a, 0, adder, ug_adder::kInPlug);
    auto& inputs = const_cast<InputArray_Float&>(adder->inputs());
    inputs.info(0).value = 1.0f;
    inputs.info(2).value = 3.0f;
    connector::disconnect(first);
    ASSERT_EQ(inputs.InputCount(), 2);
    EXPECT_EQ(inputs.GetSource(0), a->get_plug(0)->sample_block());
    EXPECT_EQ(inputs.info(0).value, 1.0f);
    EXPECT_EQ(inputs.GetSource(1), b->get_plug(0)->sample_block());
    EXPECT_EQ(inputs.GetSource(7), nullptr);
    connector stranger{engine.add<test_source>()->get_plug(0), in};
    inputs.RemoveInput(&stranger);  // fed by nothing here: nothing happens
    EXPECT_EQ(inputs.InputCount(), 2);
}

}  // namespace
