// The "Feedback Delay" pair on a running engine: both pin tables, audio that leaves the pair
// exactly one engine block after it entered (in a loop and in a plain chain), a loop through
// the pair that the processing order accepts, the input's state reaching the output one block
// late, the block delay as a voltage, voice copies that pair up, and polyphony walks that pass
// through the pair.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/processing_order.h"
#include "engine/test_units.h"
#include "engine/ug_lookup_list.h"
#include "modules/scripted_source.h"
#include "modules/signal/delays/ug_feedback_delay.h"
#include "modules/signal/delays/ug_feedback_delay_out.h"
#include "tests/engine/pin_table.h"

namespace {

using module_test::module_engine;
using module_test::sample_sink;
using module_test::scripted_source;

struct pair_of_units {
    ug_feedback_delay* in;
    ug_feedback_delay_out* out;
};

pair_of_units make_pair(module_engine& e) {
    auto* in = e.add<ug_feedback_delay>();
    auto* out = e.add<ug_feedback_delay_out>();
    in->attach_partner(out);
    return {in, out};
}

std::vector<size_t> nonzero_at(const std::vector<float>& samples) {
    std::vector<size_t> found;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0.0f) {
            found.push_back(i);
        }
    }
    return found;
}

TEST(FeedbackDelayPins, InputSideDescribesTheModulesPins) {
    const pin_test::pin_row expected[] = {
        {"Audio In", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
        {"Audio Out", DR_OUT, DT_AUDIO, "5", "", 0, ""},
        {"Delay Time Out", DR_OUT, DT_AUDIO, "5", "", 0,
         "The delay in milliseconds that this module adds to the signal (OUTPUT ONLY)."},
    };
    ug_feedback_delay unit;
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
    EXPECT_EQ(unit.unit_class_name(), "ug_feedback_delay");
    EXPECT_EQ(unit.partner(), nullptr);
}

TEST(FeedbackDelayPins, OutputSideKeepsItsOutputsAtPinsOneAndTwo) {
    const pin_test::pin_row expected[] = {
        {"", DR_IN, DT_ENUM, "0", "", 0, ""},
        {"Audio Out", DR_OUT, DT_AUDIO, "5", "", 0, ""},
        {"Delay Time Out", DR_OUT, DT_AUDIO, "5", "", 0, ""},
    };
    ug_feedback_delay_out unit;
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
    EXPECT_EQ(unit.unit_class_name(), "ug_feedback_delay_out");
    EXPECT_NE(pins[0].ValuePointer(), nullptr);
}

TEST(FeedbackDelay, ALoopThroughThePairBuildsAndEachTripTakesOneEngineBlock) {
    // impulse -> pair -> x0.5 -> back into the pair: the processing order finds no cycle, and
    // the impulse comes round once per engine block (64 samples), halved each time.
    module_engine e(64);
    const pair_of_units pair = make_pair(e);
    auto* impulse = e.streaming([](sample_time t) { return t == 0 ? 1.0f : 0.0f; });
    auto* gain = e.add<engine_test::test_gain>();
    gain->gain_ = 0.5f;
    module_engine::wire(impulse, 0, pair.in, ug_feedback_delay::kAudioInPlug);
    // Wired from the input side's plug: the wire lands on the output side.
    module_engine::wire(pair.in, ug_feedback_delay::kAudioOutPlug, gain, 0);
    module_engine::wire(gain, 1, pair.in, ug_feedback_delay::kAudioInPlug);
    auto* out = e.sink_of(gain, 1);
    EXPECT_TRUE(pair.out->get_plug(ug_feedback_delay_out::kAudioOutPlug)->IsConnected());
    EXPECT_FALSE(pair.in->get_plug(ug_feedback_delay::kAudioOutPlug)->IsConnected());
    ASSERT_NO_THROW(e.start());
    e.run(64 * 5);
    const std::vector<size_t> expected_at = {64, 128, 192, 256};
    const std::vector<float> samples = out->span(0, 64 * 5);
    EXPECT_EQ(nonzero_at(samples), expected_at);
    EXPECT_EQ(samples[64], 0.5f);
    EXPECT_EQ(samples[128], 0.25f);
    EXPECT_EQ(samples[192], 0.125f);
    EXPECT_EQ(samples[256], 0.0625f);
}

TEST(FeedbackDelay, EverySampleLeavesExactlyOneBlockLaterInAPlainChainToo) {
    // No loop: the reader of the output side would tie with the input side in the order; it
    // still runs first and so reads the block before.
    for (const int block : {64, 96}) {
        SCOPED_TRACE(block);
        module_engine e(block);
        const pair_of_units pair = make_pair(e);
        auto* ramp = e.streaming([](sample_time t) { return static_cast<float>(t + 1); });
        module_engine::wire(ramp, 0, pair.in, ug_feedback_delay::kAudioInPlug);
        auto* out = e.sink_of(pair.out, ug_feedback_delay_out::kAudioOutPlug);
        e.start();
        e.run(block * 4);
        EXPECT_LT(pair.in->sort_order(), out->sort_order());
        for (int t = 0; t < block; ++t) {
            ASSERT_EQ(out->at(t), 0.0f) << t;
        }
        for (int t = block; t < block * 4; ++t) {
            ASSERT_EQ(out->at(t), static_cast<float>(t - block + 1)) << t;
        }
    }
}

TEST(FeedbackDelay, AStaticInputIsAnnouncedStaticOneBlockLaterAndBothSidesSleep) {
    module_engine e(64);
    const pair_of_units pair = make_pair(e);
    auto* source = e.add<scripted_source>();
    source->stream(0, [](sample_time t) { return static_cast<float>(t); });
    source->hold(200, 0.3f);
    module_engine::wire(source, 0, pair.in, ug_feedback_delay::kAudioInPlug);
    auto* out = e.sink_of(pair.out, ug_feedback_delay_out::kAudioOutPlug);
    e.start();
    e.run(640);
    // Every state the input side was told is handed on, each one block later: the first look
    // at its source when it opened (one change), the source's start of streaming, its hold.
    const std::vector<sample_sink::told> expected = {
        {64, ST_ONE_OFF}, {64, ST_RUN}, {264, ST_ONE_OFF}};
    EXPECT_EQ(out->states_after_start(), expected);
    EXPECT_EQ(out->at(263), 199.0f);
    for (sample_time t = 264; t < 640; ++t) {
        ASSERT_EQ(out->at(t), 0.3f) << t;
    }
    EXPECT_TRUE(pair.in->is_sleeping());
    EXPECT_TRUE(pair.out->is_sleeping());
}

TEST(FeedbackDelay, DelayTimeOutReadsTheBlockInMilliseconds) {
    // Engine block 96 at 44.1 kHz: 96 / 44100 s = 2.177 ms, as 2.177 V.
    module_engine e(96, 44100.0);
    const pair_of_units pair = make_pair(e);
    auto* delay_time = e.sink_of(pair.in, ug_feedback_delay::kDelayTimeOutPlug);
    e.start();
    e.run(96 * 3);
    EXPECT_EQ(e.master().BlockSize(), 96);
    EXPECT_NEAR(delay_time->at(0), 0.2176871, 1e-7);
    EXPECT_EQ(delay_time->at(0), delay_time->at(96 * 3 - 1));
    // One value, announced once; the output side then sleeps.
    EXPECT_EQ(delay_time->states().back().state, ST_ONE_OFF);
    EXPECT_TRUE(delay_time->states_after_start().empty());
    EXPECT_TRUE(pair.out->is_sleeping());
}

TEST(FeedbackDelay, AnInputSideWithoutItsPartnerCopiesNowhere) {
    module_engine e(64);
    auto* lone = e.add<ug_feedback_delay>();
    module_engine::wire(e.streaming([](sample_time t) { return static_cast<float>(t); }), 0, lone,
                        ug_feedback_delay::kAudioInPlug);
    auto* out = e.sink_of(lone, ug_feedback_delay::kAudioOutPlug);
    e.start();
    e.run(256);
    EXPECT_EQ(lone->partner(), nullptr);
    for (sample_time t = 0; t < 256; ++t) {
        ASSERT_EQ(out->at(t), 0.0f) << t;
    }
}

TEST(FeedbackDelay, VoiceCopiesPairUpWhicheverSideIsCopiedFirst) {
    for (const bool input_first : {true, false}) {
        SCOPED_TRACE(input_first);
        module_engine e;
        const pair_of_units pair = make_pair(e);
        CUGLookupList lookup;
        std::unique_ptr<ug_base> in_copy;
        std::unique_ptr<ug_base> out_copy;
        if (input_first) {
            in_copy = pair.in->clone(lookup);
            lookup.Add(pair.in, in_copy.get());
            out_copy = pair.out->clone(lookup);
            lookup.Add(pair.out, out_copy.get());
        } else {
            out_copy = pair.out->clone(lookup);
            lookup.Add(pair.out, out_copy.get());
            in_copy = pair.in->clone(lookup);
            lookup.Add(pair.in, in_copy.get());
        }
        auto* in = dynamic_cast<ug_feedback_delay*>(in_copy.get());
        auto* out = dynamic_cast<ug_feedback_delay_out*>(out_copy.get());
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(in->partner(), out);
        EXPECT_EQ(out->partner(), in);
        // The originals keep each other.
        EXPECT_EQ(pair.in->partner(), pair.out);
        EXPECT_EQ(pair.out->partner(), pair.in);
    }
}

TEST(FeedbackDelay, PolyphonyWalksPassThroughThePair) {
    module_engine e;
    const pair_of_units pair = make_pair(e);
    auto* source = e.streaming([](sample_time) { return 0.0f; });
    module_engine::wire(source, 0, pair.in, ug_feedback_delay::kAudioInPlug);
    auto* reader = e.sink_of(pair.out, ug_feedback_delay_out::kAudioOutPlug);

    pair.in->mark_downstream();
    EXPECT_TRUE(pair.out->has_flag(UGF_DOWNSTREAM_MARK));
    EXPECT_TRUE(reader->get_plug(0)->has_flag(UPF_REACHED));
    pair.out->mark_upstream();
    EXPECT_TRUE(pair.in->has_flag(UGF_UPSTREAM_MARK));

    pair.in->propagate_voice_down(3);
    EXPECT_EQ(pair.out->voice_id(), 3);
    EXPECT_EQ(reader->voice_id(), 3);

    module_engine other;
    const pair_of_units second = make_pair(other);
    auto* feeder = other.streaming([](sample_time) { return 0.0f; });
    module_engine::wire(feeder, 0, second.in, ug_feedback_delay::kAudioInPlug);
    second.out->propagate_voice_up(5);
    EXPECT_EQ(second.in->voice_id(), 5);
    EXPECT_EQ(feeder->voice_id(), 5);
}

}  // namespace
